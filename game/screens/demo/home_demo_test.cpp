/*
 * Runs the whole home demonstration twice on one temporary data folder. The first run must take a
 * new player from adoption to the match scene without a warning, and the second must find the dog
 * that the first one adopted.
 */
#include "game/screens/demo/home_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/testing/data_folder.h"
#include "engine/testing/log_capture.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/main_game.h"

namespace {

class HomeDemoTest : public ::testing::Test {
 protected:
  // The preference store takes the folder in use when first touched.
  void SetUp() override { Zelvo::PlayerPrefs::DeleteAll(); }
  void TearDown() override { Zelvo::PlayerPrefs::DeleteAll(); }
  // As a member it is made before SetUp and removed after TearDown, so both preference wipes
  // happen while the folder is in use.
  engine::ScopedDataFolder folder_{"home_demo_"};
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
  // Stricter than the two counts above: a line of any level other than Info fails the test, and
  // its text is reported.
  for (const auto& l : log.Lines())
    if (l.level != engine::LogLevel::Info) ADD_FAILURE() << l.text;
  EXPECT_EQ(Comp::MainGame::gamesparksManager, nullptr) << "the services are closed";

  // A second run finds the dog already adopted.
  std::ostringstream second;
  // This works only because both runs share the fixture's folder; a fresh folder would adopt
  // again.
  ASSERT_EQ(HomeDemo::RunHomeDemo(second), 0) << second.str();
  EXPECT_NE(second.str().find("Already adopted: #0 \"Biscuit\""), std::string::npos) << second.str();
}

}  // namespace
