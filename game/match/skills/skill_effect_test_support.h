#pragma once
// A match of dogs around one skill center, noting the in-match messages the
// effects raise. The effects under test are added to `center` in SetUp.

#include <utility>
#include <vector>

#include "engine/objects/game_object.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/match_dog_test_support.h"
#include "game/match/dog/player_movement.h"
#include "game/match/match_events.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_message.h"

namespace SkillEffectTesting {

struct EffectTest : MatchDogTesting::MatchDogTest {
  engine::GameObject* center = nullptr;
  std::vector<MatchDog::Parts> dogs;
  std::vector<SkillMessageData> messages;
  engine::Connection listener;

  void SetUp() override {
    MatchDogTest::SetUp();
    center = engine::GameObject::Create("SkillCenter");
    center->AddComponent<SkillCenter>();
    listener = Zelvo::Notifications<SkillMessageData>::Connect(
        UsedEvents::SendIngameSkillMessage, Zelvo::Callback<SkillMessageData>::Bind<&EffectTest::Note>(this));
  }
  void TearDown() override {
    listener = {};
    MatchDogTest::TearDown();
  }
  void Note(SkillMessageData m) { messages.push_back(std::move(m)); }
  // One dog per position, player numbers in order, then the match starts.
  // With models, the dogs have animators, particles and sounds.
  void Dogs(const std::vector<engine::Vector3>& at, bool models = false) {
    for (std::size_t i = 0; i < at.size(); ++i)
      dogs.push_back(Dog(Breed(), at[i], 0, static_cast<int>(i), models));
    StartMatch();
  }
  PlayerMovement* Movement(int i) { return dogs[static_cast<std::size_t>(i)].movement; }
  PlayerSkills* Skills(int i) { return dogs[static_cast<std::size_t>(i)].object->GetComponent<PlayerSkills>(); }
};

}  // namespace SkillEffectTesting
