#pragma once
// A plain pool over one template scene object: copies are made switched
// off and handed out as they are; switching them on is the caller's.

#include <vector>

#include "engine/objects/game_object.h"

namespace Utilities {

class GameObjectPool {
 public:
  GameObjectPool(engine::GameObject* prefab, int minSize, bool canGrow);

  // The first copy not active in the scene; a new one when there is none
  // and the pool may grow (its active flag is the template's); else none.
  engine::GameObject* GetObject();
  // The same, moved to the position and turned to the rotation.
  engine::GameObject* GetObject(engine::Vector3 position, engine::Quaternion rotation);

  std::size_t Size() const { return _items.size(); }

 private:
  std::vector<engine::Ref<engine::GameObject>> _items;
  bool _canGrow;
  engine::Ref<engine::GameObject> _prefab;
};

}  // namespace Utilities
