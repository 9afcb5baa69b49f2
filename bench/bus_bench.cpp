// Raising an event on the bus, against a direct std::function call in the
// same run: goal within 3x of the direct call with one listener, and no heap
// allocation per raise. Events declared with their payload are the game's
// usual form; raises by text show what hashing and looking up the name add.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "bench/allocation_count.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"

namespace {

using Zelvo::BusEvent;

// Each handler adds to total, so its call has a result that the benchmarks hand to DoNotOptimize.
// The float and the vector's x are cut to whole numbers: Two(1, 0.5f) adds 1 + 0 = 1, and Three(1,
// {1, 2, 3}, true) adds 1 + 1 + 1 = 3.
struct Sink {
  long total = 0;
  void None() { ++total; }
  void One(int a) { total += a; }
  void Two(int a, float b) { total += a + static_cast<long>(b); }
  void Three(int a, const engine::Vector3& v, bool c) { total += a + static_cast<long>(v.x) + c; }
};

// Subscribes for one benchmark run and unsubscribes after it: Google
// Benchmark calls each function several times.
template <class Name, class... Args>
struct Subscription {
  std::vector<Zelvo::Callback<Args...>> handlers;
  // A listener left behind would still point at the sinks of a run that has returned, and the next
  // run would raise to more listeners than its argument says. The callbacks are kept in handlers
  // because removal has to name the same ones.
  ~Subscription() {
    for (const auto& h : handlers) Zelvo::Notifications<Args...>::RemoveListener(Name{}, h);
  }
  void Add(const Zelvo::Callback<Args...>& h) {
    handlers.push_back(h);
    Zelvo::Notifications<Args...>::AddListener(Name{}, h);
  }
};

// Subscriptions are made before this is called, so their allocations stay out of the count. The
// counter outlives the loop and divides in its destructor, once the iteration count is final.
template <class Raise>
void RunRaise(benchmark::State& state, Raise raise) {
  bench::AllocationCounter count(state, "allocs_per_raise");
  for (auto _ : state) raise();
}

// The baseline: the same work as one listener, through a std::function.
void BM_DirectCall(benchmark::State& state) {
  Sink sink;
  std::function<void(int)> call = [&sink](int a) { sink.One(a); };
  // Makes the compiler treat the function's target as unknown; otherwise it could inline the
  // lambda and the baseline would no longer be a call through std::function.
  benchmark::DoNotOptimize(call);
  RunRaise(state, [&] { call(3); });
  benchmark::DoNotOptimize(sink.total);
}

void BM_RaiseNoPayload(benchmark::State& state) {
  using Name = BusEvent<"BenchNone">;
  // Ten sinks bound the benchmark's argument: range(0) above 10 would bind past the array. They
  // are declared before the subscription so that they are destroyed after it, when no listener
  // points at them any more.
  Sink sinks[10];
  Subscription<Name> sub;
  for (int i = 0; i < state.range(0); ++i) sub.Add(Zelvo::Callback<>::Bind<&Sink::None>(&sinks[i]));
  RunRaise(state, [] { Zelvo::Notifications<>::Invoke(Name{}); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseOne(benchmark::State& state) {
  using Name = BusEvent<"BenchOne", int>;
  Sink sinks[10];
  Subscription<Name, int> sub;
  for (int i = 0; i < state.range(0); ++i) sub.Add(Zelvo::Callback<int>::Bind<&Sink::One>(&sinks[i]));
  RunRaise(state, [] { Zelvo::Notifications<int>::Invoke(Name{}, 3); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseOneByText(benchmark::State& state) {
  using Name = BusEvent<"BenchOneText", int>;
  Sink sinks[10];
  Subscription<Name, int> sub;
  for (int i = 0; i < state.range(0); ++i) sub.Add(Zelvo::Callback<int>::Bind<&Sink::One>(&sinks[i]));
  std::string_view text = Name::text;
  // Hides the text from the compiler, so hashing it cannot be worked out ahead of the loop.
  benchmark::DoNotOptimize(text);
  RunRaise(state, [&] { Zelvo::Notifications<int>::Invoke(text, 3); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseTwo(benchmark::State& state) {
  using Name = decltype(UsedEvents::UpdatePlayerFillBar);
  Sink sinks[10];
  Subscription<Name, int, float> sub;
  for (int i = 0; i < state.range(0); ++i) sub.Add(Zelvo::Callback<int, float>::Bind<&Sink::Two>(&sinks[i]));
  RunRaise(state, [] { Zelvo::Notifications<int, float>::Invoke(Name{}, 1, 0.5f); });
  benchmark::DoNotOptimize(sinks[0].total);
}

void BM_RaiseThree(benchmark::State& state) {
  using Name = BusEvent<"BenchThree", int, engine::Vector3, bool>;
  Sink sinks[10];
  Subscription<Name, int, engine::Vector3, bool> sub;
  for (int i = 0; i < state.range(0); ++i)
    sub.Add(Zelvo::Callback<int, engine::Vector3, bool>::Bind<&Sink::Three>(&sinks[i]));
  // Built once outside the loop, so the timing covers passing the vector and not making it.
  engine::Vector3 v{1, 2, 3};
  RunRaise(state, [&] { Zelvo::Notifications<int, engine::Vector3, bool>::Invoke(Name{}, 1, v, true); });
  benchmark::DoNotOptimize(sinks[0].total);
}

// Has no subscription, and no other benchmark here uses this event, so it times a raise that finds
// no listener.
void BM_RaiseNobodyListens(benchmark::State& state) {
  RunRaise(state, [] { Zelvo::Notifications<int>::Invoke(BusEvent<"BenchNobody", int>{}, 1); });
}

void BM_RaiseNobodyListensByText(benchmark::State& state) {
  std::string_view text = "OnNetTransformUpdated";
  benchmark::DoNotOptimize(text);
  RunRaise(state, [&] { Zelvo::Notifications<int>::Invoke(text, 1); });
}

}  // namespace

BENCHMARK(BM_DirectCall);
// The argument is the number of listeners, read as range(0).
BENCHMARK(BM_RaiseOne)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseOneByText)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseNoPayload)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseTwo)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseThree)->Arg(1)->Arg(10);
BENCHMARK(BM_RaiseNobodyListens);
BENCHMARK(BM_RaiseNobodyListensByText);

BENCHMARK_MAIN();
