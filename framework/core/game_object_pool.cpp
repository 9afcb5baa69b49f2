/*
 * Fills a list with inactive copies of one template up front, then lends them by scanning for the
 * first one not active in the scene. A lent object carries no mark: it stays on offer until its
 * caller activates it, and switching it off gives it back.
 */
#include "framework/core/game_object_pool.h"

namespace Utilities {

GameObjectPool::GameObjectPool(engine::GameObject* prefab, int minSize, bool canGrow)
    : _canGrow(canGrow), _prefab(prefab) {
  if (!prefab) return;
  for (int i = 0; i < minSize; ++i) {
    engine::GameObject* copy = engine::GameObject::Instantiate(*prefab);
    copy->SetActive(false);
    _items.emplace_back(copy);
  }
}

engine::GameObject* GameObjectPool::GetObject() {
  for (const auto& item : _items) {
    engine::GameObject* go = item.Get();
    // An entry whose object is gone is passed over but stays in the list, so Size still counts it.
    if (go && !go->activeInHierarchy()) return go;
  }
  engine::GameObject* prefab = _prefab.Get();
  if (!_canGrow || !prefab) return nullptr;
  engine::GameObject* copy = engine::GameObject::Instantiate(*prefab);
  _items.emplace_back(copy);
  return copy;
}

engine::GameObject* GameObjectPool::GetObject(engine::Vector3 position, engine::Quaternion rotation) {
  engine::GameObject* go = GetObject();
  if (go) {
    go->transform()->SetPosition(position);
    go->transform()->SetRotation(rotation);
  }
  return go;
}

}  // namespace Utilities
