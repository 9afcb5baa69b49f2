// One frame of the world loop with N idle components, standing in for the
// game's always-on services. Goal: under 2 µs per frame for 12.

#include <benchmark/benchmark.h>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace {

// Frame hooks of its own that do nothing: the world calls each of them.
class Idle : public engine::Component {
 protected:
  void Update() override {}
  void LateUpdate() override {}
  void FixedUpdate() override {}
};

// No frame hooks of its own (a marker, a collider, a label): after its
// first frame the world no longer visits it.
class Passive : public engine::Component {};

template <class T>
void BM_Frame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  auto current = world.MakeCurrent();
  for (int i = 0; i < count; ++i) engine::GameObject::Create("service")->AddComponent<T>();
  world.Step(0.02f);  // runs the Starts
  for (auto _ : state) {
    // 1/30 s frames: one or two physics steps each, as in the game.
    world.Step(1.0f / 30.0f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frame<Idle>)->Name("BM_FrameWithIdleComponents")->Arg(12)->Arg(48)->Arg(200);
BENCHMARK(BM_Frame<Passive>)->Name("BM_FrameWithComponentsWithoutFrameHooks")->Arg(200)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
