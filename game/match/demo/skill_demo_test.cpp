/*
 * Runs whole skill demonstrations and checks both the recorded frames and the printed text. Played
 * wraps SkillDemo::Run for the tests that inspect frames, while the last test goes through
 * RunAndPrint and compares text. Frames are numbered from 1 but stored from index 0, so frame f is
 * found at index f - 1 throughout.
 */
#include "game/match/demo/skill_demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/testing/log_capture.h"
#include "framework/services/testing/frame_test_support.h"

namespace {

using DemoFrame = SkillDemo::Frame;

struct SkillDemoTest : Zelvo::Testing::FrameTest {
  // A failed run is reported here and gives an empty result, so the callers assert the number of
  // frames before they index any.
  SkillDemo::Result Played(Skill_ID skill) {
    std::string error;
    std::optional<SkillDemo::Result> r = SkillDemo::Run(skill, error);
    EXPECT_TRUE(r) << error;
    return r ? *r : SkillDemo::Result{};
  }
  // Compares the whole text, so player and value have to match as well as the op number.
  static bool Sent(const DemoFrame& f, const std::string& packet) {
    return std::find(f.sent.begin(), f.sent.end(), packet) != f.sent.end();
  }
};

// The player's charge: faster and immune from the use on, the dogs it comes
// near held in its line and then let go, the message naming them, and the
// speed it had before given back.
TEST_F(SkillDemoTest, TheTurboChargeSpeedsThePlayerUpHoldsTheDogsItMeetsAndEnds) {
  const SkillDemo::Result r = Played(Skill_ID::TURBO_CHARGE);
  ASSERT_TRUE(r.hasEffect);
  ASSERT_GT(r.frames.size(), static_cast<std::size_t>(r.useFrame + 100));
  // With the use at frame 15, index 13 is frame 14, the last one before it, and index 14 is the
  // use itself. The aim at frame 10 is index 9, hence the minus 6 below.
  const DemoFrame& before = r.frames[static_cast<std::size_t>(r.useFrame - 2)];
  const DemoFrame& use = r.frames[static_cast<std::size_t>(r.useFrame - 1)];
  EXPECT_TRUE(before.effect.empty());
  EXPECT_TRUE(Sent(r.frames[static_cast<std::size_t>(r.useFrame - 6)], "op 601 player 0 value 5")) << "the aim";
  EXPECT_TRUE(Sent(use, "op 600 player 0 value 5"));
  EXPECT_TRUE(Sent(use, "op 505 player 0 value 0")) << "the cost paid";
  EXPECT_NE(use.effect.find("player 0 charging"), std::string::npos) << use.effect;
  EXPECT_GT(use.dogs[0].speed, before.dogs[0].speed);
  EXPECT_TRUE(use.dogs[0].immune);

  // Gathers each held dog once over the whole run, since the dogs may be caught and released at
  // different frames.
  std::vector<int> held;
  int messages = 0;
  for (const DemoFrame& f : r.frames) {
    for (const SkillDemo::Dog& d : f.dogs)
      if (d.held && std::find(held.begin(), held.end(), d.player) == held.end()) held.push_back(d.player);
    for (const std::string& m : f.messages) {
      ++messages;
      // The " on " part is written only when the message names victims, so this also checks that
      // the list was not empty.
      EXPECT_TRUE(m.starts_with("TURBO_CHARGE by 0 on ")) << m;
    }
    for (int a : f.affected) EXPECT_NE(a, 0) << "the user is not its own victim";
  }
  EXPECT_FALSE(held.empty()) << "a dog in the player's way follows it";
  EXPECT_EQ(std::count(held.begin(), held.end(), 3), 0) << "the far dog is never reached";
  EXPECT_EQ(messages, 1);

  // Over: the old speed, nobody held, the player no longer immune; its team painted on the way.
  const DemoFrame& last = r.frames.back();
  EXPECT_TRUE(last.effect.empty()) << last.effect;
  // Exact equality is meant: the very speed from before the use has to come back, not one close to
  // it.
  EXPECT_EQ(last.dogs[0].speed, before.dogs[0].speed);
  EXPECT_FALSE(last.dogs[0].immune);
  for (const SkillDemo::Dog& d : last.dogs) EXPECT_FALSE(d.held) << d.player;
  EXPECT_GT(last.paint[0], before.paint[0]);

  std::ostringstream out;
  SkillDemo::Print(r, out);
  const std::string text = out.str();
  EXPECT_TRUE(text.starts_with("glorp: skill TURBO_CHARGE (5), four dogs in the arena")) << text.substr(0, 200);
  EXPECT_NE(text.find("frame 15 effect player 0 charging "), std::string::npos);
  EXPECT_NE(text.find(" [op 600 player 0 value 5]"), std::string::npos);
  // Print writes held directly before immune, so this text needs one dog that is both in the same
  // frame.
  EXPECT_NE(text.find(" held immune"), std::string::npos);
  EXPECT_NE(text.find("[message TURBO_CHARGE by 0 on "), std::string::npos);
  // The leading newline makes sure the summary starts a line of its own.
  EXPECT_NE(text.find("\nsummary: " + std::to_string(r.frames.size()) + " frames, uses sent 1, dogs affected "),
            std::string::npos);
  EXPECT_EQ(text.find("has no effect"), std::string::npos);
}

// Whatever effects are built, each skill is used once, by the player, at the
// use frame; the cat never has an effect, so it is not used.
TEST_F(SkillDemoTest, EverySkillIsUsedOnceAtTheUseFrame) {
  for (int id = 0; id < kSkillIdCount; ++id) {
    SCOPED_TRACE(id);
    const SkillDemo::Result r = Played(static_cast<Skill_ID>(id));
    ASSERT_GT(r.frames.size(), static_cast<std::size_t>(r.useFrame));
    int uses = 0;
    // Counts over all frames, so a second use at any later frame would fail the test too.
    for (const DemoFrame& f : r.frames)
      uses += static_cast<int>(std::count_if(f.sent.begin(), f.sent.end(),
                                             [](const std::string& p) { return p.starts_with("op 600 "); }));
    if (id == static_cast<int>(Skill_ID::CAT)) {
      EXPECT_FALSE(r.hasEffect);
      EXPECT_EQ(uses, 0) << "a use that does nothing is not tried";
      continue;
    }
    EXPECT_EQ(uses, 1);
    // The value in the use packet is the skill id, which ties the single use to the skill being
    // tried.
    EXPECT_TRUE(Sent(r.frames[static_cast<std::size_t>(r.useFrame - 1)], "op 600 player 0 value " + std::to_string(id)));
  }
}

// Equal text from two runs in one process shows that the fixed seed is enough and that the first
// run leaves nothing behind that alters the second.
TEST_F(SkillDemoTest, RunTwiceItPrintsTheSameAndASkillWithoutAnEffectSaysSo) {
  std::ostringstream one, two, cat, err;
  EXPECT_EQ(SkillDemo::RunAndPrint(Skill_ID::TURBO_CHARGE, one, err), 0) << err.str();
  EXPECT_EQ(SkillDemo::RunAndPrint(Skill_ID::TURBO_CHARGE, two, err), 0) << err.str();
  EXPECT_EQ(one.str(), two.str());

  // Capture starts after the two charge runs, so only warnings from the cat's run are counted.
  engine::LogCapture log;
  EXPECT_EQ(SkillDemo::RunAndPrint(Skill_ID::CAT, cat, err), 0) << err.str();
  EXPECT_NE(cat.str().find("\nskill CAT has no effect to show: player 0 does not use it\n"), std::string::npos)
      << cat.str().substr(0, 300);
  EXPECT_EQ(cat.str().find("uses it at frame"), std::string::npos);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << "saying so is no warning";
  EXPECT_NE(cat.str().find("dogs affected none, in-match messages 0"), std::string::npos);
}

}  // namespace
