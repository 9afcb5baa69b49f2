/*
 * Checks the steps that SkillReplication shares among its effects, through a small effect with no
 * behaviour of its own: picking victims, sending the message and running stuns. Two such effects
 * with different skill IDs sit on one skill centre, so the tests can show that hits by one effect
 * merge into one stun while stuns by two run side by side. Time moves in frames of 0.1 s.
 */
#include "game/match/skills/skill_replication.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/game_object.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/player_skills.h"
#include "game/match/testing/match_dog_test_support.h"
#include "game/match/testing/skill_effect_test_support.h"

namespace {

using engine::Vector3;

// An effect that stuns and reports through the base's shared steps.
class StunningEffect : public SkillReplication {
 public:
  // Replaced by each Catch and read by Message, so a test must catch before it reports.
  std::vector<int> caught;
  int starts = 0;
  int ends = 0;
  void Initialization() override { AllocateStunTimers(); }
  void Catch(int user, float radius) { VictimsWithin(user, radius, caught); }
  void Message(int user) const { SendMessage(user, caught); }
  void Hit(int victim, float length, bool endsAtMatchEnd = false) { Stun(victim, length, endsAtMatchEnd); }

 protected:
  void StunStarts(int) override { ++starts; }
  void StunEnds(int) override { ++ends; }
};

struct SkillReplicationTest : SkillEffectTesting::EffectTest {
  StunningEffect* whistle = nullptr;
  StunningEffect* fart = nullptr;

  void SetUp() override {
    EffectTest::SetUp();
    whistle = center->AddComponent<StunningEffect>();
    whistle->skillID = Skill_ID::WHISTLE;
    fart = center->AddComponent<StunningEffect>();
    fart->skillID = Skill_ID::MEGA_FART;
  }
};

TEST_F(SkillReplicationTest, VictimsAreTheOtherNonImmuneDogsStrictlyInsideTheRadiusInOrder) {
  // Dog 1 is at exactly 3, dog 3 at the square root of 8, about 2.83, and dog 4 is near enough but
  // made immune below.
  Dogs({{0, 0, 0}, {0, 0, 3}, {2.99f, 0, 0}, {0, 2, 2}, {-1, 0, 0}});
  dogs[4].object->GetComponent<PlayerSkills>()->HoldImmunity();
  whistle->Catch(0, 3);
  EXPECT_EQ(whistle->caught, (std::vector<int>{2, 3})) << "3 away is outside; the height counts; immune skipped";
  whistle->Catch(2, 100);
  EXPECT_EQ(whistle->caught, (std::vector<int>{0, 1, 3}));
}

TEST_F(SkillReplicationTest, AMessageNamesItsOwnCopyOfTheVictimsAndNoneIsSentWithoutOne) {
  Dogs({{0, 0, 0}, {0, 0, 10}, {0, 0, 1}});
  fart->Catch(1, 2);
  fart->Message(1);
  EXPECT_TRUE(messages.empty());
  fart->Catch(0, 2);
  fart->Message(0);
  // Emptying the list after sending shows that the message holds a copy.
  fart->caught.clear();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].skillID, Skill_ID::MEGA_FART);
  EXPECT_EQ(messages[0].userID, 0);
  ASSERT_TRUE(messages[0].victimIDs.has_value());
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{2}));
}

TEST_F(SkillReplicationTest, OneEffectsSecondHitLengthensItsStunAndTwoEffectsRunSideBySide) {
  Dogs({{0, 0, 0}, {0, 0, 5}});
  whistle->Hit(1, 1);
  Frames(5, 0.1f);
  whistle->Hit(1, 1);
  // A hit leaves the longer of the time remaining and the time it brings: 0.5 s against 1 s gave 1
  // s, and 1 s against 0.2 s stays 1 s.
  whistle->Hit(1, 0.2f);
  EXPECT_EQ(whistle->starts, 1) << "one routine";
  EXPECT_FLOAT_EQ(whistle->StunTimeLeft(1), 1);
  fart->Hit(1, 0.3f);
  EXPECT_FALSE(Movement(1)->CanMove());
  // After 0.5 s the fart's 0.3 s is over and the whistle still has 0.5 s to run.
  Frames(5, 0.1f);
  EXPECT_EQ(fart->ends, 1);
  EXPECT_FALSE(Movement(1)->CanMove()) << "the whistle's stun still holds";
  EXPECT_FALSE(dogs[1].glorp->_canDrink);
  Frames(7, 0.1f);
  EXPECT_EQ(whistle->ends, 1);
  EXPECT_EQ(whistle->StunTimeLeft(1), 0);
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_TRUE(dogs[1].glorp->_canDrink);
}

TEST_F(SkillReplicationTest, AStunThatEndsWithTheMatchFreesTheDogAtTheNextFrame) {
  Dogs({{0, 0, 0}, {0, 0, 5}, {0, 0, -5}});
  // Both stuns would last 5 s; only the whistle's is told to end with the match.
  whistle->Hit(1, 5, true);
  fart->Hit(2, 5);
  Frames(2, 0.1f);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  EXPECT_TRUE(whistle->MatchIsOver());
  Frames(1, 0.1f);
  EXPECT_EQ(whistle->ends, 1);
  EXPECT_FALSE(Movement(1)->IsMovementAffectedBySkill());
  EXPECT_FALSE(Movement(1)->CanMove()) << "the match is over";
  EXPECT_EQ(fart->ends, 0);
  EXPECT_TRUE(Movement(2)->IsMovementAffectedBySkill());
}

}  // namespace
