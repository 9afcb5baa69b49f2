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
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    Bucket& b = it->second;
    if (b.holes > 0) {
      std::size_t out = 0;
      for (Component* c : b.items) {
        if (!c) continue;
        c->phaseSlots_[slot_] = static_cast<std::uint32_t>(out);
        b.items[out++] = c;
      }
      b.items.resize(out);
      b.holes = 0;
    }
    it = b.items.empty() ? buckets_.erase(it) : std::next(it);
  }
}

}  // namespace engine
