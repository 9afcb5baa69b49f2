/*
 * Checks how BuildSettings::Load layers its sources by writing a settings file, setting GLORP_
 * variables and inspecting the struct that comes back. The fixture points the application's data
 * path at a folder named after this process, so the file made by WriteFile is the one Load finds.
 * The tests call Load directly and leave Current alone, so each result comes from a new read and
 * not from the settings cached for the run.
 */
#include "platform/build_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace platform {
namespace {

struct BuildSettingsTest : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("glorp-settings-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Has to happen before WriteFile, because FilePath depends on the data path.
    engine::Application::SetDataPath(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void WriteFile(const std::string& text) { std::ofstream(BuildSettings::FilePath()) << text; }
};

TEST_F(BuildSettingsTest, DefaultsHoldWithoutFileOrEnvironment) {
  BuildSettings s = BuildSettings::Load();
  EXPECT_FALSE(s.storePackageId.empty());
  EXPECT_FALSE(s.adAppId.empty());
  EXPECT_FALSE(s.remoteCatalogEnabled);
  EXPECT_TRUE(s.receiptSigningKeyBase64.empty());
  EXPECT_TRUE(s.remoteLogUrl.empty());
}

TEST_F(BuildSettingsTest, FileValuesApplyAndTheEnvironmentWins) {
  WriteFile(R"({"store_package_id":"com.example.file","ad_app_id":"app-file",
                "remote_catalog_enabled":true,"remote_catalog_max_bytes":1000,
                "remote_log_url":"https://logs.example/file"})");
  ::setenv("GLORP_AD_APP_ID", "app-env", 1);
  ::setenv("GLORP_REMOTE_LOG_URL", "https://logs.example/env", 1);
  ::setenv("GLORP_AD_REWARDED_UNIT_ID", "rewarded-env", 1);
  BuildSettings s = BuildSettings::Load();
  EXPECT_EQ(s.storePackageId, "com.example.file");
  EXPECT_EQ(s.adAppId, "app-env");
  EXPECT_EQ(s.adRewardedUnitId, "rewarded-env");
  EXPECT_TRUE(s.remoteCatalogEnabled);
  EXPECT_EQ(s.remoteCatalogMaxBytes, 1000u);
  EXPECT_EQ(s.remoteLogUrl, "https://logs.example/env");
  ::unsetenv("GLORP_REMOTE_LOG_URL");
  // With the variable gone the same file supplies the value, which shows that Load consults both
  // sources again on each call.
  EXPECT_EQ(BuildSettings::Load().remoteLogUrl, "https://logs.example/file");
}

TEST_F(BuildSettingsTest, BadValuesAreLoggedAndDefaultsKept) {
  // A default-constructed struct holds the compiled values, so the comparisons below stay right if
  // a default in the header changes.
  const BuildSettings defaults;
  struct Case {
    const char* file;
    const char* logged;
  } cases[] = {
      {"not json", "not a JSON object"},
      {R"({"store_package_id":""})", "store_package_id"},
      {R"({"remote_catalog_enabled":"yes"})", "remote_catalog_enabled"},
      {R"({"remote_catalog_max_bytes":-5})", "remote_catalog_max_bytes"},
      {R"({"receipt_signing_key":"c2VjcmV0"})", "is ignored"},
  };
  for (const Case& c : cases) {
    // Opening the stream truncates the file, so no case sees the text of the one before.
    WriteFile(c.file);
    // Made anew for each case, so a line logged for an earlier one cannot satisfy the check.
    engine::LogCapture log;
    BuildSettings s = BuildSettings::Load();
    EXPECT_TRUE(log.Contains(c.logged)) << c.file;
    EXPECT_EQ(s.storePackageId, defaults.storePackageId) << c.file;
    EXPECT_EQ(s.remoteCatalogEnabled, defaults.remoteCatalogEnabled) << c.file;
    EXPECT_TRUE(s.receiptSigningKeyBase64.empty()) << c.file;
  }
}

TEST_F(BuildSettingsTest, TheSwitchReadsCommonBooleanWords) {
  for (const char* on : {"1", "true", "TRUE", "yes"}) {
    ::setenv("GLORP_REMOTE_CATALOG_ENABLED", on, 1);
    EXPECT_TRUE(BuildSettings::Load().remoteCatalogEnabled) << on;
  }
  ::setenv("GLORP_REMOTE_CATALOG_ENABLED", "maybe", 1);
  engine::LogCapture log;
  // The fallback is the default, which is off, so the log line is what tells a bad word from a
  // plain "false".
  EXPECT_FALSE(BuildSettings::Load().remoteCatalogEnabled);
  EXPECT_TRUE(log.Contains("GLORP_REMOTE_CATALOG_ENABLED"));
}

}  // namespace
}  // namespace platform
