#include <benchmark/benchmark.h>

#include <string>

#include "framework/core/string_helper.h"

static void BM_HashLongAscii(benchmark::State& state) {
  std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(Zelvo::StringHelper::Hash(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashLongAscii)->Arg(64)->Arg(4096);

BENCHMARK_MAIN();
