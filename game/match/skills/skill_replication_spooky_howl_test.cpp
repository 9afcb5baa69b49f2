/*
 * Drives howls from use to release on placed dogs and checks whom they catch, what happens to the
 * tanks and when each dog can move again. The timings rest on the default 1.2 s wind-up and 2 s
 * fright, stepped in frames of 0.1 s: a howl catches on about the 12th frame and a single fright
 * ends on about the 32nd, so thirteen frames mean "just caught". The messages gathered by the base
 * fixture show the victims reported. Two tests add a whistle to overlap the immunity and the stuns
 * of two skills.
 */
#include "game/match/skills/skill_replication_spooky_howl.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/game_object.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_replication_whistle.h"
#include "game/match/testing/skill_effect_test_support.h"

namespace {

using engine::Vector3;

// The fixture hangs one howl on the skill centre and gives it an asset of its own, with radius 5
// at both ends, so the catalogue's radius plays no part. A dog's index in Dogs() is its player
// number.
struct SpookyHowlTest : SkillEffectTesting::EffectTest {
  Skill_SpookyHowl asset;
  SkillReplication_SpookyHowl* howl = nullptr;

  void SetUp() override {
    EffectTest::SetUp();
    asset.minRadius = asset.maxRadius = 5;
    howl = center->AddComponent<SkillReplication_SpookyHowl>();
    howl->spookyHowlSkill = &asset;
  }
  PlayerGlorp* Glorp(int i) { return dogs[static_cast<std::size_t>(i)].glorp; }
  PlayerSkills* Skills(int i) { return dogs[static_cast<std::size_t>(i)].object->GetComponent<PlayerSkills>(); }
  void Place(int i, Vector3 at) { dogs[static_cast<std::size_t>(i)].object->transform()->SetPosition(at); }
};

// Dog 1 stands at exactly 5 and stays outside. Dogs 2 and 3 change sides during the wind-up, from
// 4 to 7 and from 6 to 3, so a list picked at the use would hold 2 and 4, where one picked at the
// catch holds 3 and 4.
TEST_F(SpookyHowlTest, TheHowlerStandsThroughTheWindUpThenCatchesTheDogsStrictlyInsideWhereTheyStandThen) {
  Dogs({{0, 0, 0}, {5, 0, 0}, {0, 0, 4}, {0, 0, 6}, {-4, 0, 0}});
  dogs[4].net->SetIdentity(true, 4, true);  // a rival: nobody's steering stops its peeing
  howl->Skill(0);
  EXPECT_FALSE(Movement(0)->CanMove());
  Place(2, {0, 0, 7});  // walks out during the wind-up
  Place(3, {0, 0, 3});  // walks in
  // This is 1.1 s of the 1.2 s wind-up, so nothing may be caught or sent yet.
  Frames(11, 0.1f);
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(howl->StateText(), "player 0 winding up");
  Frames(2, 0.1f);
  EXPECT_TRUE(Movement(0)->CanMove());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].skillID, Skill_ID::SPOOKY_HOWL);
  EXPECT_EQ(messages[0].userID, 0);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{3, 4})) << "exactly at the radius is outside";
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_TRUE(Movement(2)->CanMove());
  EXPECT_FALSE(Movement(3)->CanMove());
  // The 2 s fright less the one 0.1 s frame that has run since the catch.
  EXPECT_EQ(howl->StateText(), "player 3 frightened 1.90 s; player 4 frightened 1.90 s");
  EXPECT_TRUE(Glorp(4)->_isPeeing) << "a frightened dog pees";
  EXPECT_FALSE(Glorp(4)->_canDrink);
}

