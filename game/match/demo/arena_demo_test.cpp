#include "game/match/demo/arena_demo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/input/input.h"
#include "engine/app/log.h"
#include "game/match/dog/match_dog.h"

namespace {

using ArenaDemo::Frame;

struct ArenaDemoTest : ::testing::Test {
  void SetUp() override { engine::InputSettings::Reset(); }
  static const Frame& At(const std::vector<Frame>& frames, int frame) {
    return frames[static_cast<std::size_t>(frame - 1)];
  }
};

// The shipped script walks the dog into the north wall, along it, to the
// west fountain and into the small dog: the facts the printout shows.
TEST_F(ArenaDemoTest, TheShippedWalkMeetsTheWallTheFountainAndTheOtherDog) {
  std::string error;
  const std::vector<Frame> frames = ArenaDemo::Run("", error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(frames.size(), 330u);
  // Standing at the first start spot until the finger comes down.
  EXPECT_EQ(At(frames, 10).position, engine::Vector3(-16, 0, 12));
  EXPECT_FALSE(At(frames, 10).peeing);
  // Pressed against the north wall (its face at z = 15): it stays.
  EXPECT_NEAR(At(frames, 30).position.z, At(frames, 49).position.z, 1e-4f);
  EXPECT_EQ(At(frames, 30).position.x, -16);
  EXPECT_LE(At(frames, 49).position.z + MatchDog::kFrontCentreZ + MatchDog::kFrontRadius, 15 + 1e-3f);
  // Along the wall to the east.
  EXPECT_GT(At(frames, 90).position.x, At(frames, 55).position.x + 4);
  EXPECT_NEAR(At(frames, 90).position.z, At(frames, 55).position.z, 0.2f);
  EXPECT_TRUE(At(frames, 90).peeing);
  EXPECT_GT(At(frames, 90).painted, 5);
  // Steering pees until the tank runs dry, which is announced once.
  int dry = 0;
  for (const Frame& f : frames)
    if (f.tank == 0 && dry == 0) dry = f.frame;
  ASSERT_GT(dry, 0);
  ASSERT_EQ(At(frames, dry).peeStates.size(), 1u);
  EXPECT_EQ(At(frames, dry).peeStates[0].flag, 0);
  // At the fountain: drinking, and the tank refills.
  EXPECT_TRUE(At(frames, 200).drinking);
  EXPECT_GT(At(frames, 230).tank, At(frames, 170).tank + 3);
  // East into the small dog, which is pushed until the hedge holds it.
  EXPECT_GT(At(frames, 262).other.x, -3 + 1);
  EXPECT_EQ(At(frames, 300).other.x, At(frames, 262).other.x);
  EXPECT_EQ(At(frames, 300).position, At(frames, 262).position);
  // The peeing state leaves on changes only: a handful in eleven seconds.
  int states = 0;
  for (const Frame& f : frames) states += static_cast<int>(f.peeStates.size());
  EXPECT_LE(states, 8);
  EXPECT_GE(states, 4);

  std::ostringstream out;
  ArenaDemo::Print(frames, out);
  // What changed, frame by frame: the first frame names everything, an unchanged frame nothing.
  EXPECT_EQ(out.str().find("frame 1 at (-16.00, 0.00, 12.00) tank 2.70/9.00 | moving 0 | heading 180 | peeing 0 | "
                           "drinking 0 | painted 0 | other (-3.0, 4.0)\n"),
            0u)
      << out.str().substr(0, 200);
  EXPECT_EQ(out.str().find("frame 2 "), std::string::npos);
  EXPECT_NE(out.str().find("summary: " + std::to_string(frames.size()) + " frames, "), std::string::npos);
  EXPECT_NE(out.str().find("sent " + std::to_string(states) + " peeing states"), std::string::npos);
  EXPECT_NE(out.str().find("[op 103 peeing 0]"), std::string::npos);
  // Facing north after turning from the west, the heading reads 0.0.
  EXPECT_EQ(out.str().find("heading -"), std::string::npos);
  for (const Frame& f : frames) {
    EXPECT_GE(f.heading, 0) << "frame " << f.frame;
    EXPECT_LT(f.heading, 360) << "frame " << f.frame;
  }
}

TEST_F(ArenaDemoTest, AScriptThatCannotBeReadIsReported) {
  const std::string path = testing::TempDir() + "arena_" + std::to_string(::getpid()) + ".txt";
  {
    std::ofstream script(path);
    script << "1: down 0 400 300\n2: move 0 400 350\n3: frame 1\n";
  }
  std::string error;
  EXPECT_TRUE(ArenaDemo::Run(path, error).empty());
  EXPECT_NE(error.find("goes back"), std::string::npos) << error;
  error.clear();
  EXPECT_TRUE(ArenaDemo::Run(path + ".missing", error).empty());
  EXPECT_NE(error.find(path + ".missing does not exist"), std::string::npos) << error;
  // A folder is no script, read as every mode reads one (not an empty walk).
  error.clear();
  EXPECT_TRUE(ArenaDemo::Run(testing::TempDir(), error).empty());
  EXPECT_NE(error.find(" is not a file"), std::string::npos) << error;
  std::ostringstream out, err;
  EXPECT_EQ(ArenaDemo::RunAndPrint(path + ".missing", out, err), 2);
  EXPECT_NE(err.str().find("arena demo"), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace
