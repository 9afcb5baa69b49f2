// Raising an event on the bus: goal under 20 ns with one listener and no
// heap allocation per raise.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "framework/core/notifications.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Sink {
  long total = 0;
  void None() { ++total; }
  void One(int a) { total += a; }
  void Two(int a, float b) { total += a + static_cast<long>(b); }
  void Three(int a, const engine::Vector3& v, bool c) { total += a + static_cast<long>(v.x) + c; }
};

// Subscribes for one benchmark run and unsubscribes after it: Google
// Benchmark calls each function several times.
template <class... Args>
struct Subscription {
  std::string_view name;
  std::vector<Zelvo::Callback<Args...>> handlers;
  ~Subscription() {
    for (const auto& h : handlers) Zelvo::Notifications<Args...>::RemoveListener(name, h);
  }
  void Add(const Zelvo::Callback<Args...>& h) {
    handlers.push_back(h);
    Zelvo::Notifications<Args...>::AddListener(name, h);
  }
};

template <class Raise>
void RunRaise(benchmark::State& state, Raise raise) {
  long before = g_allocations.load();
  for (auto _ : state) raise();
  state.counters["allocs_per_raise"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_RaiseNoPayload(benchmark::State& state) {
  Sink sinks[10];
  Subscription<> sub{"BenchNone", {}};
  for (int i = 0; i < state.range(0); ++i) sub.Add(Zelvo::Callback<>::Bind<&Sink::None>(&sinks[i]));
  RunRaise(state, [] { Zelvo::Notifications<>::Invoke("BenchNone"); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseOne(benchmark::State& state) {
  Sink sinks[10];
  Subscription<int> sub{"BenchOne", {}};
  for (int i = 0; i < state.range(0); ++i) sub.Add(Zelvo::Callback<int>::Bind<&Sink::One>(&sinks[i]));
  RunRaise(state, [] { Zelvo::Notifications<int>::Invoke("BenchOne", 3); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseTwo(benchmark::State& state) {
  Sink sinks[10];
  Subscription<int, float> sub{"UpdatePlayerFillBar", {}};
  for (int i = 0; i < state.range(0); ++i) sub.Add(Zelvo::Callback<int, float>::Bind<&Sink::Two>(&sinks[i]));
  RunRaise(state, [] { Zelvo::Notifications<int, float>::Invoke("UpdatePlayerFillBar", 1, 0.5f); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseThree(benchmark::State& state) {
  Sink sinks[10];
  Subscription<int, engine::Vector3, bool> sub{"BenchThree", {}};
  for (int i = 0; i < state.range(0); ++i)
    sub.Add(Zelvo::Callback<int, engine::Vector3, bool>::Bind<&Sink::Three>(&sinks[i]));
  engine::Vector3 v{1, 2, 3};
  RunRaise(state, [&] { Zelvo::Notifications<int, engine::Vector3, bool>::Invoke("BenchThree", 1, v, true); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseNobodyListens(benchmark::State& state) {
  RunRaise(state, [] { Zelvo::Notifications<int>::Invoke("OnNetTransformUpdated", 1); });
}

}  // namespace

BENCHMARK(BM_RaiseNoPayload)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseOne)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseTwo)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseThree)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseNobodyListens);

BENCHMARK_MAIN();