// The other devices' copies of a frightened dog pee for the whole fright;
// so does the dog on its own device, though its player's controls are idle.
TEST_F(SpookyHowlTest, AFrightenedLocalPlayerPeesThroughItsFrightWhateverItsControlsSay) {
  Dogs({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}});
  dogs[2].net->SetIdentity(false, 2, false);  // another device's player
  howl->Skill(0);
  Frames(13, 0.1f);
  ASSERT_FALSE(Movement(1)->CanMove());
  Steering(dogs[1])->Steer({1, 0, 0});
  Frames(3, 0.1f);
  Steering(dogs[1])->Steer({});  // lets go of the controls mid-fright
  // These are frames 17 to 30 of the howl, inside the fright, which lasts to about frame 32.
  for (int frame = 0; frame < 14; ++frame) {
    Frames(1, 0.1f);
    EXPECT_TRUE(Glorp(1)->_isPeeing) << "the local player, frame " << frame;
    EXPECT_TRUE(Glorp(2)->_isPeeing) << "another device's copy, frame " << frame;
  }
  Frames(5, 0.1f);
  for (int i : {1, 2}) {
    EXPECT_FALSE(Glorp(i)->_isPeeing) << i;
    EXPECT_TRUE(Movement(i)->CanMove()) << i;
  }
  Frames(3, 0.1f);
  EXPECT_FALSE(Glorp(1)->_isPeeing) << "idle controls again, and no fright";
}

TEST_F(SpookyHowlTest, TwoVictimsHoldingHalfATankFillTheHowlersTankAndEndTheirFrightEmpty) {
  Dogs({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  for (int i : {1, 2}) Glorp(i)->peeAmount = Glorp(i)->PeeMax() / 2;
  // The victims bring about half a tank each, so 0.9 plus nearly 1 passes a full tank and shows
  // the clamp.
  Glorp(0)->peeAmount = Glorp(0)->PeeMax() * 0.9f;
  howl->Skill(0);
  Frames(13, 0.1f);
  EXPECT_FLOAT_EQ(Glorp(0)->peeAmount, Glorp(0)->PeeMax()) << "clamped at a full tank";
  EXPECT_GT(Glorp(1)->peeAmount, 0);
  Frames(22, 0.1f);
  for (int i : {1, 2}) {
    EXPECT_EQ(Glorp(i)->peeAmount, 0) << i;
    EXPECT_FALSE(Glorp(i)->_isPeeing) << i;
    EXPECT_TRUE(Movement(i)->CanMove()) << i;
    EXPECT_TRUE(Glorp(i)->_canDrink) << i;
  }
}

// Dog 1 is 4 from both howlers, which are 8 apart and so out of each other's reach. The first
// fright runs from 1.2 s to 3.2 s; the second howl, used at 1.8 s, catches at 3.0 s with 0.2 s
// still left and moves the end to 5.0 s.
TEST_F(SpookyHowlTest, ADogFrightenedAgainCountsForTheSecondHowlerAndKeepsOneLengthenedFright) {
  Dogs({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}});
  const float start = Glorp(2)->peeAmount;
  howl->Skill(0);
  Frames(13, 0.1f);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{1}));
  Frames(5, 0.1f);
  howl->Skill(2);
  Frames(11, 0.1f);
  const float before = Glorp(1)->PeePercentage();
  Frames(2, 0.1f);
  const float after = Glorp(1)->PeePercentage();
  EXPECT_FLOAT_EQ(howl->StunTimeLeft(1), 2 - 0.1f) << "lengthened, not restarted";
  const float gained = (Glorp(2)->peeAmount - start) / Glorp(2)->PeeMax();
  EXPECT_GT(gained, 0);
  // The tank drains while the dog pees, so its fill at the catch lies between the readings taken
  // before and after it; the small margin allows for rounding.
  EXPECT_LE(gained, before + 1e-4f);
  EXPECT_GE(gained, after - 1e-4f);
  EXPECT_EQ(messages.size(), 1u) << "a victim already frightened is not named again";
  EXPECT_EQ(Movement(1)->_roots, 1) << "one fright";
  Frames(17, 0.1f);
  EXPECT_FALSE(Movement(1)->CanMove());
  Frames(3, 0.1f);
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_EQ(Glorp(1)->peeAmount, 0);
}

