#pragma once
// Scene objects: a name, tag, layer, active switch, a transform in a
// hierarchy, and an ordered list of components.

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/vector.h"

namespace engine {

class Scene;
class World;

class Transform final : public Component {
 public:
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; Moved(); }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; Moved(); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; Moved(); }

  Vector3 position() const { return parent_ ? CachedPosition() : localPosition_; }
  void SetPosition(Vector3 world);
  Quaternion rotation() const { return parent_ ? CachedRotation() : localRotation_; }
  void SetRotation(Quaternion world);
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // A direct child by name, or a path "a/b/c" of names.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetAsFirstSibling();
  void SetAsLastSibling();
  Transform* root();
  const std::vector<Transform*>& children() const { return children_; }

 private:
  friend class GameObject;
  friend class World;
  friend class PhysicsScene;
  // Tells the physics index that this branch moved, and marks its world poses stale.
  void Moved();
  // This branch's cached world poses are stale. Stops where the whole branch
  // below is already known stale, so a pose set every frame and never read
  // costs one check.
  void MarkWorldStale() {
    if (!positionStaleBelow_ || !rotationStaleBelow_) MarkBranchStale();
  }
  void MarkBranchStale();
  Vector3 CachedPosition() const;
  Quaternion CachedRotation() const;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  // The world pose as last computed, by the same arithmetic as computing it
  // afresh, so a cached read gives the same bits. A stale flag says it must
  // be computed again; a below flag that this branch and all of its
  // branches are stale (it holds on a node only while it holds on its
  // children), cleared up the chain when one of them is computed.
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable bool positionStale_ = true;
  mutable bool rotationStale_ = true;
  mutable bool positionStaleBelow_ = true;
  mutable bool rotationStaleBelow_ = true;
  std::uint64_t physicsMark_ = 0;             // the index's epoch when this branch was marked moved
  std::uint32_t firstProxy_ = ~std::uint32_t{0};  // this object's colliders in the index
  // Colliders in the index on this object and below it: a move of a branch
  // without any has nothing to mark. Never less than the truth.
  std::uint32_t proxiesBelow_ = 0;
};

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

class GameObject final : public Object {
 public:
  // Creates an active object at the root of the active scene.
  static GameObject* Create(std::string name = "New Game Object");
  // A deep copy of a template with all copyable components; the copy is
  // placed at the root (or under parent) at the given world pose.
  static GameObject* Instantiate(const GameObject& original, Vector3 position,
                                 Quaternion rotation, Transform* parent = nullptr);
  static GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  // The first live object of the given name in the loaded scenes.
  static GameObject* Find(std::string_view name);

  ~GameObject() override;

  Transform* transform() const { return transform_; }

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  Scene* scene() const { return scene_; }
  World* world() const { return world_; }
  // Its destroy is under way (its hooks run, or ran, and it is about to go).
  bool IsBeingDestroyed() const { return destroying_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    static_cast<Component*>(raw)->executionOrder_ = T::kExecutionOrder;
    Attach(std::move(owned));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the named operation on every component of this object (and, for
  // Broadcast, of its children) that registered one.
  void SendMessage(std::string_view name, const std::any& argument = {},
                   SendMessageOptions options = SendMessageOptions::RequireReceiver);
  void BroadcastMessage(std::string_view name, const std::any& argument = {},
                        SendMessageOptions options = SendMessageOptions::RequireReceiver);

 private:
  friend class World;
  friend class Component;
  friend class Transform;
  friend class Lifecycle;
  friend class ObjectRegistry;
  friend class SceneList;
  explicit GameObject(std::string name);
  GameObject(const GameObject&) = delete;

  void Attach(std::unique_ptr<Component> component);
  int SendMessageToComponents(std::string_view name, const std::any& argument);
  int SendMessageRecursive(std::string_view name, const std::any& argument);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  Scene* scene_ = nullptr;
  World* world_ = nullptr;
  std::uint32_t registrySlot_ = 0;
};

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_) {
    if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed_) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (Transform* child : transform_->children()) {
    child->gameObject()->CollectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
