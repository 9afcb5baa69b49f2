#include "game/tools/match_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/application.h"
#include "engine/game_object.h"
#include "framework/core/game.h"

namespace {

class Root final : public Zelvo::Game {
 protected:
  void Initialize() override {}
  void DeInitialize() override {}
};

// One whole match with no network: the clock to the results and the rewards.
TEST(MatchRunTest, AMatchRunsToTheResultsAndTheRewardsAreBooked) {
  const auto folder = std::filesystem::temp_directory_path() / ("glorp-match-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  engine::Application::SetDataPath(folder);
  engine::GameObject::Create("Root")->AddComponent<Root>();
  MatchRun::Options options;
  options.picture = folder / "floor.png";
  options.matchLength = 30;  // a short match keeps the sanitised run quick
  std::ostringstream out;
  EXPECT_EQ(MatchRun::Run(options, out), 0) << out.str();
  const std::string text = out.str();
  for (const char* line : {"Match found: 1 player(s)", "Camera intro", "Intro finished", "Countdown: 3", "Countdown: 2",
                           "Countdown: 1", "Countdown: GLORP!", "StartMatch", "HalfTimeMatch at 00:1", "Fountain ",
                           "Bonestick appears at point", "Last seconds: 3", "EndMatch; grid counts",
                           "(sum 10000)", "Podium shares by team:", "Ranking: 1. team", "Paid ",
                           "Booked: place "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The player's dog painted some floor, in the texture and on the grid.
  EXPECT_EQ(text.find("EndMatch; grid counts 0 "), std::string::npos) << text;
  std::ifstream png(folder / "floor.png", std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove_all(folder);
}

}  // namespace
