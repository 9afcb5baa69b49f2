// The arena grid on the frame's hot path: path requests of computer dogs on
// the authored arena and on a 128 x 96 arena, the worst failed search, one
// painting period of four dogs, and the per-team and per-zone counts.
// Goals: a path request on the authored arena under 10 µs, a fountain
// request no dearer than one search; a painting period under 2 µs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/arena/arena.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"
#include "game/match/testing/grid_test_support.h"
#include "grid_search_baseline.h"

namespace {

using Cost = GridGenerator::CostConversionType;

// A match under way: four dogs at their start spots and a third of the
// floor already marked by the four teams.
struct Match {
  GridGenerator* grid = nullptr;
  std::vector<PlayerGlorp*> dogs;
  Arena::ArenaData arena;
};

void MarkSome(GridGenerator& grid, engine::RandomGenerator& random, float width, float depth) {
  for (int i = 0; i < 120; ++i)
    grid.PaintGridPointsInside({random.Range(-width, width), 0, random.Range(-depth, depth)}, 1.75f, i % 4);
}

Match& Backyard() {
  static Match match = [] {
    Match m;
    std::optional<Arena::ArenaData> arena = Arena::Load("Backyard");
    if (!arena) throw std::runtime_error("the Backyard arena cannot be read");
    m.arena = *arena;
    m.grid = Arena::Build(m.arena).grid;
    for (int team = 0; team < 4; ++team)
      m.dogs.push_back(GridTesting::MakeDog(m.arena.startSpots[static_cast<std::size_t>(team)], team, 1.75f));
    engine::World::Get().Step(0);
    m.grid->playerList.assign(m.dogs.begin(), m.dogs.end());
    engine::RandomGenerator random(1);
    MarkSome(*m.grid, random, 19, 14);
    return m;
  }();
  return match;
}

// 128 x 96 cells of one unit with scattered boxes, twelve zones of 4 x 3.
Match& Large() {
  static Match match = [] {
    engine::RandomGenerator random(2);
    Match m;
    m.arena = GridTesting::BoxedArena(random);
    m.grid = Arena::Build(m.arena).grid;
    for (int team = 0; team < 4; ++team)
      m.dogs.push_back(GridTesting::MakeDog({10.0f + 100 * (team % 2), 0, -10.0f - 70 * (team / 2)}, team, 1.75f));
    engine::World::Get().Step(0);
    m.grid->playerList.assign(m.dogs.begin(), m.dogs.end());
    for (int i = 0; i < 12; ++i)
      for (int k = 0; k < 120; ++k)
        m.grid->PaintGridPointsInside({random.Range(0.0f, 127.0f), 0, -random.Range(0.0f, 95.0f)}, 1.75f, k % 4);
    return m;
  }();
  return match;
}

// Requests are handed to each grid directly (two grids live in this
// program); answers reach a listener on the bus, as the computer dogs'.
struct Listener {
  std::size_t nodes = 0;
  Zelvo::Callback<int, AStar::GridPath> callback{
      [this](const int&, const AStar::GridPath& path) { nodes += path.size(); }};
  Listener() { Zelvo::Notifications<int, AStar::GridPath>::AddListener(UsedEvents::IA_ReceivePath, callback); }
  ~Listener() { Zelvo::Notifications<int, AStar::GridPath>::RemoveListener(UsedEvents::IA_ReceivePath, callback); }
};

void ZoneRequests(benchmark::State& state, Match& m) {
  Listener listener;
  const int steps = m.grid->astar->Steps();
  const int zones = static_cast<int>(m.grid->AreasID().size());
  int i = 0;
  for (auto _ : state) {
    const int player = i % 4;
    GridGenerator::GlorpPathRequestData r{player, i % 2 ? Cost::GlorpNormal : Cost::GlorpRush,
                                          m.dogs[static_cast<std::size_t>(player)]->transform()->position(),
                                          m.grid->AreasID()[static_cast<std::size_t>((i * 7) % zones)], (player + 1) % 4};
    m.grid->GenerateNewPathArea(r);
    ++i;
  }
  benchmark::DoNotOptimize(listener.nodes);
  state.counters["nodes/answer"] = static_cast<double>(listener.nodes) / static_cast<double>(state.iterations());
  state.counters["steps"] = static_cast<double>(m.grid->astar->Steps() - steps) / static_cast<double>(state.iterations());
}

void RandomRequests(benchmark::State& state, Match& m) {
  Listener listener;
  std::size_t left = 0;
  const int steps = m.grid->astar->Steps();
  engine::Random::InitState(4);
  int i = 0;
  for (auto _ : state) {
    const int player = i++ % 4;
    m.grid->GenerateNewPath(player, m.dogs[static_cast<std::size_t>(player)]->transform()->position());
    left += m.grid->astar->openList.size();
  }
  state.counters["left"] = static_cast<double>(left) / static_cast<double>(state.iterations());
  state.counters["nodes/answer"] = static_cast<double>(listener.nodes) / static_cast<double>(state.iterations());
  state.counters["steps"] = static_cast<double>(m.grid->astar->Steps() - steps) / static_cast<double>(state.iterations());
}

void FountainRequests(benchmark::State& state, Match& m) {
  Listener listener;
  int i = 0;
  for (auto _ : state) {
    const int player = i % 4;
    const Arena::Fountain& f = m.arena.fountains[static_cast<std::size_t>(i % m.arena.fountains.size())];
    GridGenerator::FountainPathRequestData r{player, i % 2 ? Cost::LookingForWaterNormal : Cost::LookingForWaterRush,
                                             m.dogs[static_cast<std::size_t>(player)]->transform()->position(), f.position};
    m.grid->GenerateNewFontPath(r);
    ++i;
  }
  state.counters["nodes/answer"] = static_cast<double>(listener.nodes) / static_cast<double>(state.iterations());
}

void BM_ZonePath_Backyard(benchmark::State& state) { ZoneRequests(state, Backyard()); }
void BM_RandomPath_Backyard(benchmark::State& state) { RandomRequests(state, Backyard()); }
void BM_FountainPath_Backyard(benchmark::State& state) {
  Match& m = Backyard();
  FountainRequests(state, m);
}
void BM_ZonePath_128x96(benchmark::State& state) { ZoneRequests(state, Large()); }
void BM_RandomPath_128x96(benchmark::State& state) { RandomRequests(state, Large()); }
BENCHMARK(BM_ZonePath_Backyard);
BENCHMARK(BM_RandomPath_Backyard);
BENCHMARK(BM_FountainPath_Backyard);
BENCHMARK(BM_ZonePath_128x96);
BENCHMARK(BM_RandomPath_128x96);

// The searches of 64 zone requests alone, taken from the requests as above
// and run again by the grid's search and by the baseline (the search before
// its open list became a ring of buckets), alternating in batches in the
// same run. The dogs stay put, so the cells blocked around them are those
// the requests had.
struct ZoneSearch {
  AStar::GridNode* start = nullptr;
  AStar::GridNode* goal = nullptr;
  int player = 0, rival = 0;
  Cost table = Cost::GlorpNormal;
};

void BM_ZoneSearch_Backyard_AgainstBaseline(benchmark::State& state) {
  Match& m = Backyard();
  std::vector<ZoneSearch> searches;
  {
    Listener listener;
    const int zones = static_cast<int>(m.grid->AreasID().size());
    for (int i = 0; i < 64; ++i) {
      const int player = i % 4;
      ZoneSearch s{nullptr, nullptr, player, (player + 1) % 4, i % 2 ? Cost::GlorpNormal : Cost::GlorpRush};
      GridGenerator::GlorpPathRequestData r{player, s.table, m.dogs[static_cast<std::size_t>(player)]->transform()->position(),
                                            m.grid->AreasID()[static_cast<std::size_t>((i * 7) % zones)], s.rival};
      AStar::GridPath path;
      m.grid->GenerateNewPathArea(r, path);
      s.start = path.front();
      s.goal = m.grid->astar->goal;
      searches.push_back(s);
    }
  }
  AStar::AStar& search = *m.grid->astar;
  AStar::NodeHeap open(1024, false);
  std::vector<AStar::GridNode*> closed, touched, path;
  // Clears the fields either search left, as the grid does before a request.
  auto clear = [&] {
    for (auto* nodes : {&search.Touched(), static_cast<const std::vector<AStar::GridNode*>*>(&touched)})
      for (AStar::GridNode* node : *nodes) {
        node->isOpenList = node->isClosedList = false;
        node->SetParent(nullptr);
      }
    search.ForgetTouched();
    touched.clear();
  };
  auto ours = [&](const ZoneSearch& s) {
    clear();
    m.grid->SetCost(s.table);
    search.Reset(s.start, s.goal);
    search.Run(s.player, s.rival);
    search.GetPath(path);
  };
  auto baseline = [&](const ZoneSearch& s) {
    clear();
    m.grid->SetCost(s.table);
    GridBaseline::Search(*m.grid, s.start, s.goal, s.player, s.rival, open, closed, touched, path);
  };
  for (const ZoneSearch& s : searches) {
    ours(s);
    const std::vector<AStar::GridNode*> mine = path;
    baseline(s);
    if (mine != path) state.SkipWithError("the baseline found another path");
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, baselineTime{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (const ZoneSearch& s : searches) ours(s);
    const Clock::time_point t1 = Clock::now();
    for (const ZoneSearch& s : searches) baseline(s);
    oursTime += t1 - t0;
    baselineTime += Clock::now() - t1;
  }
  clear();
  const double n = static_cast<double>(state.iterations() * static_cast<std::int64_t>(searches.size()));
  const double oursUs = std::chrono::duration<double, std::micro>(oursTime).count() / n;
  const double baselineUs = std::chrono::duration<double, std::micro>(baselineTime).count() / n;
  state.counters["search_us"] = oursUs;
  state.counters["baseline_us"] = baselineUs;
  state.counters["ratio"] = oursUs / baselineUs;
}
BENCHMARK(BM_ZoneSearch_Backyard_AgainstBaseline);

// The worst case: the only target of a zone is walled in, so the search
// expands every reachable node before it fails.
void FailedSearch(benchmark::State& state, int h, int v) {
  GridTesting::Picture p = GridTesting::Open(h, v);
  p.targetable.assign(static_cast<std::size_t>(v), std::string(static_cast<std::size_t>(h), '.'));
  const auto cx = static_cast<std::size_t>(h - 3), cy = static_cast<std::size_t>(v - 3);
  p.targetable[cy][cx] = 'x';
  for (auto [dx, dy] : {std::pair{0, -1}, {-1, 0}, {1, 0}, {0, 1}})
    p.floor[cy + static_cast<std::size_t>(dy)][cx + static_cast<std::size_t>(dx)] = '#';
  GridGenerator* grid = GridTesting::MakeGrid(p);
  grid->playerList.clear();
  AStar::GridPath path;
  for (auto _ : state) {
    grid->GenerateNewPathArea({0, Cost::GlorpNormal, {0, 0, 0}, 0, 1}, path);
    if (path.found) state.SkipWithError("the walled-in target was reached");
  }
  state.counters["expanded"] = static_cast<double>(grid->astar->closedList.size());
  engine::DestroyImmediate(grid->gameObject()->transform()->root()->gameObject());
}
void BM_FailedSearch_40x30(benchmark::State& state) { FailedSearch(state, 40, 30); }
void BM_FailedSearch_128x96(benchmark::State& state) { FailedSearch(state, 128, 96); }
BENCHMARK(BM_FailedSearch_40x30);
BENCHMARK(BM_FailedSearch_128x96);

// One painting period: four dogs pee as they run (radius 1.75) or stand
// (radius 2.25).
void BM_PaintFourDogs(benchmark::State& state) {
  Match& m = Backyard();
  const float radius = static_cast<float>(state.range(0)) / 100.0f;
  for (PlayerGlorp* dog : m.dogs) {
    dog->PeeingState(true);
    dog->peeTransform->SetLocalScale({radius * 2, radius * 2, radius * 2});
  }
  int i = 0;
  for (auto _ : state) {
    for (std::size_t d = 0; d < m.dogs.size(); ++d) {
      const float t = static_cast<float>((i + static_cast<int>(d) * 37) % 200) * 0.17f;
      m.dogs[d]->transform()->SetPosition({-17 + t, 0, 12 - 0.11f * t * (1 + static_cast<float>(d))});
    }
    m.grid->PaintPeeingPlayers();
    ++i;
  }
  for (PlayerGlorp* dog : m.dogs) dog->PeeingState(false);
}
BENCHMARK(BM_PaintFourDogs)->Arg(175)->Arg(225);

void BM_Counts(benchmark::State& state) {
  Match& m = Backyard();
  int i = 0;
  for (auto _ : state) {
    const int team = i % 4, zone = i % 6;
    benchmark::DoNotOptimize(m.grid->GetGlorpMapData());
    benchmark::DoNotOptimize(m.grid->GetWinnerOwnerID());
    benchmark::DoNotOptimize(m.grid->CheckAreaPercentagePlayer(zone, team));
    benchmark::DoNotOptimize(m.grid->CheckMaxIterationsOnZone(zone, team));
    benchmark::DoNotOptimize(m.grid->GetPlayerNodesInArea(zone, team));
    ++i;
  }
}
BENCHMARK(BM_Counts);

// The nearest walkable node, asked by the glorp tank of every moving dog each frame.
void BM_ClosestGridPoint(benchmark::State& state) {
  Match& m = state.range(0) == 0 ? Backyard() : Large();
  engine::RandomGenerator random(3);
  std::vector<engine::Vector3> points;
  const float w = state.range(0) == 0 ? 19.0f : 127.0f, d = state.range(0) == 0 ? 14.0f : 95.0f;
  for (int i = 0; i < 256; ++i)
    points.push_back(state.range(0) == 0 ? engine::Vector3{random.Range(-w, w), 0, random.Range(-d, d)}
                                         : engine::Vector3{random.Range(0.0f, w), 0, -random.Range(0.0f, d)});
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.grid->GetClosestGridPoint(points[i++ & 255]));
}
BENCHMARK(BM_ClosestGridPoint)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
