// The text hash over long texts, against the floor of one 64-bit
// multiply-add per code unit.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "framework/core/string_helper.h"

namespace {

// The text is pure ASCII, one byte per code unit, so the items per second compare directly with
// the floor's at the same size.
void BM_HashAscii(benchmark::State& state) {
  std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  for (auto _ : state) benchmark::DoNotOptimize(Zelvo::StringHelper::Hash(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HashMixedUtf8(benchmark::State& state) {
  // Whole 13-byte pieces are appended until the size is reached, so 4096 gives 316 pieces or 4108
  // bytes; the rate below therefore uses text.size(), not the argument.
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "ma\xC3\xB1" "ana \xF0\x9F\x90\xB6 ";
  for (auto _ : state) benchmark::DoNotOptimize(Zelvo::StringHelper::Hash(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The floor: the same recurrence over bytes with nothing else.
void BM_MultiplyAddFloor(benchmark::State& state) {
  std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  for (auto _ : state) {
    std::uint64_t h = Zelvo::StringHelper::kHashSeed;
    // Each step needs the h before it, and the unsigned product wraps modulo 2^64. Reading as
    // unsigned char keeps bytes above 127 from turning negative.
    for (unsigned char c : text) h = (h + c) * Zelvo::StringHelper::kHashFactor;
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_HashAscii)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(BM_HashMixedUtf8)->Arg(4096);
BENCHMARK(BM_MultiplyAddFloor)->Arg(64)->Arg(4096)->Arg(65536);

BENCHMARK_MAIN();
