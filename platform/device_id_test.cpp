#include "platform/device_id.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/log.h"

namespace platform {
namespace {

class DeviceIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("device_id_test_" + std::to_string(rd())) / "appdata";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder.parent_path(), ignored);
  }
  std::filesystem::path folder;
};

TEST_F(DeviceIdTest, MadeOnFirstRunAndKeptAfter) {
  const std::string first = LoadOrCreateDeviceId(folder);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_TRUE(std::filesystem::exists(DeviceIdPath(folder)));
  EXPECT_EQ(LoadOrCreateDeviceId(folder), first);
}

TEST_F(DeviceIdTest, DifferentDevicesGetDifferentIds) {
  const auto other = folder.parent_path() / "other";
  EXPECT_NE(LoadOrCreateDeviceId(folder), LoadOrCreateDeviceId(other));
}

TEST_F(DeviceIdTest, ADamagedFileIsReplacedWithALogLine) {
  for (const char* damaged : {"", "short", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"}) {
    SCOPED_TRACE(damaged);
    std::filesystem::create_directories(folder);
    std::ofstream(DeviceIdPath(folder), std::ios::trunc) << damaged;
    engine::LogCapture log;
    const std::string id = LoadOrCreateDeviceId(folder);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "damaged"));
    EXPECT_EQ(LoadOrCreateDeviceId(folder), id);
  }
}

}  // namespace
}  // namespace platform
