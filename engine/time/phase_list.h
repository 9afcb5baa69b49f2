#pragma once
// The components one phase of the frame calls, in execution order and, among
// equal orders, in the order they were added. One bucket per order value;
// adding appends to its bucket and removing leaves a hole, both O(1), and
// holes are swept once per frame, so destroying many components stays
// linear.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/objects/component.h"

namespace engine {

class PhaseList {
 public:
  // Which slot of the component this list uses (0 .. Component::kPhaseLists-1).
  explicit PhaseList(int slot) : slot_(slot) {}
  PhaseList(const PhaseList&) = delete;
  PhaseList& operator=(const PhaseList&) = delete;

  void Add(Component* c);
  void Remove(Component* c);
  bool Contains(const Component* c) const { return c->phaseSlots_[slot_] != Component::kNoSlot; }

  // Calls f for every component in the list when the walk reaches it;
  // components added meanwhile to a later bucket are visited too, removed
  // ones are not.
  template <class F>
  void ForEach(F&& f) const {
    for (auto it = buckets_.begin(); it != buckets_.end(); ++it) {
      const std::vector<Component*>& items = it->second.items;
      for (std::size_t i = 0; i < items.size(); ++i)
        if (Component* c = items[i]) f(c);
    }
  }

  // Sweeps the holes left by removals.
  void Compact();
  std::size_t Size() const { return size_; }

 private:
  struct Bucket {
    std::vector<Component*> items;
    std::size_t holes = 0;
  };
  int slot_;
  std::map<int, Bucket> buckets_;  // a handful: one per order in use
  std::size_t size_ = 0;
  bool holes_ = false;
};

}  // namespace engine
