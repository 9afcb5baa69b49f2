// The main job as a user runs it: glorp with no mode option plays one whole
// match from a fresh folder; a seed plays the same match again, byte for
// byte. Each run is its own process (the services are process-wide).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/testing/process_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProcessTest::Lines;
using ProcessTest::Process;
using ProcessTest::Read;

class MainJob : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = fs::temp_directory_path() / ("main_job_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  struct Run {
    int rc = -1;
    std::string out, err, picture;
  };
  // One run of the main job in the data folder; the picture's bytes kept
  // before the next run of that folder makes it afresh.
  Run Play(const std::string& data, std::vector<std::string> extra) {
    std::vector<std::string> args = {GLORP_BIN, "--data-dir", (folder_ / data).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Process p(args, folder_ / "out", folder_ / "err");
    Run run;
    run.rc = p.Wait(90s).value_or(-1);
    run.out = p.Out();
    run.err = p.Err();
    run.picture = Read(folder_ / data / "match" / "match.png");
    return run;
  }

  fs::path folder_;
};

// The ranking's lines: the place, the team, the name, breed and level, the share.
std::vector<std::string> Ranking(const std::string& out) {
  std::vector<std::string> ranking;
  for (const std::string& line : Lines(out, ""))
    if (std::regex_match(line, std::regex("[1-4]\\. team [0-3] .*%.*"))) ranking.push_back(line);
  return ranking;
}

TEST_F(MainJob, TheDrawnSeedIsPrintedAndPlaysTheSameMatchAgainWhileAnotherSeedDoesNot) {
  const Run first = Play("data", {});
  ASSERT_EQ(first.rc, 0) << first.out << first.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(first.out, m, std::regex("Seed ([0-9]+) \\(--seed ([0-9]+) plays this match again\\)")))
      << first.out;
  const std::string seed = m[1];
  for (const char* step : {"glorp: one whole match against three computer rivals", "Signed in as ", "Match found: ",
                           "StartMatch", "EndMatch; grid counts", "Results from the relay: ", "Paid ", "Booked: place ",
                           "Ranking (each team's share of the painted floor):", "You placed ", "Rewards: ",
                           "picture: ", "record: ",
                           "log: "})
    EXPECT_NE(first.out.find(step), std::string::npos) << step << "\n" << first.out;
  // Who signed in is said; the rivals' names do not repeat.
  EXPECT_NE(first.out.find("Signed in as a new player (no display name yet)\n"), std::string::npos) << first.out;
  std::vector<std::string> rivals;
  for (const std::string& line : Lines(first.out, "Rival peer "))
    rivals.push_back(line.substr(line.find('"'), line.find('"', line.find('"') + 1) - line.find('"') + 1));
  ASSERT_EQ(rivals.size(), 3u) << first.out;
  std::sort(rivals.begin(), rivals.end());
  EXPECT_EQ(std::adjacent_find(rivals.begin(), rivals.end()), rivals.end()) << first.out;
  // Each clock line shows the time its packet set, the first one too.
  const std::vector<std::string> clocks = Lines(first.out, "Clock ");
  ASSERT_FALSE(clocks.empty()) << first.out;
  EXPECT_TRUE(clocks.front().starts_with("Clock 1: ")) << clocks.front();
  for (const std::string& line : clocks)
    EXPECT_TRUE(std::regex_match(line, std::regex("Clock [0-9]+: [0-9]{2}:[0-9]{2}"))) << line;
  const std::vector<std::string> ranking = Ranking(first.out);
  ASSERT_EQ(ranking.size(), 4u) << first.out;
  EXPECT_EQ(std::count_if(ranking.begin(), ranking.end(),
                          [](const std::string& l) { return l.ends_with("computer"); }),
            3)
      << first.out;
  EXPECT_GT(first.picture.size(), 100u);
  EXPECT_EQ(first.picture.substr(1, 3), "PNG");
  // The log went to its file, not to the terminal.
  EXPECT_TRUE(first.err.empty()) << first.err;
  EXPECT_NE(Read(folder_ / "data" / "match" / "log.txt").find("glorp: data folder"), std::string::npos);

  // Again in the same data folder, whose first match is gone by then, and
  // in another: the same seed, the same steps, ranking, shares and picture.
  for (const char* data : {"data", "other"}) {
    const Run again = Play(data, {"--seed", seed});
    ASSERT_EQ(again.rc, 0) << again.out << again.err;
    EXPECT_EQ(Ranking(again.out), ranking) << data;
    EXPECT_EQ(Lines(again.out, "Results from the relay: "), Lines(first.out, "Results from the relay: ")) << data;
    EXPECT_TRUE(again.picture == first.picture) << data << ": the pictures differ";
    if (std::string(data) == "data") {
      EXPECT_EQ(again.out, first.out);  // every printed line, the paths included
    }
  }

  const Run other = Play("data", {"--seed", std::to_string(std::stoull(seed) ^ 1u)});
  ASSERT_EQ(other.rc, 0) << other.out << other.err;
  EXPECT_FALSE(other.picture == first.picture);
}

TEST_F(MainJob, ThePictureGoesWhereItIsToldAndOneThatCannotBeWrittenFailsTheRun) {
  const Run run = Play("data", {"--seed", "3", "--walk", "--picture", (folder_ / "pictures" / "floor.png").string()});
  ASSERT_EQ(run.rc, 0) << run.out << run.err;
  EXPECT_EQ(Read(folder_ / "pictures" / "floor.png").substr(1, 3), "PNG");
  EXPECT_NE(run.out.find("(no name)"), std::string::npos);
  EXPECT_NE(run.out.find("  you\n"), std::string::npos) << run.out;  // walked, not autoplayed
  const Run refused = Play("data", {"--seed", "3", "--picture", folder_.string()});  // a folder
  EXPECT_EQ(refused.rc, 1) << refused.out;
  EXPECT_NE(refused.out.find("Picture not written"), std::string::npos) << refused.out;
}

// The record the match leaves holds what the backend booked: --record on
// the match's folder shows the bones paid and the rating gained.
TEST_F(MainJob, TheRecordLeftShowsWhatTheBackendBooked) {
  const Run run = Play("data", {"--seed", "7"});
  ASSERT_EQ(run.rc, 0) << run.out << run.err;
  std::smatch paid;
  ASSERT_TRUE(std::regex_search(run.out, paid, std::regex("Paid ([0-9]+) bones \\(\\+[0-9]+\\), rating \\+?(-?[0-9]+)")))
      << run.out;
  EXPECT_NE(run.out.find("Record: " + paid[1].str() + " bones, rating " + paid[2].str() + ", as the backend booked\n"),
            std::string::npos)
      << run.out;
  Process record({GLORP_BIN, "--record", "--data-dir", (folder_ / "data" / "match").string()}, folder_ / "out",
                 folder_ / "err");
  ASSERT_EQ(record.Wait(60s), 0) << record.Err();
  EXPECT_NE(record.Out().find("<SoftCurrency>" + paid[1].str() + "</SoftCurrency>"), std::string::npos) << record.Out();
  EXPECT_NE(record.Out().find("<EloPoints>" + paid[2].str() + "</EloPoints>"), std::string::npos) << record.Out();
}

}  // namespace
