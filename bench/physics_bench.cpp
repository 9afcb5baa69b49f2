// Physics queries through the collider index, and the physics step.
//
// - four dogs (a body and three spheres each) moving among fountain
//   triggers and walls: a whole frame, the physics step alone with its
//   trigger stays, and the queries of their collision steps: goal fast with
//   tens of colliders and no allocation per step;
// - a ground ray (down, length 5, one layer), a long ray across the whole
//   field that hits nothing, and a sphere overlap into a 20-slot buffer,
//   among a field of 10k and 40k markers (one per cell, as the arena grid
//   has): goal microseconds and no allocation;
// - the scan every query used to make (every component, dynamic_cast, each
//   collider tested), in the same run, as the baseline.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/allocation_count.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_scene.h"
#include "engine/objects/world.h"

namespace {

using engine::Vector3;

constexpr int kMarkerLayer = 10;
constexpr int kDogLayer = 9;
constexpr int kMarkerMask = 1 << kMarkerLayer;

using bench::AllocationCounter;

// A square field of markers, one per unit cell, grown on demand (the 10k
// runs come before the 40k runs).
int g_side = 0;
void EnsureField(int side) {
  for (int x = 0; x < side; ++x) {
    for (int z = 0; z < side; ++z) {
      if (x < g_side && z < g_side) continue;
      auto* go = engine::GameObject::Create("marker");
      go->SetLayer(kMarkerLayer);
      go->transform()->SetPosition({float(x), 0, float(z)});
      go->AddComponent<engine::BoxCollider>()->SetSize({0.9f, 0.1f, 0.9f});
    }
  }
  if (side > g_side) g_side = side;
}

// Spots spread over the field, one per call.
Vector3 NextSpot(unsigned& i, int side, float y) {
  const unsigned n = i++;
  return {float(n * 37u % unsigned(side)) + 0.3f, y, float(n * 91u % unsigned(side)) + 0.2f};
}

void BM_GroundRay(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  EnsureField(side);
  long hits = 0;
  unsigned i = 0;
  engine::Physics::Raycast({{0.3f, 2, 0.2f}, {0, -1, 0}}, 5, kMarkerMask);  // settles the index
  AllocationCounter count(state);
  for (auto _ : state) {
    auto hit = engine::Physics::Raycast({NextSpot(i, side, 2), {0, -1, 0}}, 5, kMarkerMask);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}

// Across the field just above the markers: every cell on the way is read.
void BM_LongRayThatMisses(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  EnsureField(side);
  unsigned i = 0;
  AllocationCounter count(state);
  for (auto _ : state) {
    const float z = float(i++ % unsigned(side)) + 0.5f;
    auto hit = engine::Physics::Raycast({{-5, 0.2f, z}, {1, 0, 0}}, engine::Physics::kInfinity,
                                        engine::LayerMask::kEverything);
    benchmark::DoNotOptimize(hit);
  }
}

void BM_OverlapSphere(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  EnsureField(side);
  engine::Collider* slots[20] = {};
  unsigned i = 0;
  long found = 0;
  engine::Physics::OverlapSphereNonAlloc({0.3f, 0.5f, 0.2f}, 1.0f, slots, kMarkerMask);
  AllocationCounter count(state);
  for (auto _ : state) {
    found += engine::Physics::OverlapSphereNonAlloc(NextSpot(i, side, 0.5f), 1.0f, slots, kMarkerMask);
    benchmark::DoNotOptimize(slots);
  }
  state.counters["found_per_query"] = double(found) / double(state.iterations());
}

// What every ray cast cost before the index: all components, each tested.
void BM_GroundRayByScanningEveryCollider(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  EnsureField(side);
  unsigned i = 0;
  for (auto _ : state) {
    const engine::Ray ray{NextSpot(i, side, 2), {0, -1, 0}};
    std::optional<engine::RaycastHit> best;
    for (engine::Collider* c : engine::World::Get().FindObjectsOfType<engine::Collider>()) {
      if (!engine::LayerMask::Contains(kMarkerMask, c->gameObject()->layer())) continue;
      if (auto h = c->Raycast(ray, 5); h && (!best || h->distance < best->distance)) best = h;
    }
    benchmark::DoNotOptimize(best);
  }
}

// Four dogs (a body and three spheres each) circling through an arena with
// four fountain triggers, twenty walls and a grass floor.
struct Arena {
  struct Drinker : engine::Component {
    int stays = 0;
    void OnTriggerStay(engine::Collider*) override { ++stays; }
  };
  static constexpr Vector3 kCentre{-1000, 0, 0};
  std::vector<engine::GameObject*> objects;
  std::vector<engine::GameObject*> dogs;
  std::vector<Drinker*> drinkers;
  int frame = 0;

  Arena() {
    for (int d = 0; d < 4; ++d) {
      auto* dog = Add("dog", "Player");
      dog->SetLayer(kDogLayer);
      dog->AddComponent<engine::Rigidbody>()->SetMass(10.0f + float(d));
      for (int s = 0; s < 3; ++s) {
        auto* sphere = dog->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(0.5f);
        sphere->SetCenter({0, 0.5f, 0.6f - 0.6f * float(s)});
      }
      drinkers.push_back(dog->AddComponent<Drinker>());
      dogs.push_back(dog);
    }
    for (int f = 0; f < 4; ++f) {
      auto* font = Add("fountain", "Font");
      font->transform()->SetPosition(kCentre + Vector3{f % 2 ? 6.0f : -6.0f, 0, f / 2 ? 6.0f : -6.0f});
      auto* trigger = font->AddComponent<engine::SphereCollider>();
      trigger->SetRadius(2.5f);
      trigger->SetIsTrigger(true);
    }
    for (int w = 0; w < 20; ++w) {
      auto* wall = Add("wall", "Obstacle");
      const float a = float(w) * 0.314159f;
      wall->transform()->SetPosition(kCentre + Vector3{12 * std::cos(a), 0.5f, 12 * std::sin(a)});
      wall->AddComponent<engine::BoxCollider>()->SetSize({4, 1, 0.5f});
    }
    auto* grass = Add("grass", "Untagged");
    grass->SetLayer(kMarkerLayer);
    grass->transform()->SetPosition(kCentre + Vector3{0, -0.05f, 0});
    grass->AddComponent<engine::BoxCollider>()->SetSize({30, 0.1f, 30});
    engine::World::Get().Step(0.02f);
  }
  ~Arena() {
    for (engine::GameObject* go : objects) engine::DestroyImmediate(go);
    engine::World::Get().Step(0.02f);
  }
  engine::GameObject* Add(const char* name, const char* tag) {
    auto* go = engine::GameObject::Create(name);
    go->SetTag(tag);
    objects.push_back(go);
    return go;
  }
  void MoveDogs() {
    const float t = float(frame++) * 0.02f;
    for (int d = 0; d < 4; ++d) {
      const float a = t + float(d) * 1.57f;
      dogs[std::size_t(d)]->transform()->SetPosition(kCentre + Vector3{8.5f * std::cos(a), 0, 8.5f * std::sin(a)});
    }
  }
  void Report(benchmark::State& state) const {
    int stays = 0;
    for (const Drinker* d : drinkers) stays += d->stays;
    state.counters["dog_trigger_stays_per_op"] = double(stays) / double(state.iterations());
  }
};

// A whole frame of the world with one physics step.
void BM_ArenaFrameWithFourDogs(benchmark::State& state) {
  Arena arena;
  arena.MoveDogs();
  engine::World::Get().Step(0.02f);
  AllocationCounter count(state);
  for (auto _ : state) {
    arena.MoveDogs();
    engine::World::Get().Step(0.02f);
  }
  arena.Report(state);
}

// The physics step alone: refresh the moved dogs, find contacts, deliver.
void BM_ArenaPhysicsStep(benchmark::State& state) {
  Arena arena;
  arena.MoveDogs();
  engine::PhysicsScene::Get().Step();
  AllocationCounter count(state);
  for (auto _ : state) {
    arena.MoveDogs();
    engine::PhysicsScene::Get().Step();
  }
  arena.Report(state);
}

// The queries of four dogs' collision steps: per dog a ground ray and four
// sphere overlaps (the main sphere, then each own sphere) into 20 slots.
void BM_ArenaCollisionQueriesOfFourDogs(benchmark::State& state) {
  Arena arena;
  engine::Collider* slots[20] = {};
  long found = 0;
  arena.MoveDogs();
  AllocationCounter count(state);
  for (auto _ : state) {
    arena.MoveDogs();
    for (engine::GameObject* dog : arena.dogs) {
      const Vector3 p = dog->transform()->position();
      auto ground = engine::Physics::Raycast({p + Vector3{0, 2, 0}, {0, -1, 0}}, 5, kMarkerMask);
      benchmark::DoNotOptimize(ground);
      found += engine::Physics::OverlapSphereNonAlloc(p + Vector3{0, 0.5f, 0.6f}, 0.5f, slots);
      for (int s = 0; s < 3; ++s)
        found += engine::Physics::OverlapSphereNonAlloc(p + Vector3{0, 0.5f, 0.6f - 0.6f * float(s)}, 0.5f, slots);
    }
  }
  state.counters["found_per_op"] = double(found) / double(state.iterations());
}

// The dynamics step: sixteen thrown balls bouncing in a walled yard, the
// step moving them, pushing them out of the floor and walls and finding
// their collision enters (no allocation per step once warmed up).
void BM_SimulatedBallsBouncing(benchmark::State& state) {
  auto solid = [](Vector3 center, Vector3 size) {
    engine::GameObject* go = engine::GameObject::Create("solid");
    go->transform()->SetPosition(center);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
  };
  solid({0, -0.5f, 0}, {20, 1, 20});
  for (float side : {-10.0f, 10.0f}) {
    solid({side, 1, 0}, {1, 4, 20});
    solid({0, 1, side}, {20, 4, 1});
  }
  std::vector<engine::Rigidbody*> balls;
  for (int i = 0; i < 16; ++i) {
    engine::GameObject* ball = engine::GameObject::Create("ball");
    ball->transform()->SetPosition({float(i % 4) * 2 - 3, 1, float(i / 4) * 2 - 3});
    ball->AddComponent<engine::SphereCollider>()->SetRadius(0.15f);
    auto* body = ball->AddComponent<engine::Rigidbody>();
    body->SetSimulated(true);
    balls.push_back(body);
  }
  auto rethrow = [&] {
    for (std::size_t i = 0; i < balls.size(); ++i)
      if (balls[i]->velocity.SqrMagnitude() < 0.01f) balls[i]->AddForce({float(i % 5) * 40 - 80, 250, 300 - float(i % 3) * 200});
  };
  for (int i = 0; i < 50; ++i) {
    rethrow();
    engine::PhysicsScene::Get().Step();
  }
  AllocationCounter count(state);
  for (auto _ : state) {
    rethrow();
    engine::PhysicsScene::Get().Step();
  }
}

BENCHMARK(BM_ArenaFrameWithFourDogs);
BENCHMARK(BM_SimulatedBallsBouncing);
BENCHMARK(BM_ArenaPhysicsStep);
BENCHMARK(BM_ArenaCollisionQueriesOfFourDogs);
// The 10k field first, then the 40k field built on it.
BENCHMARK(BM_GroundRay)->Arg(100);
BENCHMARK(BM_LongRayThatMisses)->Arg(100);
BENCHMARK(BM_OverlapSphere)->Arg(100);
BENCHMARK(BM_GroundRayByScanningEveryCollider)->Arg(100);
BENCHMARK(BM_GroundRay)->Arg(200);
BENCHMARK(BM_LongRayThatMisses)->Arg(200);
BENCHMARK(BM_OverlapSphere)->Arg(200);
BENCHMARK(BM_GroundRayByScanningEveryCollider)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
