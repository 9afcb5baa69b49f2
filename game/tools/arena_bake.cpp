/*
 * Loads an arena and builds it again from a copy whose stored cells were dropped, so that the grid
 * works them out from the shapes, then compares the result with the stored cells one by one.
 * Warnings and text pictures of the grid go to the given stream whether or not anything differs.
 * The cells file is replaced only on request and only when the two sets disagree. Viewing takes
 * the shorter path of building with the stored cells and printing the same pictures.
 */
#include "game/tools/arena_bake.h"

#include <fstream>
#include <ostream>
#include <set>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "game/match/arena/arena.h"

namespace ArenaTool {

namespace {

void PrintViews(GridGenerator& grid, std::ostream& out) {
  grid.NavigationView();
  out << "Navigation (# not walkable, . walkable):\n" << grid.ViewPicture();
  grid.AreaView();
  out << "Areas (zone digit, its targetable points as letters A, B, ...; # not walkable):\n" << grid.ViewPicture();
}

// What the arena must hold for the computer dogs to use it.
int Warnings(const Arena::ArenaData& arena, const std::vector<Arena::Cell>& cells, std::ostream& out) {
  // Zones come from the cells, so an area that no cell belongs to gets no warning.
  int warnings = 0;
  std::set<int> used;
  for (const Arena::Cell& cell : cells) used.insert(cell.zoneID);
  for (int zone : used) {
    int targets = 0;
    for (const Arena::Cell& cell : cells) targets += cell.zoneID == zone && cell.targetable;
    const int needed = zone < static_cast<int>(arena.areas.size())
                           ? arena.areas[static_cast<std::size_t>(zone)].areaAIMaxIterations
                           : 0;
    // A zone without targets is reported even when it needs none. With 3 targets and 4 needed it
    // is reported too; with 4 and 4 it passes.
    if (targets == 0 || targets < needed) {
      out << "warning: zone " << zone << " has " << targets << " targetable points, " << needed
          << " must be owned to finish it\n";
      ++warnings;
    }
  }
  return warnings;
}

bool WriteAtomically(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    // The inner scope closes the stream before the rename, and the flush brings out write errors
    // while they can still be tested.
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream << text;
    stream.flush();
    if (!stream) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  return !ec;
}

}  // namespace

int Bake(std::string_view name, bool write, std::ostream& out) {
  std::optional<Arena::ArenaData> arena = Arena::Load(name);
  if (!arena) {
    out << "arena " << name << " cannot be read\n";
    return 1;
  }
  Arena::ArenaData shapesOnly = *arena;
  shapesOnly.cells.clear();
  Arena::ArenaObjects objects = Arena::Build(shapesOnly);
  const std::vector<Arena::Cell> cells = Arena::CellsOf(*objects.grid);

  std::size_t changed = 0;
  // A cell past the end of the stored list counts as changed, and testing the index first keeps
  // the read in range.
  for (std::size_t i = 0; i < cells.size(); ++i) changed += i >= arena->cells.size() || !(cells[i] == arena->cells[i]);
  // The sizes are compared as well because a longer stored list could match on every rebuilt cell
  // and give 0 changes.
  const bool upToDate = changed == 0 && cells.size() == arena->cells.size();
  Warnings(*arena, cells, out);
  PrintViews(*objects.grid, out);
  // The views need the live grid, so it goes only now; what follows uses the copied cells and the
  // loaded record.
  engine::DestroyImmediate(objects.root);

  if (upToDate) {
    out << "arena " << name << ": the stored cells are up to date\n";
    return 0;
  }
  out << "arena " << name << ": " << changed << " of " << cells.size() << " cells differ from the stored ones\n";
  if (!write) return 1;
  const std::filesystem::path file = engine::Application::AssetPath() / "Arenas" / (std::string(name) + ".cells.json");
  const std::string text =
      Arena::CellsToJson(cells, arena->resolutionHorizontal, arena->resolutionVertical).dump(2) + "\n";
  if (!WriteAtomically(file, text)) {
    out << "cannot write " << file.string() << "\n";
    return 1;
  }
  out << "wrote " << file.string() << "\n";
  return 0;
}

int View(std::string_view name, std::ostream& out) {
  std::optional<Arena::ArenaData> arena = Arena::Load(name);
  if (!arena) {
    out << "arena " << name << " cannot be read\n";
    return 1;
  }
  Arena::ArenaObjects objects = Arena::Build(*arena);
  PrintViews(*objects.grid, out);
  engine::DestroyImmediate(objects.root);
  return 0;
}

}  // namespace ArenaTool
