// The main command's whole match, headless, as `glorp` plays it: the
// embedded backend and relay, sign-in, matchmaking filled with three
// computer rivals and the local dog autoplayed. One match per iteration,
// each in a fresh world and data folder; the time counted runs from the
// first clock packet to the relay's results. Goal: at least 2000 times real
// time. The whole run (sign-in to booking) is given beside it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "game/foundation/used_events.h"
#include "game/match/glorp_counter.h"
#include "game/online/online_events.h"
#include "game/tools/match_run.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_MatchRun(benchmark::State& state) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("glorp-match-run-bench-" + std::to_string(::getpid()));
  std::uint32_t seed = 1;
  double measured = 0, game = 0, whole = 0;
  for (auto _ : state) {
    engine::World world;
    auto current = world.MakeCurrent();
    std::string error;
    const std::optional<std::filesystem::path> folder = MatchRun::FreshFolder(base, error);
    if (!folder) {
      state.SkipWithError(error.c_str());
      break;
    }
    engine::Application::SetDataPath(*folder);
    Zelvo::Demo::EnsureRoot();

    std::optional<Clock::time_point> firstClock, results;
    double firstGameTime = 0, resultsGameTime = 0;
    Zelvo::Subscriptions on;
    on.On<int, std::int64_t>(UsedEvents::OnNetClockSync, [&](const int&, const std::int64_t&) {
      if (firstClock) return;
      firstClock = Clock::now();
      firstGameTime = engine::Time::GameTime();
    });
    on.On<int, GlorpCounter::GlorpMapData>(UsedEvents::OnNetGlobalResults,
                                           [&](const int&, const GlorpCounter::GlorpMapData&) {
                                             if (results) return;
                                             results = Clock::now();
                                             resultsGameTime = engine::Time::GameTime();
                                           });
    MatchRun::Options options;
    options.seed = seed++;
    options.autoplay = true;
    std::ostringstream out;
    const Clock::time_point start = Clock::now();
    const int code = MatchRun::Run(options, out);
    const Clock::time_point end = Clock::now();
    if (code != 0 || !firstClock || !results) {
      state.SkipWithError("the match did not reach its results");
      break;
    }
    const double seconds = std::chrono::duration<double>(*results - *firstClock).count();
    state.SetIterationTime(seconds);
    measured += seconds;
    game += resultsGameTime - firstGameTime;
    whole += std::chrono::duration<double>(end - start).count();
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  if (measured <= 0) return;
  const double n = static_cast<double>(state.iterations());
  state.counters["game_s"] = game / n;
  state.counters["x_real_time"] = game / measured;
  state.counters["whole_run_ms"] = whole / n * 1e3;
}
BENCHMARK(BM_MatchRun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