// Every dog is immune once the match is over, so a wind-up that ends after
// it catches nobody; a fright under way runs its full length.
TEST_F(SpookyHowlTest, TheMatchsEndLeavesAHowlerInItsWindUpStillAndAFrightRunsItsLength) {
  Dogs({{0, 0, 0}, {1, 0, 0}, {30, 0, 0}, {31, 0, 0}});
  howl->Skill(0);
  Frames(13, 0.1f);
  ASSERT_TRUE(Movement(1)->IsMovementAffectedBySkill());
  // Used at 1.3 s, this wind-up would end at 2.5 s; the match ends at 1.8 s, in its middle.
  howl->Skill(2);
  Frames(5, 0.1f);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  Frames(8, 0.1f);
  EXPECT_FALSE(Movement(2)->_canMove) << "no legs back after the end";
  EXPECT_EQ(messages.size(), 1u) << "only the first howl caught a dog";
  EXPECT_FALSE(Movement(3)->IsMovementAffectedBySkill());
  Frames(4, 0.1f);
  EXPECT_TRUE(Movement(1)->IsMovementAffectedBySkill()) << "the end does not cut a fright short";
  Frames(5, 0.1f);
  EXPECT_FALSE(Movement(1)->IsMovementAffectedBySkill());
  EXPECT_EQ(Glorp(1)->peeAmount, 0);
  EXPECT_FALSE(Movement(1)->CanMove());
}

TEST_F(SpookyHowlTest, TheHowlerIsImmuneUntilItsVictimsAreChosen) {
  Dogs({{0, 0, 0}, {1, 0, 0}}, true);
  auto* whistle = center->AddComponent<SkillReplication_Whistle>();
  engine::World::Get().Step(0);
  whistle->Initialization();
  ASSERT_TRUE(center->GetComponent<SkillCenter>()->GetSkill(Skill_ID::SPOOKY_HOWL)->immunityEnabledOnStart);
  howl->Skill(0);
  EXPECT_TRUE(Skills(0)->Immunity());
  whistle->Skill(1);
  ASSERT_EQ(messages.size(), 0u) << "the howler is the only other dog, and immune";
  Frames(13, 0.1f);
  EXPECT_FALSE(Skills(0)->Immunity());
  // The howl's own message came first, so the whistle's is the second.
  whistle->Skill(1);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(*messages[1].victimIDs, (std::vector<int>{0}));
}

// A whistle stun on a frightened dog: the fright's end empties the tank but
// leaves the dog stunned until the whistle's stun is over.
TEST_F(SpookyHowlTest, AWhistleStunDuringAFrightKeepsTheDogStillUntilBothEnd) {
  Dogs({{0, 0, 0}, {1, 0, 0}, {30, 0, 0}}, true);
  auto* whistle = center->AddComponent<SkillReplication_Whistle>();
  engine::World::Get().Step(0);
  whistle->Initialization();
  DogAnimator* victim = Movement(1)->dogAnimator.Get();
  ASSERT_NE(victim, nullptr);
  howl->Skill(0);
  Frames(13, 0.1f);
  ASSERT_TRUE(Movement(1)->IsMovementAffectedBySkill());
  Frames(5, 0.1f);
  // The whistle lands at 1.8 s, inside the fright. Each stun holds one root, and the dog can move
  // again only when both are gone.
  whistle->Skill(2);
  EXPECT_EQ(Movement(1)->_roots, 2);
  // Frame 34 lies past the fright's end at about frame 32 but before the whistle's.
  Frames(16, 0.1f);
  EXPECT_EQ(Glorp(1)->peeAmount, 0) << "the fright is over";
  EXPECT_FALSE(Glorp(1)->_isPeeing);
  EXPECT_FALSE(Movement(1)->CanMove());
  EXPECT_TRUE(victim->animator()->GetBool("Stun")) << "still whistled";
  EXPECT_FALSE(Glorp(1)->_canDrink);
  Frames(6, 0.1f);
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_FALSE(victim->animator()->GetBool("Stun"));
  EXPECT_TRUE(Glorp(1)->_canDrink);
}

}  // namespace
