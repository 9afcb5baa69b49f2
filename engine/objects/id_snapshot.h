#pragma once
// The ids of a list of objects, taken before a walk whose hooks may destroy
// some of them, so the walk resolves each by id. The usual few are kept in
// place: taking them allocates nothing.

#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

#include "engine/objects/object.h"

namespace engine {

class IdSnapshot {
 public:
  template <class Range, class IdOf>
  IdSnapshot(const Range& items, IdOf&& idOf) {
    const std::size_t n = std::size(items);
    ObjectId* out = fixed_.data();
    if (n > fixed_.size()) {
      more_.resize(n);
      out = more_.data();
    }
    std::size_t i = 0;
    for (const auto& item : items) out[i++] = idOf(item);
    ids_ = {out, n};
  }
  IdSnapshot(const IdSnapshot&) = delete;
  IdSnapshot& operator=(const IdSnapshot&) = delete;

  auto begin() const { return ids_.begin(); }
  auto end() const { return ids_.end(); }

 private:
  std::array<ObjectId, 16> fixed_;
  std::vector<ObjectId> more_;
  std::span<const ObjectId> ids_;
};

}  // namespace engine
