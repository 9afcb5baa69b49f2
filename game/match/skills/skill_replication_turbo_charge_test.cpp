/*
 * Drives the turbo charge in simulated 0.1 s frames and checks whom it catches, how long the line
 * is held and what the user gets back. One use starts two clocks: the user's speed-up and the
 * catching passes, which end on steps of 0.3 s and so can outlast it. The fixture adds the effect
 * to the shared center; each test places its dogs first, then uses the skill and advances the
 * frames.
 */
#include "game/match/skills/skill_replication_turbo_charge.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/game_object.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/testing/match_dog_test_support.h"
#include "game/match/testing/skill_effect_test_support.h"

namespace {

using engine::Vector3;

struct TurboChargeTest : SkillEffectTesting::EffectTest {
  Skill_TurboCharge asset;
  SkillReplication_TurboCharge* charge = nullptr;

  void SetUp() override {
    EffectTest::SetUp();
    // With both ends equal the charge lasts 1 s at every level, so the frame counts below do not
    // depend on the user's level.
    asset.minDuration = asset.maxDuration = 1;
    asset.speedBonus = 3;
    charge = center->AddComponent<SkillReplication_TurboCharge>();
    charge->turboCharge = &asset;
  }
  engine::Transform* Place(int i) { return dogs[static_cast<std::size_t>(i)].object->transform(); }
};

TEST_F(TurboChargeTest, ACatchIsStrictlyInsideTheRadiusAndTheLineIsReleasedAfterTheLastPass) {
  // Dog 1 stands at exactly the radius of 3 and dog 2 just inside it, so only dog 2 may be caught.
  Dogs({{0, 0, 0}, {0, 0, 3}, {2.99f, 0, 0}});
  const float speed = Movement(0)->speedMovement;
  charge->Skill(0);
  EXPECT_FLOAT_EQ(Movement(0)->speedMovement, speed + 3);
  EXPECT_FLOAT_EQ(Movement(0)->grassSpeedMovement, speed + 3);
  EXPECT_FALSE(Movement(0)->isCollisionWithPlayersActive);
  EXPECT_EQ(charge->Victims(0), (std::vector<int>{2}));
  EXPECT_FALSE(charge->InLine(0, 1));
  EXPECT_TRUE(Movement(2)->IsHeld());
  EXPECT_TRUE(Skills(2)->Immunity());
  EXPECT_EQ(charge->LastDogAffected(0), Place(2));
  // The user's own speed comes back after 1 s of frames...
  Frames(11, 0.1f);
  EXPECT_FALSE(charge->Charging(0));
  EXPECT_FLOAT_EQ(Movement(0)->speedMovement, speed);
  EXPECT_TRUE(Movement(0)->isCollisionWithPlayersActive);
  EXPECT_TRUE(Movement(2)->IsHeld()) << "the fourth pass's wait still runs";
  // Later passes find dog 2 already in the line, so four passes still report it once.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{2}));
  // ... the line after four passes of 0.3 s.
  Frames(2, 0.1f);
  EXPECT_FALSE(Movement(2)->IsHeld());
  EXPECT_FALSE(Skills(2)->Immunity());
  // With its line gone, the charger's last dog is the charger itself again.
  EXPECT_EQ(charge->LastDogAffected(0), Place(0));
  EXPECT_FALSE(charge->InLine(0, 2));
  EXPECT_FALSE(charge->InLine(1, 0));
}

TEST_F(TurboChargeTest, ASecondChargeLengthensTheFirstAndGivesBackTheFirstSpeeds) {
  Dogs({{0, 0, 0}, {0, 0, 20}});
  const float speed = Movement(0)->speedMovement;
  const float grass = Movement(0)->grassSpeedMovement;
  charge->Skill(0);
  Frames(5, 0.1f);
  charge->Skill(0);
  EXPECT_FLOAT_EQ(Movement(0)->speedMovement, speed + 3) << "no second bonus";
  // The second use came at 0.5 s and raised the 0.5 s left to 1 s, so the end moves to about 1.5
  // s: still charging at 1.4 s, over at 1.7 s.
  Frames(9, 0.1f);
  EXPECT_TRUE(charge->Charging(0));
  Frames(3, 0.1f);
  EXPECT_FALSE(charge->Charging(0));
  EXPECT_FLOAT_EQ(Movement(0)->speedMovement, speed);
  EXPECT_FLOAT_EQ(Movement(0)->grassSpeedMovement, grass);
  EXPECT_TRUE(messages.empty()) << "nobody caught";
}

TEST_F(TurboChargeTest, AChargerReleasesEveryDogOfItsLineEvenOneThatChargedMeanwhile) {
  Dogs({{0, 0, 0}, {0, 0, 2}});
  charge->Skill(0);
  ASSERT_TRUE(Movement(1)->IsHeld());
  Frames(1, 0.1f);
  charge->Skill(1);  // the held dog's own charge
  Frames(4, 0.1f);
  charge->Skill(0);  // the holder's line lasts longer: to 1.5 s against 1.3 s
  // Now at 1.4 s: dog 1's own charge, begun at 0.1 s, ended at about 1.1 s, while dog 0's line
  // still runs.
  Frames(9, 0.1f);
  EXPECT_FALSE(charge->Charging(1));
  EXPECT_TRUE(Movement(1)->IsHeld());
  EXPECT_TRUE(charge->InLine(0, 1)) << "its own charge's end leaves the holder's line alone";
  Frames(6, 0.1f);
  EXPECT_FALSE(Movement(1)->IsHeld());
  EXPECT_FALSE(Skills(1)->Immunity());
  EXPECT_FALSE(charge->InLine(0, 1));
  EXPECT_GT(Movement(1)->speedMovement, 0);
}

TEST_F(TurboChargeTest, TheMatchsEndRestoresTheUserAtOnceAndTheLineAtTheLastPass) {
  Dogs({{0, 0, 0}, {0, 0, 2}});
  const float speed = Movement(0)->speedMovement;
  charge->Skill(0);
  Frames(2, 0.1f);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  // One frame is enough for the user, but the catching routine is still inside a pass's wait and
  // keeps its dog.
  Frames(1, 0.1f);
  EXPECT_FLOAT_EQ(Movement(0)->speedMovement, speed);
  EXPECT_FALSE(dogs[0].glorp->_canPee) << "nobody pees after the end";
  EXPECT_TRUE(Movement(1)->IsHeld());
  // 1.5 s in all, past the fourth pass's wait, which ends at about 1.2 s.
  Frames(12, 0.1f);
  EXPECT_FALSE(Movement(1)->IsHeld());
  EXPECT_FALSE(dogs[1].glorp->_canPee);
  EXPECT_FALSE(Movement(1)->CanMove());
}

}  // namespace
