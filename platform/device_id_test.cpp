/*
 * Runs the device id code against real files in a random temporary folder and checks what is
 * returned, what is logged and what is left on disk. Most checks load twice: an equal second
 * answer proves that the id was stored and not just returned. The folder itself is not made by the
 * fixture, so tests that plant files create it first.
 */
#include "platform/device_id.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace platform {
namespace {

class DeviceIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The extra "appdata" level gives each test a private parent, where files outside the data
    // folder can be put and still be removed by TearDown.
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
  // The first two fail on length; the Zs are not lowercase hex digits.
  for (const char* damaged : {"", "short", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"}) {
    SCOPED_TRACE(damaged);
    std::filesystem::create_directories(folder);
    std::ofstream(DeviceIdPath(folder), std::ios::trunc) << damaged;
    engine::LogCapture log;
    const std::string id = LoadOrCreateDeviceId(folder);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "damaged"));
    // A repeated load would make yet another id if the damaged file were still there.
    EXPECT_EQ(LoadOrCreateDeviceId(folder), id);
  }
}

TEST_F(DeviceIdTest, WrittenOwnerOnlyThroughNoLinkAndWithNoTemporaryLeftBehind) {
  // A link planted where a fixed temporary name would be must not be followed.
  std::filesystem::create_directories(folder);
  const auto victim = folder.parent_path() / "victim";
  std::ofstream(victim) << "keep me";
  std::filesystem::create_symlink(victim, folder / "device_id.tmp");
  const std::string id = LoadOrCreateDeviceId(folder);
  ASSERT_EQ(id.size(), 32u);
  std::ifstream in(victim);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");

  struct stat st {};
  // lstat does not follow links, so a symlink at this path would fail the regular-file check
  // instead of being judged by its target.
  ASSERT_EQ(::lstat(DeviceIdPath(folder).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The planted link is still allowed to be there; any other extra name would be a leftover
  // temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_TRUE(entry.path().filename() == "device_id" || entry.path().filename() == "device_id.tmp")
        << entry.path();
  EXPECT_EQ(LoadOrCreateDeviceId(folder), id);
}

}  // namespace
}  // namespace platform
