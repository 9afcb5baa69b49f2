/*
 * Keeps each component's index within its bucket in the component itself, so the membership test
 * and Remove need no search, and Compact must rewrite those indices when it closes the holes.
 */
#include "engine/time/phase_list.h"

namespace engine {

void PhaseList::Add(Component* c) {
  if (Contains(c)) return;
  Bucket& b = buckets_[c->executionOrder_];
  c->phaseSlots_[slot_] = static_cast<std::uint32_t>(b.items.size());
  b.items.push_back(c);
  ++size_;
}

void PhaseList::Remove(Component* c) {
  std::uint32_t& slot = c->phaseSlots_[slot_];
  if (slot == Component::kNoSlot) return;
  auto it = buckets_.find(c->executionOrder_);
  if (it != buckets_.end() && slot < it->second.items.size() && it->second.items[slot] == c) {
    // Nulling instead of erasing keeps the other components' stored slots right and a ForEach in
    // progress on its index.
    it->second.items[slot] = nullptr;
    ++it->second.holes;
    holes_ = true;
    --size_;
  }
  slot = Component::kNoSlot;
}

void PhaseList::Compact() {
  if (!holes_) return;
  holes_ = false;
  // An emptied bucket stays, so a component coming back allocates nothing.
  for (auto& [order, b] : buckets_) {
    if (b.holes == 0) continue;
    std::size_t out = 0;
    for (Component* c : b.items) {
      if (!c) continue;
      c->phaseSlots_[slot_] = static_cast<std::uint32_t>(out);
      b.items[out++] = c;
    }
    b.items.resize(out);
    b.holes = 0;
  }
}

}  // namespace engine
