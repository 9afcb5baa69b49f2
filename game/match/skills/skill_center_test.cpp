/*
 * Drives a skill center in a small match world, largely through the notifications a match raises.
 * The fixture puts two noting effects, whistle and mega fart, on the center's object; both write
 * into one list, so a test can read what reached them and in what order. A typical test adds its
 * dogs, lets the components start, has the tables built by the match start or by Initialization,
 * and then uses skills, stuns dogs or drops bonesticks.
 */
#include "game/match/skills/skill_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/floating.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_replication.h"
#include "game/match/testing/match_dog_test_support.h"

namespace {

using engine::Vector3;

// An effect that notes what reaches it.
class NotingEffect : public SkillReplication {
 public:
  std::vector<std::string>* notes = nullptr;
  std::size_t tableSize = 0;
  void Initialization() override {
    // The size is read while the effect is being readied, so a note of init 2 shows that the
    // center had filled its tables before it turned to its effects.
    tableSize = _skillCenter ? _skillCenter->playerList.size() : 0;
    notes->push_back("init " + std::to_string(tableSize));
  }
  void Skill(int playerID) override {
    SkillReplication::Skill(playerID);
    notes->push_back("skill " + std::to_string(static_cast<int>(skillID)) + " by " + std::to_string(playerID));
  }
};

struct SkillCenterTest : MatchDogTesting::MatchDogTest {
  std::vector<std::string> notes;
  SkillCenter* center = nullptr;
  DogInfo* breed = nullptr;
  std::vector<MatchDog::Parts> dogs;

  void SetUp() override {
    MatchDogTest::SetUp();
    breed = &Breed();
    engine::GameObject* go = engine::GameObject::Create("SkillCenter");
    center = go->AddComponent<SkillCenter>();
    for (Skill_ID id : {Skill_ID::WHISTLE, Skill_ID::MEGA_FART}) {
      auto* effect = go->AddComponent<NotingEffect>();
      effect->skillID = id;
      effect->notes = &notes;
    }
  }
  // The reference points into the dogs vector, so a later AddDog may move the entry and leave it
  // dangling; use it before adding another dog.
  MatchDog::Parts& AddDog(int player, Vector3 at = {}) {
    dogs.push_back(Dog(*breed, at, 0, player));
    return dogs.back();
  }
  PlayerMovement* Movement(int i) { return dogs[static_cast<std::size_t>(i)].movement; }
  PlayerGlorp* Glorp(int i) { return dogs[static_cast<std::size_t>(i)].glorp; }
};

TEST_F(SkillCenterTest, AUseGoesToTheEffectOfItsIdOnceTheTablesExist) {
  // Added in reverse, so dogs[0] is player 1 and dogs[1] is player 0; a table filled in the order
  // the dogs were added would fail the checks below.
  AddDog(1);
  AddDog(0);
  engine::LogCapture log;
  // This step lets the center start and listen, but no match start has been raised, so its tables
  // do not exist yet when the use arrives.
  engine::World::Get().Step(0);
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, 0, 4);
  EXPECT_TRUE(notes.empty()) << "before the match start's tables";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "a skill use of player 0 before the match's tables exist; dropped"));

  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  EXPECT_EQ(notes, (std::vector<std::string>{"init 2", "init 2"}));
  ASSERT_EQ(center->playerList.size(), 2u);
  EXPECT_EQ(center->playerList[0].Get(), dogs[1].net) << "entry i is player number i";
  EXPECT_EQ(center->playerListMovement[1].Get(), dogs[0].movement);
  notes.clear();
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, 1, 4);
  EXPECT_EQ(notes, (std::vector<std::string>{"skill 4 by 1"}));

  notes.clear();
  log.Clear();
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, 0, 6);
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Skill with ID 6 not found."));
  // Skill 0 does have an effect here, so the unknown player number alone must stop this use.
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, 3, 0);
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "player 3, who is not in this match"));
}

