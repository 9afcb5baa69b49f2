/*
 * Each object remembers its own slot in the vector, so Free empties that slot without a search and
 * Compact later closes the gaps in order.
 */
#include "engine/objects/object_registry.h"

namespace engine {

GameObject* ObjectRegistry::Add(std::unique_ptr<GameObject> object) {
  GameObject* go = object.get();
  go->registrySlot_ = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(std::move(object));
  ++count_;
  return go;
}

void ObjectRegistry::Free(GameObject* object) {
  const std::uint32_t slot = object->registrySlot_;
  if (!Holds(slot, object)) return;
  objects_[slot].reset();
  holes_ = true;
  --count_;
}

std::vector<GameObject*> ObjectRegistry::AllObjects() const {
  std::vector<GameObject*> out;
  out.reserve(count_);
  for (const auto& o : objects_)
    if (o && Object::IsAlive(o.get())) out.push_back(o.get());
  return out;
}

void ObjectRegistry::Compact() {
  components_.Compact();
  if (!holes_) return;
  holes_ = false;
  std::size_t out = 0;
  for (auto& o : objects_) {
    if (!o) continue;
    // With A, a hole and C, C moves from slot 2 to 1; unless its stored slot follows, Holds fails
    // and Free ignores it.
    o->registrySlot_ = static_cast<std::uint32_t>(out);
    objects_[out++] = std::move(o);
  }
  objects_.resize(out);
}

}  // namespace engine
