// The main job as a process: `glorp --seed 7` from a fresh data folder
// (under the temporary folder, so on its disk), wall time from the spawn to
// the exit. Goal: under 60 ms on a quiet machine. With GLORP_BASELINE_BIN
// naming the glorp of a build before, that build runs too, the two in turn,
// and the ratio of each pair's times is reported (after / before).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Seconds from the spawn to the exit; negative when it did not run or failed.
double TimeRun(const std::string& glorp, const fs::path& data) {
  std::error_code ignored;
  fs::remove_all(data, ignored);
  std::vector<std::string> args = {glorp, "--seed", "7", "--data-dir", data.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  for (int fd : {1, 2}) posix_spawn_file_actions_addopen(&quiet, fd, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_MainJob(benchmark::State& state) {
  const char* baseline = std::getenv("GLORP_BASELINE_BIN");
  std::random_device rd;
  const fs::path folder = fs::temp_directory_path() / ("main_job_bench_" + std::to_string(rd()));
  std::vector<double> after, before, ratios;
  for (auto _ : state) {
    const double a = TimeRun(GLORP_BIN, folder / "after");
    if (a < 0) {
      state.SkipWithError("glorp --seed 7 failed");
      break;
    }
    after.push_back(a);
    state.SetIterationTime(a);
    if (!baseline) continue;
    const double b = TimeRun(baseline, folder / "before");
    if (b < 0) {
      state.SkipWithError("the baseline's glorp --seed 7 failed");
      break;
    }
    before.push_back(b);
    ratios.push_back(a / b);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  state.counters["median_ms"] = Median(after) * 1e3;
  state.counters["min_ms"] = after.empty() ? 0 : *std::min_element(after.begin(), after.end()) * 1e3;
  if (!before.empty()) {
    state.counters["before_median_ms"] = Median(before) * 1e3;
    state.counters["ratio"] = Median(ratios);
  }
}

BENCHMARK(BM_MainJob)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