// The base of every effect makes the user immune when its skill asks for it
// (the mega fart does, the whistle does not).
TEST_F(SkillCenterTest, AnEffectsBaseMakesTheUserImmuneWhenTheSkillAsksForIt) {
  // Both dogs get models because the base effect grants immunity through the dog's animator.
  dogs.push_back(Dog(*breed, {}, 0, 0, true));
  dogs.push_back(Dog(*breed, {3, 0, 0}, 0, 1, true));
  engine::World::Get().Step(0);
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  auto* fart = dogs[0].object->GetComponent<PlayerSkills>();
  auto* whistle = dogs[1].object->GetComponent<PlayerSkills>();
  ASSERT_TRUE(center->playerListDogAnimator[0]) << "the animator comes from the movement";
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, 0, 4);
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, 1, 0);
  EXPECT_TRUE(fart->Immunity());
  EXPECT_FALSE(whistle->Immunity());
  EXPECT_EQ(notes, (std::vector<std::string>{"init 2", "init 2", "skill 4 by 0", "skill 0 by 1"}));
}

// Two participants give two entries, 0 and 1. Player 2 falls outside them and nobody holds number
// 1, so entry 1 repeats player 0's dog instead of staying empty.
TEST_F(SkillCenterTest, ANumberNobodyHoldsIsFilledWithTheFirstParticipantFound) {
  AddDog(0);
  AddDog(2);
  engine::World::Get().Step(0);
  center->Initialization();
  ASSERT_EQ(center->playerList.size(), 2u);
  EXPECT_EQ(center->playerList[0].Get(), dogs[0].net);
  EXPECT_EQ(center->playerList[1].Get(), dogs[0].net);
}

TEST_F(SkillCenterTest, ASecondStunLengthensTheFirstWithoutASecondRoutine) {
  AddDog(0);
  StartMatch();
  const std::size_t routines = engine::World::Get().RoutineCount();
  center->StunPlayer(0, 2);
  EXPECT_TRUE(Movement(0)->IsMovementAffectedBySkill());
  EXPECT_FALSE(Glorp(0)->_canDrink);
  // About 1.5 s of the first stun are left when the second asks for 2, so the timer goes back up
  // to 2 rather than on to 3.5.
  Frames(5, 0.1f);
  center->StunPlayer(0, 2);
  EXPECT_FLOAT_EQ(center->StunTimer(0), 2);
  EXPECT_EQ(engine::World::Get().RoutineCount(), routines + 1);
  // A shorter one leaves the larger time left.
  center->StunPlayer(0, 0.5f);
  EXPECT_FLOAT_EQ(center->StunTimer(0), 2);
  // One routine counts down: free about 2 s after the second stun.
  Frames(19, 0.1f);
  // 1.9 s have passed, so about 0.1 s is left; the three further frames carry the timer past zero
  // with room for rounding.
  EXPECT_TRUE(Movement(0)->IsMovementAffectedBySkill());
  Frames(3, 0.1f);
  EXPECT_FALSE(Movement(0)->IsMovementAffectedBySkill());
  EXPECT_TRUE(Glorp(0)->_canDrink);
  EXPECT_EQ(center->StunTimer(0), 0);
  EXPECT_EQ(engine::World::Get().RoutineCount(), routines);
  EXPECT_TRUE(Movement(0)->CanMove());
}

// Roots and drinking blocks are counted, not switched: with one of each held by hand, the stun
// adds a second and takes back just its own, so the dog is free after the last release.
TEST_F(SkillCenterTest, AStunEndingWhileAnotherRootHoldsLeavesTheDogRooted) {
  AddDog(0);
  StartMatch();
  Movement(0)->MovementAffectedBySkill(true);  // another effect's stun
  Glorp(0)->CanDrink(false);
  center->StunPlayer(0, 0.3f);
  Frames(6, 0.1f);
  EXPECT_TRUE(Movement(0)->IsMovementAffectedBySkill());
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_FALSE(Glorp(0)->_canDrink);
  Movement(0)->MovementAffectedBySkill(false);
  Glorp(0)->CanDrink(true);
  EXPECT_TRUE(Movement(0)->CanMove());
  EXPECT_TRUE(Glorp(0)->_canDrink);
}

TEST_F(SkillCenterTest, AnImmuneDogIsHeldWithoutTheStunAnimation) {
  auto& dog = AddDog(0);
  engine::World::Get().Step(0);
  center->Initialization();
  dog.object->GetComponent<PlayerSkills>()->SetImmunity(true);
  center->StunPlayer(0, 0.5f);
  EXPECT_TRUE(Movement(0)->IsMovementAffectedBySkill());
  Frames(7, 0.1f);
  EXPECT_FALSE(Movement(0)->IsMovementAffectedBySkill());
}

