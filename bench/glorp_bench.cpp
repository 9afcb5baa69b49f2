// The glorp render texture at its authored size (Match/MatchSettings): a
// frame's stamp of four dogs' marks, the final count of the four team
// colours, and as the count's baseline a plain copy of the same texture.
// Goal: the count within 2x of the plain copy. And the picture of the
// floor written as a PNG, packed as the game packs it (fast) against
// libpng's own choices (small), with the file's size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "engine/render/png_file.h"
#include "engine/render/render_texture.h"
#include "game/match/glorp_counter.h"
#include "game/match/match_scene.h"

namespace {

constexpr engine::Color kTeams[4] = {{1, 140 / 255.0f, 26 / 255.0f, 1},
                                     {38 / 255.0f, 115 / 255.0f, 1, 1},
                                     {64 / 255.0f, 204 / 255.0f, 64 / 255.0f, 1},
                                     {153 / 255.0f, 77 / 255.0f, 217 / 255.0f, 1}};

const MatchScene::Settings& Settings() {
  static const MatchScene::Settings settings = MatchScene::LoadSettings();
  return settings;
}

// A floor at the end of a match: about two thirds marked by the four teams.
std::shared_ptr<engine::RenderTexture> MarkedFloor() {
  const auto& s = Settings();
  auto texture = engine::RenderTexture::Create(s.glorpTextureWidth, s.glorpTextureHeight);
  engine::RandomGenerator random(7);
  const float w = static_cast<float>(s.glorpTextureWidth), h = static_cast<float>(s.glorpTextureHeight);
  for (int i = 0; i < 900; ++i)
    texture->StampDisc({random.Range(0.0f, w), random.Range(0.0f, h)}, 14, engine::Color32::From(kTeams[i % 4]));
  return texture;
}

void BM_StampFourMarks(benchmark::State& state) {
  const auto& s = Settings();
  auto texture = engine::RenderTexture::Create(s.glorpTextureWidth, s.glorpTextureHeight);
  // A moving dog's mark of radius 1.75 units, 12.8 pixels a unit.
  const float radius = 1.75f * static_cast<float>(s.glorpTextureWidth) / 40.0f;
  engine::RandomGenerator random(3);
  const float w = static_cast<float>(s.glorpTextureWidth), h = static_cast<float>(s.glorpTextureHeight);
  for (auto _ : state) {
    for (int dog = 0; dog < 4; ++dog)
      texture->StampDisc({random.Range(0.0f, w), random.Range(0.0f, h)}, radius, engine::Color32::From(kTeams[dog]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_StampFourMarks);

void BM_FinalCount(benchmark::State& state) {
  const auto texture = MarkedFloor();
  const GlorpCounter::TeamWords words =
      GlorpCounter::WordsOf({kTeams[0], kTeams[1], kTeams[2], kTeams[3]});
  for (auto _ : state) {
    std::array<int, 4> counts{};
    GlorpCounter::CountPixels(texture->Words(), words, counts);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(texture->Words().size_bytes()));
}
BENCHMARK(BM_FinalCount);

void BM_PlainCopy(benchmark::State& state) {
  const auto texture = MarkedFloor();
  std::vector<std::uint32_t> copy(texture->Words().size());
  for (auto _ : state) {
    std::copy(texture->Words().begin(), texture->Words().end(), copy.begin());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(texture->Words().size_bytes()));
}
BENCHMARK(BM_PlainCopy);

void BM_WritePng(benchmark::State& state) {
  const auto texture = MarkedFloor();
  const auto packing = static_cast<engine::PngPacking>(state.range(0));
  const auto file = std::filesystem::temp_directory_path() / ("glorp_bench_" + std::to_string(::getpid()) + ".png");
  std::string error;
  for (auto _ : state) {
    if (!engine::WritePng(file, texture->width(), texture->height(), texture->Words(), error, packing)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetLabel(packing == engine::PngPacking::Fast ? "fast, as the game writes it" : "small, libpng's own choices");
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}
BENCHMARK(BM_WritePng)
    ->ArgName("packing")
    ->Arg(static_cast<int>(engine::PngPacking::Fast))
    ->Arg(static_cast<int>(engine::PngPacking::Small))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
