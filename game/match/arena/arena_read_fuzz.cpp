// Fuzz target: an arena's files as the game reads them. The input is the
// shapes' text, then optionally a NUL byte and the baked cells' text. The
// shapes either are refused (logged) or read to an arena whose grid is in
// bounds; cells either are refused or fit that grid and survive a write and
// a second read, whatever the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "game/match/arena/arena.h"
#include "game/match/grid/grid_generator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every refused file would log a line.
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find('\0');
  const auto shapes = nlohmann::json::parse(text.substr(0, cut), nullptr, false);
  const auto arena = Arena::ParseShapes(shapes, "Fuzz");
  if (!arena) return 0;
  const int h = arena->resolutionHorizontal, v = arena->resolutionVertical;
  if (h < 1 || v < 1 || h > GridGenerator::kMaxResolution || v > GridGenerator::kMaxResolution) std::abort();
  if (cut == std::string_view::npos) return 0;
  const auto cells = Arena::ParseCells(nlohmann::json::parse(text.substr(cut + 1), nullptr, false), h, v, "Fuzz");
  if (!cells) return 0;
  if (cells->size() != static_cast<std::size_t>(h) * static_cast<std::size_t>(v)) std::abort();
  const auto again = Arena::ParseCells(Arena::CellsToJson(*cells, h, v), h, v, "Fuzz");
  if (!again || Arena::CellsToJson(*again, h, v) != Arena::CellsToJson(*cells, h, v)) std::abort();
  return 0;
}