// Builds the template that DropBonesticks copies: an inactive root whose child carries the
// Floating and a switched-off trigger. Player 0 stands at the origin with two bonesticks, so a
// drop's offset is also its target position.
struct DropTest : SkillCenterTest {
  engine::GameObject* bone = nullptr;
  PlayerSkills* skills = nullptr;
  void SetUp() override {
    SkillCenterTest::SetUp();
    engine::GameObject* original = engine::GameObject::Create("DroppedBone");
    engine::GameObject* stick = engine::GameObject::Create("Stick");
    stick->transform()->SetParent(original->transform(), false);
    stick->AddComponent<Floating>();
    auto* collider = stick->AddComponent<engine::SphereCollider>();
    collider->SetIsTrigger(true);
    collider->SetEnabled(false);
    original->SetActive(false);
    center->bonestickSpawner = original;
    skills = AddDog(0, {0, 0, 0}).object->GetComponent<PlayerSkills>();
    engine::World::Get().Step(0);
    center->Initialization();
    skills->SetCurrentBonesticks(2);
  }
  // The copy of the template in flight (the template itself is inactive).
  engine::GameObject* Flying() {
    for (Floating* f : engine::World::Get().FindObjectsOfType<Floating>(true))
      if (engine::GameObject* root = f->transform()->parent()->gameObject(); root != center->bonestickSpawner.Get())
        return root;
    return nullptr;
  }
  float Apex(engine::GameObject* b) {
    float top = 0;
    // The stick's collider being switched on is taken as the landing; the limit of 200 frames of
    // 0.02 s ends the wait after 4 s if that does not come.
    for (int i = 0; i < 200 && b->GetComponentInChildren<engine::SphereCollider>(true)->enabled() == false; ++i) {
      Frame(0.02f);
      top = std::max(top, b->transform()->position().y);
    }
    return top;
  }
};

TEST_F(DropTest, InTheOpenTheBoneLandsAtTheOffsetAfterAnApexAtFullHeight) {
  center->DropBonesticks(0, {4, 0, 0});
  EXPECT_EQ(skills->CurrentBonesticks(), 1);
  engine::GameObject* b = Flying();
  ASSERT_TRUE(b);
  EXPECT_NEAR(Apex(b), 2, 0.11f);
  Frames(100, 0.02f);
  EXPECT_EQ(b->transform()->position(), Vector3(4, 0, 0));
}

TEST_F(DropTest, TowardAWallTheBoneLandsShortAndFlatter) {
  Wall({1.5f, 0, 0}, {1, 4, 4});  // its face 1 from the dog
  center->DropBonesticks(0, {4, 0, 0});
  engine::GameObject* b = Flying();
  ASSERT_TRUE(b);
  // The wall stops the throw 1 unit along its 4, and the expected numbers agree with that: an apex
  // of 2 * 1/4 = 0.5 here and a landing at 1 * 0.8 = 0.8 below.
  EXPECT_NEAR(Apex(b), 0.5f, 0.11f);
  Frames(100, 0.02f);
  EXPECT_NEAR(b->transform()->position().x, 0.8f, 1e-4f);
}

TEST_F(DropTest, ADogWithoutBonesticksDropsNothing) {
  skills->SetCurrentBonesticks(0);
  center->DropBonesticks(0, {4, 0, 0});
  EXPECT_EQ(Flying(), nullptr);
}

// The two sides are remembered separately: two victim calls give one cheer, and the two executer
// calls that follow still add one of their own.
TEST_F(SkillCenterTest, TheCheerPlaysOnceForEachSide) {
  auto cheer = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
  cheer->audio = engine::AudioClip::Create("Cheer", 5);
  center->audienceCheerSound = cheer;
  center->PlayerIsVictim();
  center->PlayerIsVictim();
  EXPECT_EQ(Holding("Cheer"), 1);
  center->PlayerIsExecuter();
  center->PlayerIsExecuter();
  EXPECT_EQ(Holding("Cheer"), 2);
}

}  // namespace
