#pragma once
// The arena bake as a developer tool: rebuilds an arena's per-cell data from
// its shapes with the grid's floor rules and the authoring rules, checks
// the result against what the arena needs, and writes the cells file.

#include <iosfwd>
#include <string_view>

namespace ArenaTool {

// Bakes the named arena. With write, stores the cells in
// "Arenas/<name>.cells.json" when they changed. Prints what changed, the
// authoring warnings and the navigation and area views. Returns 0 when the
// stored cells are up to date (or were written), 1 when they are stale or
// the arena cannot be read.
int Bake(std::string_view name, bool write, std::ostream& out);

// Prints the navigation and area views of the named arena's stored cells.
int View(std::string_view name, std::ostream& out);

}  // namespace ArenaTool
