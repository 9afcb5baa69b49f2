// Fuzz target: the match settings' text either is refused (logged) or reads
// to settings a match can be built from, whatever the text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/app/log.h"
#include "game/match/match_scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every refused text would log a line.
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto settings = MatchScene::SettingsFromJson({reinterpret_cast<const char*>(data), size});
  if (!settings) return 0;
  if (!std::isfinite(settings->matchLength) || settings->matchLength <= 0 || settings->glorpTextureWidth < 1 ||
      settings->glorpTextureHeight < 1)
    std::abort();
  return 0;
}
