/*
 * Steps super glorps in frames of 0.1 s on an open 21 x 21 grid and reads the painted nodes, the
 * mark, the message and the user's release. The paint comes at 0.9 s, and an animation of 2.4 s
 * ends the use at 2.0 s. The frame counts are placed around those two moments, with the match's
 * end before the paint in one test and between the two in another.
 */
#include "game/match/skills/skill_replication_super_glorp.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/testing/grid_test_support.h"
#include "game/match/testing/skill_effect_test_support.h"

namespace {

using engine::Vector3;

// Node (x, y) of the 21 x 21 grid is at (x, 0, -y).
constexpr Vector3 kUser{10, 0, -10};

// The fixture's own asset fixes the radius at 3, and the kept grid pointer lets Owned count nodes
// by team number.
struct SuperGlorpTest : SkillEffectTesting::EffectTest {
  Skill_SuperGlorp asset;
  SkillReplication_SuperGlorp* glorp = nullptr;
  GridGenerator* grid = nullptr;

  void SetUp() override {
    EffectTest::SetUp();
    asset.minRadius = asset.maxRadius = 3;
    glorp = center->AddComponent<SkillReplication_SuperGlorp>();
    glorp->superGlorpSkill = &asset;
    glorp->superGlorpAnimation = 2.4f;  // held for 2 s in all
    grid = GridTesting::MakeGrid(GridTesting::Open(21, 21));
  }
  // The mark's scale equals its radius while it is held and is 0 once the skill has ended.
  float MarkScale(int i) { return dogs[static_cast<std::size_t>(i)].glorp->peeTransform->localScale().x; }
  int Owned(int team) const { return GridTesting::OwnedBy(*grid, team); }
};

TEST_F(SuperGlorpTest, TheUserIsHeldPaintsItsOwnNumberAfterTheWindUpAndIsFreedWithAMessage) {
  Dogs({kUser, kUser + Vector3{1, 0, 0}}, true);
  // A fake stickbone has lent the user another colour: the disc stays its own.
  dogs[0].object->GetComponent<DogSelector>()->SetColor(2);
  engine::LogCapture log;
  glorp->Skill(0);
  EXPECT_TRUE(log.Contains("player id 0 COLOR 2"));
  EXPECT_TRUE(Skills(0)->Immunity()) << "the shipped super glorp makes its user immune";
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_FALSE(dogs[0].glorp->_canPee);
  Frames(8, 0.1f);
  EXPECT_EQ(Owned(0), 0) << "the paint comes 0.9 s in";
  EXPECT_EQ(glorp->StateText(), "player 0 winding up");
  Frames(2, 0.1f);
  // Nodes lie one apart, so those with x*x + y*y < 9 count: 1 + 4 + 4 + 4 + 8 + 4 = 25 for the
  // sums 0, 1, 2, 4, 5 and 8. The four at exactly 3 stay out.
  EXPECT_EQ(Owned(0), 25) << "the nodes strictly within 3";
  EXPECT_EQ(glorp->StateText(), "player 0 painted radius 3.00");
  EXPECT_EQ(Owned(2), 0);
  EXPECT_FLOAT_EQ(MarkScale(0), 3);
  EXPECT_TRUE(dogs[0].glorp->glorpParticle->activeSelf());
  EXPECT_TRUE(Movement(1)->CanMove()) << "it catches no dog";
  Frames(5, 0.1f);
  EXPECT_FLOAT_EQ(MarkScale(0), 3) << "held while the skill runs";
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_TRUE(messages.empty());
  // This brings the time to 2.1 s, just past the release at 2.0 s.
  Frames(6, 0.1f);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].skillID, Skill_ID::SUPER_GLORP);
  EXPECT_EQ(messages[0].userID, 0);
  EXPECT_FALSE(messages[0].victimIDs.has_value());
  EXPECT_EQ(glorp->StateText(), "");
  EXPECT_FLOAT_EQ(MarkScale(0), 0);
  EXPECT_FALSE(dogs[0].glorp->glorpParticle->activeSelf());
  EXPECT_TRUE(Movement(0)->CanMove());
  EXPECT_TRUE(dogs[0].glorp->_canPee);
  EXPECT_FALSE(Skills(0)->Immunity());
}

TEST_F(SuperGlorpTest, AUseWhoseEndComesAfterTheMatchsEndLeavesTheUserStill) {
  Dogs({kUser}, true);
  glorp->Skill(0);
  Frames(12, 0.1f);
  ASSERT_GT(Owned(0), 0);
  // Falls at 1.2 s, after the paint and before the release.
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  Frames(12, 0.1f);
  ASSERT_EQ(messages.size(), 1u) << "it still ends";
  EXPECT_FLOAT_EQ(MarkScale(0), 0);
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_FALSE(dogs[0].glorp->_canPee);
}

TEST_F(SuperGlorpTest, AWindUpEndingAfterTheMatchsEndPaintsNothing) {
  Dogs({kUser}, true);
  glorp->Skill(0);
  Frames(3, 0.1f);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  Frames(25, 0.1f);
  EXPECT_EQ(Owned(0), 0);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(Movement(0)->CanMove());
}

TEST_F(SuperGlorpTest, AClipShorterThanTheWindUpPaintsAndEndsAtOnce) {
  // Initialization copies this length, so it is set before the dogs are made. The hold would be
  // 0.6 - 0.9, below zero, and is raised to 0, so the end follows the paint at 0.9 s instead of
  // coming at 0.6 s.
  glorp->superGlorpAnimation = 1;  // 0.6 s in all, less than the 0.9 s wind-up
  Dogs({kUser}, true);
  glorp->Skill(0);
  Frames(10, 0.1f);
  EXPECT_GT(Owned(0), 0);
  Frames(1, 0.1f);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Movement(0)->CanMove());
}

}  // namespace
