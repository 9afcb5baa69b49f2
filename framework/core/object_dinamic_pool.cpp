/*
 * Hands out copies of a template object and takes them back for reuse. _pool lists the idle ones:
 * Start fills it, a take removes an entry or makes a new copy, a return appends. Copies in use are
 * off the list, yet they were parented to the pool, which is how a reset reaches them through the
 * children.
 */
#include "framework/core/object_dinamic_pool.h"

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "framework/core/callback.h"
#include "framework/core/notifications.h"

namespace Zelvo {

namespace {
constexpr BusEvent<"ResetObjectsPool"> kResetEvent{};
}

void ObjectDinamicPool::OnEnable() {
  Notifications<>::AddListener(kResetEvent, Callback<>::Bind<&ObjectDinamicPool::RestartPool>(this));
}

void ObjectDinamicPool::OnDisable() {
  Notifications<>::RemoveListener(kResetEvent, Callback<>::Bind<&ObjectDinamicPool::RestartPool>(this));
}

void ObjectDinamicPool::Start() { MakeInitialCopies(); }

engine::GameObject* ObjectDinamicPool::MakeCopy() {
  engine::GameObject* original = objectToPool.Get();
  if (!original) {
    engine::Log::Error("ObjectDinamicPool: " + gameObject()->Name() + " has no object to pool");
    return nullptr;
  }
  engine::GameObject* copy =
      engine::GameObject::Instantiate(*original, _poolObjectPosition, engine::Quaternion::Identity());
  copy->transform()->SetParent(transform(), true);
  copy->SetActive(false);
  return copy;
}

void ObjectDinamicPool::MakeInitialCopies() {
  for (int i = 0; i < initialNumberOfObjectsToPool; ++i) {
    engine::GameObject* copy = MakeCopy();
    // A missing template ends the loop, so it is logged once and not once per copy.
    if (!copy) return;
    _pool.emplace_back(copy);
  }
}

engine::GameObject* ObjectDinamicPool::InstantiateObjectFromPool(engine::Vector3 positionToInstantiate) {
  // Without the reset, the object handed out last would pass the test after the loop and be given
  // out twice.
  objectToInstantiate.Reset();
  for (auto it = _pool.begin(); it != _pool.end(); ++it) {
    engine::GameObject* go = it->Get();
    // Destroyed entries and entries still switched on are passed over and stay listed.
    if (go && !go->activeSelf()) {
      objectToInstantiate = go;
      _pool.erase(it);
      break;
    }
  }
  if (!objectToInstantiate) objectToInstantiate = MakeCopy();
  engine::GameObject* chosen = objectToInstantiate.Get();
  if (!chosen) return nullptr;
  chosen->transform()->SetPosition(positionToInstantiate);
  chosen->SetActive(true);
  return chosen;
}

void ObjectDinamicPool::ReturnObjectToPool(engine::GameObject* oldObject) { _pool.emplace_back(oldObject); }

void ObjectDinamicPool::RemoveObjectFromPool(engine::GameObject* oldObject) {
  for (auto it = _pool.begin(); it != _pool.end(); ++it) {
    if (*it == oldObject) {
      _pool.erase(it);
      return;
    }
  }
}

void ObjectDinamicPool::RestartPool() {
  // Emptied at once, so nothing due for destruction is taken from the list in the meantime.
  _pool.clear();
  StartRoutine(RebuildNextFrame());
}

engine::Routine ObjectDinamicPool::RebuildNextFrame() {
  co_await engine::NextFrame{};
  engine::Transform* t = transform();
  childrenNumber = t->childCount();
  // Walks by index up to a count taken beforehand, so it relies on Destroy leaving the children in
  // place during the loop; the new copies come after it and are spared.
  for (int i = 0; i < childrenNumber; ++i) engine::Destroy(t->GetChild(i)->gameObject());
  MakeInitialCopies();
}

std::vector<engine::GameObject*> ObjectDinamicPool::IdleObjects() const {
  std::vector<engine::GameObject*> out;
  out.reserve(_pool.size());
  for (const auto& r : _pool) out.push_back(r.Get());
  return out;
}

}  // namespace Zelvo
