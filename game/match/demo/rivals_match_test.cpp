/*
 * Plays matches through the program's entry and checks that a seed repeats itself, that the
 * ranking's figures hold together and that a failed picture gives its own exit code. Played
 * returns the printed text; when a Result is wanted it plays the match a second time through Play,
 * because RunAndPrint does not hand one back. Pictures go into a temporary folder named after the
 * process, which TearDown removes.
 */
#include "game/match/demo/rivals_match.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/services/testing/frame_test_support.h"

namespace {

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RivalsMatchTest : Zelvo::Testing::FrameTest {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("glorp_rivals_" + std::to_string(::getpid()));
  void TearDown() override {
    std::filesystem::remove_all(dir);
    FrameTest::TearDown();
  }
  std::string Played(RivalsMatch::Options o, const std::string& file, RivalsMatch::Result* result = nullptr) {
    o.picture = dir / file;
    std::ostringstream out, err;
    EXPECT_EQ(RivalsMatch::RunAndPrint(o, out, err), 0) << err.str();
    if (result) {
      std::string error;
      o.picture.clear();
      *result = *RivalsMatch::Play(o, error);
    }
    return out.str();
  }
};

TEST_F(RivalsMatchTest, TheSameSeedPlaysTheSameMatchByteForByte) {
  RivalsMatch::Options o;
  o.seed = 41;
  o.autoplay = true;
  RivalsMatch::Result result;
  const std::string first = Played(o, "match.png", &result);
  const std::string picture = FileBytes(dir / "match.png");
  // Removed so that the last comparison cannot pass on the file left by the first run.
  std::filesystem::remove(dir / "match.png");
  const std::string second = Played(o, "match.png");
  EXPECT_EQ(first, second);
  // Files that cannot be opened read as empty and would compare equal, so the size is checked as
  // well.
  EXPECT_GT(picture.size(), 100u);
  EXPECT_EQ(picture, FileBytes(dir / "match.png"));

  // A whole match of 120 s in frames of 1/30 s; every team painted, the
  // shares of all four make the whole, most first.
  EXPECT_EQ(result.frames, 3600);
  ASSERT_EQ(result.ranking.size(), 4u);
  float sum = 0;
  for (std::size_t i = 0; i < result.ranking.size(); ++i) {
    EXPECT_GT(result.ranking[i].cells, 0) << result.ranking[i].name;
    if (i > 0) {
      EXPECT_GE(result.ranking[i - 1].cells, result.ranking[i].cells);
    }
    sum += result.ranking[i].share;
  }
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  // Every dog used its skills, and the summary says so per team.
  for (const RivalsMatch::Team& t : result.ranking) {
    int uses = 0;
    for (int n : t.skillUses) uses += n;
    EXPECT_GT(uses, 0) << t.name;
    // Matches only the skills lines: in a ranking line the team number is followed by the breed,
    // not the name.
    EXPECT_NE(first.find("  team " + std::to_string(t.team) + " " + t.name), std::string::npos) << first;
  }
  EXPECT_NE(first.find("skills used:\n"), std::string::npos);
  EXPECT_NE(first.find("1. "), std::string::npos);
  EXPECT_NE(first.find("autoplayed"), std::string::npos);
}

TEST_F(RivalsMatchTest, AnotherSeedAnotherMatchAndAStandingDogPaintsNothing) {
  RivalsMatch::Options o;
  o.matchLength = 30;
  // The local dog then gets keyboard control and no computer driver, and no key is pressed here.
  o.autoplay = false;
  o.seed = 1;
  RivalsMatch::Result one, two;
  Played(o, "one.png", &one);
  o.seed = 2;
  Played(o, "two.png", &two);
  EXPECT_NE(FileBytes(dir / "one.png"), FileBytes(dir / "two.png"));
  // 30 s in frames of 1/30 s.
  EXPECT_EQ(one.frames, 900);
  for (const RivalsMatch::Team& t : one.ranking) {
    if (t.computer) {
      EXPECT_GT(t.cells, 0) << t.name;
    } else {
      EXPECT_EQ(t.cells, 0);
    }
  }
}

TEST_F(RivalsMatchTest, APictureThatCannotBeWrittenIsReported) {
  RivalsMatch::Options o;
  o.matchLength = 1;
  std::filesystem::create_directories(dir);
  o.picture = dir;  // a folder
  std::ostringstream out, err;
  // The match itself can be played, so the code is 1 and not 2.
  EXPECT_EQ(RivalsMatch::RunAndPrint(o, out, err), 1);
  EXPECT_NE(err.str().find("the picture was not written"), std::string::npos);
}

}  // namespace
