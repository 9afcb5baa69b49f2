// A whole match against three computer rivals with the local dog
// autoplayed, simulated headless: 120 s of game time in 3600 frames of
// 1/30 s, from the start of play to the count. Goal: at least 2000 times
// real time, a 120 s match in under 60 ms. The counters give the ratio to
// real time, where the frames' time goes and the heap allocations a frame
// makes once the match runs (after its first second). Goal: none.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/allocation_count.h"
#include "engine/app/log.h"
#include "game/match/demo/rivals_match.h"

namespace {

// What the bench counted a frame before the animators' events, the trigger
// states, the participants' lookup and the world's batches stopped
// allocating (main at 3801e14, the same seeds): 1.37-1.42.
constexpr double kAllocsPerFrameBefore = 1.40;

void BM_RivalsMatch(benchmark::State& state) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  RivalsMatch::Options options;
  options.autoplay = true;
  RivalsMatch::Phases phases;
  std::uint32_t seed = 1;
  // Counted from the end of the first second's frames to the last frame's end.
  constexpr int kSettled = 30;
  long allocations = 0, countedFrames = 0, mark = 0;
  options.afterFrame = [&](int frame) {
    const long now = bench::g_allocations.load();
    if (frame == kSettled) bench::StartTrace();
    if (frame > kSettled) {
      allocations += now - mark;
      ++countedFrames;
    }
    mark = now;
  };
  for (auto _ : state) {
    options.seed = seed++;
    std::string error;
    const std::optional<RivalsMatch::Result> result = RivalsMatch::Play(options, error);
    bench::StopTrace();
    if (!result) {
      state.SkipWithError(error.c_str());
      return;
    }
    phases.fixedAndPhysics += result->phases.fixedAndPhysics;
    phases.ai += result->phases.ai;
    phases.movement += result->phases.movement;
    phases.painting += result->phases.painting;
    phases.lateAndRoutines += result->phases.lateAndRoutines;
    phases.total += result->phases.total;
  }
  const double n = static_cast<double>(state.iterations());
  const double frames = phases.total / n;
  state.counters["frames_ms"] = frames * 1e3;
  state.counters["x_real_time"] = options.matchLength / frames;
  const auto share = [&](double part) { return phases.total > 0 ? part / phases.total * 100 : 0; };
  state.counters["pct_fixed_physics"] = share(phases.fixedAndPhysics);
  state.counters["pct_ai"] = share(phases.ai);
  state.counters["pct_movement"] = share(phases.movement);
  state.counters["pct_painting"] = share(phases.painting);
  state.counters["pct_late"] = share(phases.lateAndRoutines);
  state.counters["allocs_per_frame"] = countedFrames > 0 ? static_cast<double>(allocations) / countedFrames : 0;
  state.counters["allocs_per_frame_before"] = kAllocsPerFrameBefore;
  bench::PrintTrace();
}
BENCHMARK(BM_RivalsMatch)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
