#pragma once
// Reading the skill center's per-player tables, which callers index by a
// player number that may come from outside.

#include <cstddef>
#include <vector>

#include "engine/objects/object.h"

// The live entry of player p; none when p is outside the table or its object is gone.
template <class T>
T* PlayerEntry(const std::vector<engine::Ref<T>>& table, int p) {
  return p >= 0 && static_cast<std::size_t>(p) < table.size() ? table[static_cast<std::size_t>(p)].Get() : nullptr;
}
