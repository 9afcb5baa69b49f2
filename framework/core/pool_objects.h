#pragma once
// A plain pool over one or more template scene objects chosen by weight,
// or over plain objects of a class T made with its default constructor.
// Idle objects are handed out first in, first out; an empty pool that may
// grow adds MIN_POOL_SIZE more.

#include <memory>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/debug_log.h"
#include "framework/core/random_helper.h"

namespace Zelvo {

template <class T>
class PoolObjects {
 public:
  static constexpr bool kSceneObjects = std::is_same_v<T, engine::GameObject>;
  // Scene objects are handed out by pointer, plain objects by shared owner.
  using Item = std::conditional_t<kSceneObjects, engine::GameObject*, std::shared_ptr<T>>;
  // Scene objects are kept by handle: one destroyed meanwhile (a scene
  // load, a caller) reads as gone instead of as freed memory.
  using Slot = std::conditional_t<kSceneObjects, engine::Ref<engine::GameObject>, std::shared_ptr<T>>;
  static constexpr int MIN_POOL_SIZE = 10;

  // A pool of plain objects.
  PoolObjects(int minSize, bool canGrow)
    requires(!kSceneObjects)
      : _canGrow(canGrow), _minSize(minSize < 0 ? 0 : minSize) {
    _items.reserve(static_cast<std::size_t>(_minSize) * 2);
  }

  // One template.
  PoolObjects(int minSize, engine::GameObject* prefab, bool canGrow)
    requires kSceneObjects
      : PoolObjects(minSize, std::vector<engine::GameObject*>{prefab}, canGrow) {}

  // Several templates, equally likely.
  PoolObjects(int minSize, std::vector<engine::GameObject*> prefab, bool canGrow)
    requires kSceneObjects
      : PoolObjects(minSize, prefab, std::vector<float>(prefab.size(), 1.0f), canGrow) {}

  // Several templates with weights, scaled to sum to 1.
  PoolObjects(int minSize, std::vector<engine::GameObject*> prefab, std::vector<float> probArray,
              bool canGrow)
    requires kSceneObjects
      : _canGrow(canGrow), _minSize(minSize < 0 ? 0 : minSize) {
    _items.reserve(static_cast<std::size_t>(_minSize) * 2);
    for (engine::GameObject* p : prefab) _prefab.emplace_back(p);
    float sum = std::accumulate(probArray.begin(), probArray.end(), 0.0f);
    if (probArray.size() != prefab.size() || !(sum > 0)) {
      // Weights that cannot be scaled would make every choice undefined.
      DebugLog::LogError("PoolObjects: the weights do not fit the templates; all are equally likely");
      probArray.assign(prefab.size(), 1.0f);
      sum = static_cast<float>(prefab.size());
    }
    for (float w : probArray) _prob.push_back(w / sum);
  }

  void Init() { Add(_minSize); }

  // The first idle object, or none. With setActive a scene object is
  // switched on. Scene objects destroyed while idle are dropped on the way.
  Item GetObject(bool setActive) {
    DropDestroyed();
    if (_items.empty()) {
      if (!_canGrow) return Item{};
      DebugLog::LogWarning("PoolObjects.GetObject: The pool is empty, adding " +
                           std::to_string(MIN_POOL_SIZE) + " more objects");
      Add(MIN_POOL_SIZE);
      if (_items.empty()) return Item{};
    }
    Item result = Take();
    if constexpr (kSceneObjects) {
      if (setActive && result) result->SetActive(true);
    }
    return result;
  }

  // Takes an object back; a scene object becomes a root object and is
  // switched off.
  void ReleaseObject(Item obj) {
    if constexpr (kSceneObjects) {
      if (obj) {
        obj->transform()->SetParent(nullptr, true);
        obj->SetActive(false);
      }
    }
    _items.emplace_back(std::move(obj));
  }

  // Destroys every idle scene object; the slots stay, empty.
  void DeInit() {
    if constexpr (kSceneObjects) {
      for (Slot& item : _items) {
        if (engine::GameObject* go = item.Get()) engine::Destroy(go);
        item = nullptr;
      }
    }
  }

  const std::vector<Slot>& Items() const { return _items; }
  const std::vector<float>& Weights() const { return _prob; }

 private:
  // Leading scene objects that no longer exist leave the list; an empty
  // slot (after DeInit) is handed out as none, as it was.
  void DropDestroyed() {
    if constexpr (kSceneObjects) {
      std::size_t gone = 0;
      while (gone < _items.size() && _items[gone].Id() != engine::ObjectId{} && !_items[gone]) ++gone;
      _items.erase(_items.begin(), _items.begin() + static_cast<std::ptrdiff_t>(gone));
    }
  }

  Item Take() {
    Item result;
    if constexpr (kSceneObjects)
      result = _items.front().Get();
    else
      result = std::move(_items.front());
    _items.erase(_items.begin());
    return result;
  }

  void Add(int count) {
    for (int i = 0; i < count; ++i) {
      if constexpr (kSceneObjects) {
        std::size_t pick = static_cast<std::size_t>(RandomHelper::DiceWithWeights(_prob));
        engine::GameObject* prefab = pick < _prefab.size() ? _prefab[pick].Get() : nullptr;
        if (!prefab) continue;
        engine::GameObject* copy = engine::GameObject::Instantiate(*prefab);
        copy->SetActive(false);
        _items.emplace_back(copy);
      } else {
        _items.push_back(std::make_shared<T>());
      }
    }
  }

  std::vector<Slot> _items;
  bool _canGrow;
  int _minSize;
  std::vector<engine::Ref<engine::GameObject>> _prefab;
  std::vector<float> _prob;
};

}  // namespace Zelvo
