#include "game/screens/demo/home_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/testing/log_capture.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/main_game.h"

namespace {

class HomeDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("home_demo_" + std::to_string(rd()) + std::to_string(rd()));
    // The preference store takes the folder in use when first touched.
    engine::Application::SetDataPath(folder_);
    Zelvo::PlayerPrefs::DeleteAll();
  }
  void TearDown() override {
    Zelvo::PlayerPrefs::DeleteAll();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
};

TEST_F(HomeDemoTest, ACleanRunShowsEveryScreenStepAndLogsNoWarning) {
  engine::LogCapture log;
  std::ostringstream out;
  ASSERT_EQ(HomeDemo::RunHomeDemo(out), 0) << out.str();
  const std::string text = out.str();
  for (const char* line : {"No adopted dog: the demonstration adopts the free first dog itself",
                           "sent: UNLOCK_DOG", "Scene \"MainMenu\" loaded", "Level: 1", "ELO: 0",
                           "Dog #0: Biscuit, Labrador", "State: ", "Next arrow tapped: dog #0 (the only adopted dog",
                           "Local time 22:00", "Asleep: yes", "awake", "Cancel tapped: searching no, home view shown",
                           "answered: a match found", "Match scene \"Gameplayv7\" loaded", "Every step done"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
  for (const auto& l : log.Lines())
    if (l.level != engine::LogLevel::Info) ADD_FAILURE() << l.text;
  EXPECT_EQ(Comp::MainGame::gamesparksManager, nullptr) << "the services are closed";

  // A second run finds the dog already adopted.
  std::ostringstream second;
  ASSERT_EQ(HomeDemo::RunHomeDemo(second), 0) << second.str();
  EXPECT_NE(second.str().find("Already adopted: #0 \"Biscuit\""), std::string::npos) << second.str();
}

}  // namespace
