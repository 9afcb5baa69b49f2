/*
 * Changes a signal's handlers from inside a running handler and checks who gets called.
 */
#include "engine/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(Signal, HandlersMayDisconnectAndConnectWhileEmitting) {
  Signal<int> signal;
  std::vector<std::string> calls;
  std::uint64_t second = 0;
  signal.Connect([&](int v) {
    calls.push_back("a" + std::to_string(v));
    // By the second emit this token is gone, and disconnecting it again does nothing.
    signal.Disconnect(second);
    signal.Connect([&](int w) { calls.push_back("late" + std::to_string(w)); });
  });
  second = signal.Connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  signal.Emit(1);  // works on a snapshot: b still runs, the new one does not
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  calls.clear();
  signal.Emit(2);
  EXPECT_EQ(calls[0], "a2");
  EXPECT_EQ(calls[1], "late2");
  // The first handler plus one late handler from each of the two emits.
  EXPECT_EQ(signal.Size(), 3u);
}

}  // namespace
}  // namespace engine
