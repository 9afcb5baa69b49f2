// Unloading a scene of N objects: the frame that carries out the load
// destroys every object of the old scene. Goal: linear in N (time per
// object flat from 2k to 16k objects).

#include <benchmark/benchmark.h>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace {

class Idle : public engine::Component {
 protected:
  void Update() override {}
  void OnDestroy() override {}
};

// Roots of eight objects each: a root and seven children.
void BuildScene(int objects) {
  for (int i = 0; i < objects; i += 8) {
    engine::GameObject* root = engine::GameObject::Create("root");
    root->AddComponent<Idle>();
    for (int j = 1; j < 8 && i + j < objects; ++j) {
      engine::GameObject* child = engine::GameObject::Create("child");
      child->transform()->SetParent(root->transform());
      child->AddComponent<Idle>();
    }
  }
}

void BM_SceneUnload(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  engine::World world;
  auto current = world.MakeCurrent();
  world.AddSceneToBuild("Empty", nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    BuildScene(objects);
    world.Step(0.02f);  // starts them
    world.LoadScene("Empty");
    state.ResumeTiming();
    world.Step(0.02f);
  }
  state.SetComplexityN(objects);
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_SceneUnload)->RangeMultiplier(2)->Range(2048, 16384)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
