#pragma once
// The objects of one world: it owns every scene object and lists every
// component, for the queries made at set-up (find by type, all objects).
// Adding and removing are O(1); the holes removals leave are swept once
// per frame, so destroying many objects stays linear in their number.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/time/phase_list.h"

namespace engine {

class ObjectRegistry {
 public:
  ObjectRegistry() = default;
  ObjectRegistry(const ObjectRegistry&) = delete;
  ObjectRegistry& operator=(const ObjectRegistry&) = delete;

  GameObject* Add(std::unique_ptr<GameObject> object);
  // Deletes the object (not its children, which are objects of their own).
  void Free(GameObject* object);
  // Whether the object is still held (not freed yet); never dereferences it.
  bool Holds(std::uint32_t slot, const GameObject* object) const {
    return slot < objects_.size() && objects_[slot].get() == object;
  }

  void AddComponent(Component* c) { components_.Add(c); }
  void RemoveComponent(Component* c) { components_.Remove(c); }
  // Every component, in execution order and then in the order added.
  const PhaseList& Components() const { return components_; }

  // Every object still held, in creation order.
  std::vector<GameObject*> AllObjects() const;
  std::size_t ObjectCount() const { return count_; }

  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    components_.ForEach([&](Component* c) {
      if (auto* t = ComponentCast<T>(c); t && (includeInactive || c->IsActiveAndEnabled())) out.push_back(t);
    });
    return out;
  }

  void Compact();

 private:
  std::vector<std::unique_ptr<GameObject>> objects_;
  PhaseList components_{Component::kEverySlot};
  std::size_t count_ = 0;
  bool holes_ = false;
};

}  // namespace engine
