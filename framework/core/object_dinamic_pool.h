#pragma once
// A pool of copies of one template scene object, kept as children of the
// pool's own object. Copies are made switched off at a parking position,
// handed out at a requested position and switched on, and given back by
// their holders. The bus event "ResetObjectsPool" rebuilds the pool.

#include <vector>

#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "engine/time/routine.h"

namespace Zelvo {

class ObjectDinamicPool : public engine::Cloneable<ObjectDinamicPool> {
 public:
  ObjectDinamicPool() = default;
  // A copy keeps the authored settings, not the original's copies.
  ObjectDinamicPool(const ObjectDinamicPool& o)
      : Cloneable(o), objectToPool(o.objectToPool), initialNumberOfObjectsToPool(o.initialNumberOfObjectsToPool) {}

  // Authored: the template, and how many idle copies to make up front.
  engine::Ref<engine::GameObject> objectToPool;
  int initialNumberOfObjectsToPool = 0;
  // Children counted at the last rebuild.
  int childrenNumber = 0;

  // Takes the first idle copy (or makes one), moves it to the position in
  // world space, switches it on and returns it.
  engine::GameObject* InstantiateObjectFromPool(engine::Vector3 positionToInstantiate);
  template <class T>
  T* InstantiateObjectFromPool(engine::Vector3 positionToInstantiate) {
    engine::GameObject* go = InstantiateObjectFromPool(positionToInstantiate);
    return go ? go->GetComponent<T>() : nullptr;
  }

  // Appends the object to the idle list; the caller switches it off first.
  void ReturnObjectToPool(engine::GameObject* oldObject);
  template <class T>
  void ReturnObjectToPool(T* oldObject) {
    if (oldObject) ReturnObjectToPool(oldObject->gameObject());
  }
  void RemoveObjectFromPool(engine::GameObject* oldObject);
  template <class T>
  void RemoveObjectFromPool(T* oldObject) {
    if (oldObject) RemoveObjectFromPool(oldObject->gameObject());
  }

  // Empties the idle list now; one frame later destroys every child and
  // makes the initial copies again.
  void RestartPool();

  // The idle copies, in the order made or given back.
  std::vector<engine::GameObject*> IdleObjects() const;
  engine::GameObject* ObjectToInstantiate() const { return objectToInstantiate.Get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  engine::GameObject* MakeCopy();
  void MakeInitialCopies();
  engine::Routine RebuildNextFrame();

  std::vector<engine::Ref<engine::GameObject>> _pool;
  engine::Ref<engine::GameObject> objectToInstantiate;
  engine::Vector3 _poolObjectPosition{100, 0, 0};
};

}  // namespace Zelvo
