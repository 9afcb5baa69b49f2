/*
 * Checks asset lookup and loading against real files in a temporary folder that SetUp makes the
 * asset path. Each test writes what it needs there, and log captures tell a silent miss from a
 * logged refusal or parse error.
 */
#include "engine/files/assets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

struct AssetsTest : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's folder.
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("glorp-assets-" + std::to_string(::getpid()));
  void SetUp() override {
    // Clears what an aborted run with the same id may have left.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Texts");
    Application::SetAssetPath(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void Write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }
};

TEST_F(AssetsTest, FindsAFileWithOrWithoutItsExtension) {
  Write("Texts/greeting.en.json", R"({"hello": "world"})");
  Write("Texts/plain", "raw");
  EXPECT_EQ(Assets::LoadText("Texts/plain"), "raw");
  auto json = Assets::LoadJson("Texts/greeting.en");
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["hello"], "world");
  EXPECT_TRUE(Assets::Exists("Texts/greeting.en.json"));
}

TEST_F(AssetsTest, MissingAssetsAreNothingWithoutNoise) {
  LogCapture log;
  EXPECT_FALSE(Assets::LoadText("Texts/absent"));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AssetsTest, PathsOutsideTheFolderAreRefused) {
  // The file really exists, so "../secret" style paths are shown to fail by the check and not by
  // absence.
  Write("secret", "x");
  for (const char* path : {"../secret", "/etc/passwd", "Texts/../secret", "", "Texts//x", "a\\b"}) {
    // A new capture for each path, so an earlier warning cannot satisfy a later check.
    LogCapture log;
    EXPECT_FALSE(Assets::LoadText(path)) << path;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "refusing")) << path;
  }
}

TEST_F(AssetsTest, BrokenJsonIsLoggedAndNothing) {
  Write("Texts/bad.json", "{ nope");
  LogCapture log;
  EXPECT_FALSE(Assets::LoadJson("Texts/bad"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "not valid JSON"));
}

}  // namespace
}  // namespace engine
