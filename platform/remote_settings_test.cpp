/*
 * Checks how file values are laid over the compiled defaults and when an update is reported. The
 * tests put a settings file into a scratch data path where they need one, fetch through the shared
 * instance, then read values back by type and look for the expected log lines. The instance
 * outlives each test, so its values and update count carry over: a test has to fetch before it
 * reads, and compares the count as a difference.
 */
#include "platform/remote_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "platform/vendor_dispatcher.h"

namespace platform {
namespace {

struct RemoteSettingsTest : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("glorp-remote-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Application::SetDataPath(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Works only after SetUp, as the path comes from the data path set there. The temporary stream
  // closes at the end of the statement, so the text is on disk before the next fetch.
  void WriteFile(const std::string& text) { std::ofstream(RemoteSettings::FilePath()) << text; }
  RemoteSettings& settings = RemoteSettings::Get();
};

TEST_F(RemoteSettingsTest, CompiledValuesWithoutAFile) {
  settings.FetchNow();
  EXPECT_EQ(settings.GetString("Level", "x"), "Gameplayv7");
  EXPECT_EQ(settings.GetInt("Ad_Interstitial_Count_Max", 0), 10);
  EXPECT_FLOAT_EQ(settings.GetFloat("Notification_Time_Dirty", 0), 36);
  EXPECT_EQ(settings.GetString("App_Version", "x"), "");
  EXPECT_FALSE(settings.HasKey("Unknown"));
  EXPECT_EQ(settings.GetString("Unknown", "fallback"), "fallback");
}

TEST_F(RemoteSettingsTest, FileValuesReplaceTheDefaultsAndWrongTypesFallBack) {
  WriteFile(R"({"Level":"Arena2","App_Version":"1.2","Ad_Interstitial_Count_Min":3,
                "Notification_Time_Hungry":6.5,"Extra":"yes","Rewarded_Bonus_Wash":"four"})");
  engine::LogCapture log;
  settings.FetchNow();
  EXPECT_EQ(settings.GetString("Level", ""), "Arena2");
  EXPECT_EQ(settings.GetString("App_Version", ""), "1.2");
  EXPECT_EQ(settings.GetInt("Ad_Interstitial_Count_Min", 0), 3);
  EXPECT_FLOAT_EQ(settings.GetFloat("Notification_Time_Hungry", 0), 6.5f);
  EXPECT_EQ(settings.GetString("Extra", ""), "yes");
  // The text "four" is refused for a whole-number setting, so the compiled 3 remains while the
  // other entries of the same file still apply.
  EXPECT_EQ(settings.GetInt("Rewarded_Bonus_Wash", 0), 3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"Rewarded_Bonus_Wash\" is not a whole number"));
  // A typed read of another type gives the fallback.
  EXPECT_EQ(settings.GetInt("Level", 7), 7);
  EXPECT_EQ(settings.GetString("Ad_Interstitial_Count_Min", "n"), "n");
}

TEST_F(RemoteSettingsTest, OutOfRangeNumbersKeepTheirDefaults) {
  struct Case {
    const char* file;
    const char* key;
    double expected;
    const char* logged;
  };
  // 1e300 fits a double but not a float, and 4294967296 is above the largest int, 2147483647. A
  // minimum of 12 exceeds the untouched maximum of 10. With 7 and 6 both sides are reset, which
  // the read of 10 rather than 6 shows. Equal bounds, 15 and 15, are allowed and log nothing.
  const Case cases[] = {
      {R"({"Notification_Time_Fit":0})", "Notification_Time_Fit", 24, "positive number of hours"},
      {R"({"Notification_Time_Fit":-3})", "Notification_Time_Fit", 24, "positive number of hours"},
      {R"({"Notification_Time_Thirsty":1e300})", "Notification_Time_Thirsty", 12, "not finite"},
      {R"({"Ad_Interstitial_Count_Max":4294967296})", "Ad_Interstitial_Count_Max", 10, "out of range"},
      {R"({"Ad_Interstitial_Count_Min":12})", "Ad_Interstitial_Count_Min", 5, "is above"},
      {R"({"Ad_Interstitial_Count_Min":7,"Ad_Interstitial_Count_Max":6})", "Ad_Interstitial_Count_Max", 10,
       "is above"},
      {R"({"Rewarded_EndGame_Count_Min":15})", "Rewarded_EndGame_Count_Min", 15, nullptr},
  };
  for (const Case& c : cases) {
    WriteFile(c.file);
    engine::LogCapture log;
    settings.FetchNow();
    EXPECT_FLOAT_EQ(settings.GetFloat(c.key, -1), static_cast<float>(c.expected)) << c.file;
    if (c.logged)
      EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.logged)) << c.file;
    else
      EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << c.file;
  }
}

TEST_F(RemoteSettingsTest, ADamagedFileGivesTheCompiledValues) {
  // The text breaks off after the comma, so even the complete Level entry is not used.
  WriteFile(R"({"Level": "Arena2", )");
  engine::LogCapture log;
  settings.FetchNow();
  EXPECT_EQ(settings.GetString("Level", ""), "Gameplayv7");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is not a JSON object"));
}

TEST_F(RemoteSettingsTest, FetchReportsTheUpdateInALaterFrame) {
  int updates = 0;
  engine::Connection connection = settings.Updated().Connect([&] { ++updates; });
  const int before = settings.UpdateCount();
  settings.Fetch();
  EXPECT_EQ(updates, 0);
  // Runs the report that Fetch posted, as the next frame would.
  VendorDispatcher::RunPending();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(settings.UpdateCount(), before + 1);
}

}  // namespace
}  // namespace platform
