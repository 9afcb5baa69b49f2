// One frame of the world loop with N idle components, standing in for the
// game's always-on services. Goal: under 2 µs per frame for 12.

#include <benchmark/benchmark.h>

#include "engine/game_object.h"
#include "engine/world.h"

namespace {

class Idle : public engine::Component {
 protected:
  void Update() override {}
  void LateUpdate() override {}
  void FixedUpdate() override {}
};

void BM_FrameWithIdleComponents(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World& world = engine::World::Get();
  for (int i = 0; i < count; ++i) engine::GameObject::Create("service")->AddComponent<Idle>();
  world.Step(0.02f);  // runs the Starts
  for (auto _ : state) {
    // 1/30 s frames: one or two physics steps each, as in the game.
    world.Step(1.0f / 30.0f);
  }
  state.SetItemsProcessed(state.iterations());
  for (engine::GameObject* go : world.AllObjects()) engine::DestroyImmediate(go);
}
BENCHMARK(BM_FrameWithIdleComponents)->Arg(12)->Arg(48)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
