/*
 * Drains a queue that mixes good and throwing callbacks and checks what ran, what was logged and
 * what is left.
 */
#include "platform/vendor_dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace platform {
namespace {

TEST(VendorDispatcher, ACallbackThatThrowsIsLoggedAndTheOthersStillRun) {
  std::vector<int> ran;
  VendorDispatcher::Post([&] { ran.push_back(1); });
  VendorDispatcher::Post([] { throw std::runtime_error("ad network went away"); });
  VendorDispatcher::Post([&] { ran.push_back(3); });
  // An int is not a std::exception, so this one reaches the catch-all handler; with the
  // runtime_error above it makes up the two error lines counted below.
  VendorDispatcher::Post([] { throw 42; });
  VendorDispatcher::Post([&] { ran.push_back(5); });
  engine::LogCapture log;
  EXPECT_EQ(VendorDispatcher::RunPending(), 5u);
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 5}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "a vendor callback failed: ad network went away"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
  EXPECT_EQ(VendorDispatcher::PendingCount(), 0u);
}

}  // namespace
}  // namespace platform
