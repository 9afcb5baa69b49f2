#pragma once
// The components of one type that woke and are not destroyed yet, kept by
// the type itself (Add in its Awake, Remove in its OnDestroy), for code that
// must find them during play, where looking at every component is not
// allowed. They are held in the order the world's lookups by type meet
// them (World::FindObjectsOfType), so what is found is the same.

#include <algorithm>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace engine {

template <class T>
class ComponentIndex {
 public:
  void Add(T* c) {
    items_.insert(std::upper_bound(items_.begin(), items_.end(), c, &Before), c);
  }
  void Remove(const T* c) { std::erase(items_, c); }

  // Calls f for each of the current world's that is active and enabled, as
  // World::FindObjectsOfType<T>() lists them; f adds or removes none.
  template <class F>
  void ForEachActive(F&& f) const {
    const World* world = &World::Get();
    for (T* c : items_)
      if (c->gameObject()->world() == world && c->IsActiveAndEnabled()) f(c);
  }

 private:
  // The world's order: execution order, then the order registered.
  static bool Before(const T* a, const T* b) {
    if (a->executionOrder() != b->executionOrder()) return a->executionOrder() < b->executionOrder();
    return a->RegisteredOrder() < b->RegisteredOrder();
  }
  std::vector<T*> items_;
};

}  // namespace engine
