#include "game/tools/match_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/game.h"

namespace {

class Root final : public Zelvo::Game {
 protected:
  void Initialize() override {}
  void DeInitialize() override {}
};

// The grid's count of each team at the end, from the run's "EndMatch" line.
std::vector<int> EndCounts(const std::string& text) {
  std::vector<int> counts;
  const std::size_t at = text.find("EndMatch; grid counts ");
  if (at == std::string::npos) return counts;
  std::istringstream line(text.substr(at + 22, text.find('\n', at) - at - 22));
  for (int i = 0, n = 0; i < 4 && line >> n; ++i) counts.push_back(n);
  return counts;
}

// One whole match with no network: the clock to the results and the
// rewards; with autoplay, the local dog driven by the rivals' controller.
class MatchRunTest : public ::testing::TestWithParam<bool> {};

TEST_P(MatchRunTest, AMatchRunsToTheResultsTheRivalsPaintAndTheRewardsAreBooked) {
  const auto folder = std::filesystem::temp_directory_path() / ("glorp-match-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  engine::Application::SetDataPath(folder);
  engine::GameObject::Create("Root")->AddComponent<Root>();
  MatchRun::Options options;
  options.picture = folder / "floor.png";
  options.matchLength = 30;
  options.autoplay = GetParam();  // a short match keeps the sanitised run quick
  std::ostringstream out;
  EXPECT_EQ(MatchRun::Run(options, out), 0) << out.str();
  const std::string text = out.str();
  for (const char* line : {"Match found: 1 player(s)", "Camera intro", "Intro finished", "Countdown: 3", "Countdown: 2",
                           "Countdown: 1", "Countdown: GLORP!", "StartMatch", "HalfTimeMatch at 00:1", "Fountain ",
                           "Bonestick appears at point", "Last seconds: 3", "EndMatch; grid counts",
                           "Results from the relay: ", "Podium shares by team:", "Ranking: 1. team", "Paid ",
                           "Skills used (uses per dog):\n   team ", "Booked: place "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Every team painted floor: the player's dog and the three rivals, which
  // move only when their controllers run.
  const std::vector<int> counts = EndCounts(text);
  ASSERT_EQ(counts.size(), 4u) << text;
  // The relay's shares are in hundredths of a percent, each rounded: with
  // four painting teams their sum may be off by a little.
  const std::size_t sum = text.find("(sum ");
  ASSERT_NE(sum, std::string::npos) << text;
  EXPECT_NEAR(std::stoi(text.substr(sum + 5)), 10000, 2) << text;
  for (std::size_t team = 0; team < counts.size(); ++team) EXPECT_GT(counts[team], 0) << "team " << team << "\n" << text;
  std::ifstream png(folder / "floor.png", std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(LocalDog, MatchRunTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Autoplayed" : "Walking"; });

// Each match starts from an empty folder of its own; the data folder's other
// files (the boot run's account) stay.
TEST(MatchRunFolder, TheMatchFolderIsEmptiedAndTheRestIsKept) {
  const auto data = std::filesystem::temp_directory_path() / ("glorp-match-folder-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::string error;
  const auto made = MatchRun::FreshFolder(data, error);
  ASSERT_TRUE(made) << error;
  EXPECT_EQ(*made, data / "match");
  EXPECT_EQ(std::filesystem::status(data).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(*made / "keys");
  std::ofstream(*made / "backend.sqlite") << "an earlier match";
  std::ofstream(data / "preferences.json") << "{}";
  ASSERT_TRUE(MatchRun::FreshFolder(data, error)) << error;
  EXPECT_TRUE(std::filesystem::is_empty(*made));
  EXPECT_TRUE(std::filesystem::exists(data / "preferences.json"));
  // A file where the folder should be cannot be made a folder: refused with the reason.
  std::filesystem::remove_all(*made);
  std::ofstream(data / "blocked") << "x";
  EXPECT_FALSE(MatchRun::FreshFolder(data / "blocked", error));
  EXPECT_NE(error.find("cannot be made afresh"), std::string::npos) << error;
  std::filesystem::remove_all(data);
}

TEST(MatchRunLog, TheLogGoesToItsFileCountedAndTheSinkComesBackAfter) {
  const auto file = std::filesystem::temp_directory_path() / ("glorp-match-log-" + std::to_string(::getpid()));
  {
    engine::LogCapture before;
    {
      const MatchRun::LogFile log(file);
      ASSERT_TRUE(log.Open());
      engine::Log::Info("one");
      engine::Log::Warning("two");
      engine::Log::Error("three");
      EXPECT_EQ(log.Warnings(), 1u);
      EXPECT_EQ(log.Errors(), 1u);
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("one"), std::string::npos);
    EXPECT_NE(text.str().find("three"), std::string::npos);
    EXPECT_TRUE(before.Lines().empty());
    engine::Log::Info("four");
    EXPECT_TRUE(before.Contains("four"));
  }
  const MatchRun::LogFile none(file / "not-a-folder" / "log.txt");
  EXPECT_FALSE(none.Open());
  std::filesystem::remove(file);
}

}  // namespace
