// A frame of the world with four animated dogs (the match models, moving in
// circles, each with a looping effect on it) against the same frame without
// them, measured in one run. Goal: the dogs take a small part of a 30 fps
// frame (under 1 %, 333 µs).

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_stage.h"
#include "game/foundation/main_game.h"
#include "game/foundation/service_fields.h"

namespace {

constexpr float kFrame = 1.0f / 30;

// Once a process, for the whole process.
void SetUpServices() {
  Zelvo::Demo::EnsureRoot();
  static Comp::ServiceFields services;
  if (!Zelvo::Game::GetManager<Zelvo::Sound::SoundManager>())
    services.Set(Comp::MainGame::soundManager, Zelvo::Game::AddManager<Zelvo::Sound::SoundManager>({std::any(32)}));
}

void BM_FrameWithoutDogs(benchmark::State& state) {
  SetUpServices();
  engine::World& world = engine::World::Get();
  for (int i = 0; i < 10; ++i) world.Step(kFrame);
  for (auto _ : state) world.Step(kFrame);
}
BENCHMARK(BM_FrameWithoutDogs);

void BM_FrameWithFourDogs(benchmark::State& state) {
  SetUpServices();
  engine::World& world = engine::World::Get();
  const char* breeds[] = {"Labrador", "SanBernardo", "ShibaInu", "Yorkshire"};
  std::vector<StagePlayer*> players;
  for (int i = 0; i < 4; ++i) {
    auto* player = engine::GameObject::Create("player")->AddComponent<StagePlayer>();
    player->isPlayer = i == 0;
    engine::GameObject* model = DogModel::Create(std::string("Dogs/Models/") + breeds[i], player->transform());
    if (!model) {
      state.SkipWithError("a dog model did not build");
      return;
    }
    auto* particles = model->GetComponent<DogParticles>();
    if (auto* lab = dynamic_cast<LabradorParticles*>(particles))
      lab->SkillUniqueIdle();
    else
      particles->SkillTurboChargeCharmedStart();
    players.push_back(player);
  }
  double t = 0;
  for (int i = 0; i < 60; ++i) world.Step(kFrame);  // effects fill up
  for (auto _ : state) {
    t += kFrame;
    for (std::size_t i = 0; i < players.size(); ++i) {
      const float a = static_cast<float>(t) + static_cast<float>(i);
      players[i]->transform()->SetPosition({6.0f * static_cast<float>(i) + 2 * std::sin(a), 0, 2 * std::cos(a)});
    }
    world.Step(kFrame);
  }
  for (StagePlayer* p : players) engine::DestroyImmediate(p->gameObject());
}
BENCHMARK(BM_FrameWithFourDogs);

}  // namespace

BENCHMARK_MAIN();
