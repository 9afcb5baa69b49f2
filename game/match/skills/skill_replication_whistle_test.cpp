/*
 * Checks the whistle's stun from the use to the release: who is hit, what is reported, how a
 * second use lengthens it and how the match's end cuts it short. The fixture adds the effect to
 * the shared center, and time passes only through Frames, in steps of 0.1 s. Tests read the
 * outcome from the dogs' movement and drinking, the recorded messages, the animator's parameters
 * and the sounds being held.
 */
#include "game/match/skills/skill_replication_whistle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/player_skills.h"
#include "game/match/testing/skill_effect_test_support.h"

namespace {

using engine::Vector3;

struct WhistleTest : SkillEffectTesting::EffectTest {
  SkillReplication_Whistle* whistle = nullptr;

  void SetUp() override {
    EffectTest::SetUp();
    whistle = center->AddComponent<SkillReplication_Whistle>();
  }
  PlayerSkills* Skills(int i) { return dogs[static_cast<std::size_t>(i)].object->GetComponent<PlayerSkills>(); }
  DogAnimator* Animator(int i) { return Movement(i)->dogAnimator.Get(); }
  // Searches the recorded writes, not the current values, so a parameter that was set and has
  // since been reset still counts. Recording has to be switched on before the whistle.
  bool Wrote(int i, const char* parameter) {
    const auto& h = Animator(i)->animator()->ParameterHistory();
    return std::any_of(h.begin(), h.end(), [&](const auto& w) { return w.name == parameter; });
  }
};

TEST_F(WhistleTest, EveryOtherDogAnywhereThatIsNotImmuneIsStunnedForTwoSecondsAndNamedOnce) {
  // Dog 3 is the nearest to the user, so only its immunity can explain that it goes free, while
  // dogs 1 and 2 are hit from 50 and 100 away.
  Dogs({{0, 0, 0}, {0, 0, 50}, {100, 0, 0}, {0, 0, 1}});
  Skills(3)->HoldImmunity();
  whistle->Skill(0);
  EXPECT_TRUE(Movement(0)->CanMove());
  EXPECT_FALSE(Movement(1)->CanMove()) << "no distance test";
  EXPECT_FALSE(Movement(2)->CanMove());
  EXPECT_FALSE(dogs[2].glorp->_canDrink);
  EXPECT_TRUE(Movement(3)->CanMove()) << "immune";
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].skillID, Skill_ID::WHISTLE);
  EXPECT_EQ(messages[0].userID, 0);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{1, 2}));
  EXPECT_EQ(whistle->StateText(), "player 1 stunned 2.00 s; player 2 stunned 2.00 s");
  // Checked on both sides of the 2 s stun: still held at 1.9 s, free at 2.2 s. The margin keeps
  // the rounding of summed 0.1 s steps out of the result.
  Frames(19, 0.1f);
  EXPECT_FALSE(Movement(1)->CanMove());
  Frames(3, 0.1f);
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_TRUE(Movement(2)->CanMove());
  EXPECT_TRUE(dogs[2].glorp->_canDrink);
  EXPECT_EQ(whistle->StunTimeLeft(1), 0);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(whistle->StateText(), "");
}

TEST_F(WhistleTest, WithEveryOtherDogImmuneOnlyTheScreenEffectShows) {
  Dogs({{0, 0, 0}, {0, 0, 5}, {0, 0, -5}}, true);
  Skills(1)->HoldImmunity();
  Skills(2)->HoldImmunity();
  DogParticles* particles = center->GetComponent<SkillCenter>()->playerParticles[0].Get();
  ASSERT_NE(particles, nullptr);
  // Counted after the dogs are built, so the difference is what the whistle alone adds.
  const std::size_t before = particles->Instances().size();
  whistle->Skill(0);
  EXPECT_EQ(particles->Instances().size(), before + 1) << "the whistle's screen effect";
  // The whistle hands over an empty victim list here, and no message comes of it.
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(whistle->StunTimeLeft(1), 0);
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_EQ(Holding("skill_whistle"), 0);
}

TEST_F(WhistleTest, AWhistleDuringItsStunLengthensItWithoutASecondRoutineOrSound) {
  engine::GameObject* camera = engine::GameObject::Create("Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  // Behind the dogs on z, so a dog at z = 20 has to turn to forward z = -1; the camera's height
  // must not count.
  camera->transform()->SetPosition({0, 10, -10});
  Dogs({{0, 0, 0}, {0, 0, 20}}, true);
  Animator(1)->animator()->SetRecordParameters(true);
  whistle->Skill(0);
  EXPECT_EQ(Holding("skill_whistle"), 1);
  EXPECT_TRUE(Wrote(1, "Stun_Punishment"));
  EXPECT_FALSE(Wrote(1, "Stun_Fall"));
  EXPECT_TRUE(Animator(1)->animator()->GetBool("Stun"));
  const Vector3 facing = dogs[1].object->transform()->forward();
  EXPECT_NEAR(facing.z, -1, 1e-4) << "turned toward the camera";
  Frames(10, 0.1f);
  // Taken 1 s into the stun, so a second stun routine for dog 1 would show up as one more than the
  // user's effect accounts for.
  const std::size_t routines = engine::World::Get().RoutineCount();
  std::vector<std::string> started;
  started = Started([&] { whistle->Skill(0); });
  EXPECT_TRUE(std::find(started.begin(), started.end(), "skill_whistle") == started.end());
  // The 1 s left is replaced by the full 2 s, not added to it, which would give 3.
  EXPECT_FLOAT_EQ(whistle->StunTimeLeft(1), 2);
  EXPECT_EQ(engine::World::Get().RoutineCount(), routines + 1) << "only the user's screen effect";
  // The second use is reported again although it starts no new stun.
  EXPECT_EQ(messages.size(), 2u);
  // Counted from the second whistle: held at 1.9 s, free at 2.2 s, which is 3.2 s after the first.
  Frames(19, 0.1f);
  EXPECT_FALSE(Movement(1)->CanMove());
  Frames(3, 0.1f);
  EXPECT_TRUE(Movement(1)->CanMove());
  EXPECT_FALSE(Animator(1)->animator()->GetBool("Stun"));
  EXPECT_EQ(Holding("skill_whistle"), 0);
}

TEST_F(WhistleTest, TheMatchsEndFreesTheWhistledDogsAtTheNextFrame) {
  Dogs({{0, 0, 0}, {0, 0, 5}});
  whistle->Skill(0);
  Frames(2, 0.1f);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  // The notification itself frees nobody; the stun ends when its routine next runs.
  EXPECT_TRUE(Movement(1)->IsMovementAffectedBySkill());
  Frames(1, 0.1f);
  EXPECT_FALSE(Movement(1)->IsMovementAffectedBySkill());
  EXPECT_EQ(whistle->StunTimeLeft(1), 0);
  EXPECT_TRUE(dogs[1].glorp->_canDrink);
  EXPECT_FALSE(Movement(1)->CanMove()) << "the match is over";
}

}  // namespace
