#pragma once
// Test support for the dog components: the frame fixture with a sound
// service behind MainGame::soundManager, dog models built from the shipped
// assets, and read-back of what the sound service plays.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/random.h"
#include "framework/services/sound/sound_manager.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/dog_stage.h"
#include "game/foundation/main_game.h"
#include "game/foundation/service_fields.h"

namespace DogTesting {

struct DogTest : Zelvo::Testing::FrameTest {
  Zelvo::Sound::SoundManager* sound = nullptr;
  Comp::ServiceFields services;  // what the test puts in MainGame's fields, until its end

  void SetUp() override {
    FrameTest::SetUp();
    engine::Random::InitState(1234);
    sound = Zelvo::Game::AddManager<Zelvo::Sound::SoundManager>({std::any(32)});
    services.Set(Comp::MainGame::soundManager, sound);
  }
  void TearDown() override {
    services.Restore();
    FrameTest::TearDown();
  }

  // A model of the shipped assets, optionally under a stage player.
  engine::GameObject* Dog(std::string_view asset, StagePlayer** player = nullptr) {
    engine::Transform* parent = nullptr;
    if (player) {
      *player = engine::GameObject::Create("Player")->AddComponent<StagePlayer>();
      parent = (*player)->transform();
    }
    return DogModel::Create(asset, parent);
  }

  // Effect channels holding the clip (playing, paused or fading).
  int Holding(std::string_view clip) const {
    int n = 0;
    for (const auto& c : sound->EffectChannels())
      if (const engine::AudioSource* s = c.second().Get(); s && s->clip && s->clip->name() == clip) ++n;
    return n;
  }
  // The clips the channels started while `action` ran.
  template <class F>
  std::vector<std::string> Started(F&& action) {
    std::vector<int> before;
    for (const auto& c : sound->EffectChannels()) before.push_back(c.second() ? c.second()->playCount() : 0);
    action();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sound->EffectChannels().size(); ++i) {
      const engine::AudioSource* s = sound->EffectChannels()[i].second().Get();
      if (s && s->playCount() > before[i] && s->clip) out.push_back(s->clip->name());
    }
    return out;
  }
  const engine::AudioSource* Channel(std::string_view clip) const {
    for (const auto& c : sound->EffectChannels())
      if (const engine::AudioSource* s = c.second().Get(); s && s->clip && s->clip->name() == clip) return s;
    return nullptr;
  }
};

}  // namespace DogTesting
