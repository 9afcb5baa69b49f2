// Match dogs in the authored arena: one frame (World::Step of 1/30 s) of
// four dogs driven here, each moving, peeing and running its collision
// step against the walls, the fountains and the other dogs; goal under
// 5 us. In the same run, the same frame with the dogs switched off, so the
// difference is what the dogs cost; x_no_dogs is the ratio of the two.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "bench/allocation_count.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/input/player_input.h"
#include "game/match/match_scene.h"

namespace {

constexpr float kFrame = 1.0f / 30;

// Steers in a slow circle, each dog from its own angle.
class CircleInput : public PlayerInput {
 public:
  float phase = 0;

 protected:
  void Update() override {
    phase += engine::Time::DeltaTime() * 0.7f;
    _movementDirection = {std::sin(phase), 0, std::cos(phase)};
  }
};

struct Arena {
  std::optional<MatchScene::Scene> scene;
  std::vector<MatchDog::Parts> dogs;
  std::vector<engine::GameObject*> models;

  Arena() {
    Zelvo::Demo::EnsureRoot();
    MatchScene::Options build = MatchScene::Stage();
    build.skills = false;
    build.dogs = 4;
    build.dog = [](int i, const MatchScene::Scene&) {
      const engine::Vector3 spots[] = {{-12, 0, 8}, {10, 0, 8}, {-10, 0, -9}, {6, 0, -6}};
      MatchScene::Dog dog;
      dog.breed = i;
      MatchDog::Options& o = dog.options;
      o.name = "Dog " + std::to_string(i);
      o.playerNumber = i;
      o.isAI = true;  // pees when told, not only while steered
      o.control = MatchDog::Control::None;
      o.position = spots[i];
      o.yawDegrees = 90.0f * static_cast<float>(i);
      o.level = 6;
      dog.setUp = [i](const MatchDog::Parts& d) {
        d.object->AddComponent<CircleInput>()->phase = 1.6f * static_cast<float>(i);
      };
      return dog;
    };
    scene = MatchScene::Build(build);
    if (!scene) return;
    dogs = scene->dogs;
    for (const MatchDog::Parts& d : dogs) {
      const engine::Transform* t = d.object->transform();
      models.push_back(t->GetChild(t->childCount() - 1)->gameObject());
    }
    engine::World::Get().Step(0);
    Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
    for (const MatchDog::Parts& d : dogs) d.glorp->IASetPeeState(true);
    for (int i = 0; i < 60; ++i) Frame();  // everyone under way, caches warm
  }
  void Frame() {
    for (const MatchDog::Parts& d : dogs) d.glorp->peeAmount = d.glorp->PeeMax();
    engine::World::Get().Step(kFrame);
  }
  void SetDogs(bool on, bool animated) {
    for (const MatchDog::Parts& d : dogs) d.object->SetActive(on);
    for (engine::GameObject* m : models) m->SetActive(animated);
  }
};

Arena& TheArena() {
  static Arena* arena = new Arena();
  return *arena;
}

void Run(benchmark::State& state, bool dogs, bool animated) {
  Arena& arena = TheArena();
  if (!arena.scene) {
    state.SkipWithError("the arena or the dog catalogue cannot be read");
    return;
  }
  arena.SetDogs(dogs, animated);
  for (int i = 0; i < 30; ++i) arena.Frame();
  const auto start = std::chrono::steady_clock::now();
  {
    bench::AllocationCounter count(state);
    for (auto _ : state) arena.Frame();
  }
  // The frame against the frame without the dogs, timed the same way in the
  // same run (that case runs first): what the dogs add, free of the machine's pace.
  static double noDogsNs = 0;
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  if (!dogs) noDogsNs = ns;
  if (dogs && noDogsNs > 0) state.counters["x_no_dogs"] = ns / noDogsNs;
  int peeing = 0;
  for (const MatchDog::Parts& d : arena.dogs) peeing += d.glorp->IsPeeing() ? 1 : 0;
  state.counters["dogs_peeing"] = peeing;
}

// The frame without the dogs: the arena's grid, the physics step, the rest.
void BM_ArenaFrame_NoDogs(benchmark::State& state) { Run(state, false, false); }
// Movement, tank and collisions of four dogs, their models switched off.
void BM_ArenaFrame_FourDogs(benchmark::State& state) { Run(state, true, false); }
// The same with the breeds' models, whose animators pose every bone.
void BM_ArenaFrame_FourAnimatedDogs(benchmark::State& state) { Run(state, true, true); }

BENCHMARK(BM_ArenaFrame_NoDogs);
BENCHMARK(BM_ArenaFrame_FourDogs);
BENCHMARK(BM_ArenaFrame_FourAnimatedDogs);

}  // namespace

BENCHMARK_MAIN();
