/*
 * Poses and re-parents scene objects, copies templates, attaches components and passes named
 * messages through a branch. Local poses are the stored truth; the world poses of parented
 * transforms are cached when read and marked stale down the branch when something above changes. A
 * change of parent or of the active switch ends in Lifecycle::UpdateActive. Messages go to ids
 * resolved one at a time, because a receiver can destroy the others.
 */
#include "engine/objects/game_object.h"

#include <algorithm>

#include "engine/objects/id_snapshot.h"
#include "engine/objects/lifecycle.h"
#include "engine/app/log.h"
#include "engine/physics/physics_scene.h"
#include "engine/objects/world.h"

namespace engine {

// ---- Transform ----

Vector3 Transform::CachedPosition() const {
  // The position is worked out from the local poses up the chain, not from the parents' cached
  // positions, so this fills only this node's cache. It needs a parent; position() answers for
  // roots.
  if (positionStale_) {
    worldPosition_ = parent_->TransformPoint(localPosition_);
    positionStale_ = false;
    // A clear flag on a node means its ancestors' are clear too, so the walk stops at the first
    // one. Without the walk, MarkWorldStale on an ancestor would take this branch for stale
    // already and skip it, and the position just cached would outlive the next move.
    for (const Transform* t = this; t && t->positionStaleBelow_; t = t->parent_) t->positionStaleBelow_ = false;
  }
  return worldPosition_;
}

void Transform::SetPosition(Vector3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  Moved();
}

Quaternion Transform::CachedRotation() const {
  if (rotationStale_) {
    worldRotation_ = parent_->rotation() * localRotation_;
    rotationStale_ = false;
    for (const Transform* t = this; t && t->rotationStaleBelow_; t = t->parent_) t->rotationStaleBelow_ = false;
  }
  return worldRotation_;
}

void Transform::SetRotation(Quaternion world) {
  localRotation_ = parent_ ? parent_->rotation().Inverse() * world : world;
  Moved();
}

void Transform::Moved() {
  MarkWorldStale();
  // A branch without colliders has nothing in the index to mark (an animated bone's, mostly).
  if (proxiesBelow_ > 0) PhysicsScene::Of(gameObject()).TransformMoved(this);
}

void Transform::MarkBranchStale() {
  // The flags go up before the children are visited; each child then skips its own branch if that
  // is already stale.
  positionStale_ = rotationStale_ = true;
  positionStaleBelow_ = rotationStaleBelow_ = true;
  for (Transform* child : children_) child->MarkWorldStale();
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localRotation_ * Vector3::Scale(localScale_, local) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // Undoes the outermost ancestor first, the reverse of TransformPoint. An axis with zero scale
  // has no inverse, so it gives 0 instead of a division by zero.
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = localRotation_.Inverse() * (p - localPosition_);
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A tree being destroyed keeps its shape until it is gone.
  if (gameObject()->destroying_ || (parent && parent->gameObject()->destroying_)) {
    Log::Error("Transform::SetParent: '" + gameObject()->Name() + "' or its new parent is being destroyed");
    return;
  }
  // The walk starts at the new parent itself, so parenting an object to itself is refused too. A
  // cycle would leave the loops that climb parent_ without an end.
  for (Transform* p = parent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("Transform::SetParent: cannot parent an object to its own child");
      return;
    }
  }
  // Read before the links change, since afterwards these would answer for the new parent.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // The branch's colliders are counted under the new parents, not the old.
  for (Transform* p = parent_; p; p = p->parent_) p->proxiesBelow_ -= std::min(p->proxiesBelow_, proxiesBelow_);
  parent_ = parent;
  // The branch must be wholly stale before it joins the new parent's children: that parent may
  // carry below flags, which claim the same of each child.
  MarkWorldStale();
  for (Transform* p = parent_; p; p = p->parent_) p->proxiesBelow_ += proxiesBelow_;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::One();
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    // The local scale that gives back the old world scale: world 2 under a parent of 4 becomes
    // 0.5. Children's cached positions depend on it, so the branch is marked once more.
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                   safeDiv(worldScale.z, ps.z)};
    MarkWorldStale();
  }
  if (parent_) {
    // The whole branch moves to the new parent's scene.
    Scene* scene = parent_->gameObject()->scene_;
    std::vector<Transform*> branch{this};
    while (!branch.empty()) {
      Transform* t = branch.back();
      branch.pop_back();
      t->gameObject()->scene_ = scene;
      branch.insert(branch.end(), t->children_.begin(), t->children_.end());
    }
  }
  PhysicsScene::Of(gameObject()).HierarchyChanged(this);
  Lifecycle::UpdateActive(*gameObject());
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

// Takes one name per level: "y/z" looks up "y", then "z" among its children. The first match is
// followed without going back, so a later sibling of the same name is not tried. An empty path
// gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_) {
      if (c->gameObject()->Name() == name && !c->gameObject()->IsDestroyRequested()) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsFirstSibling() {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.insert(s.begin(), this);
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.push_back(this);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// ---- GameObject ----

GameObject::GameObject(std::string name) : Object(std::move(name)) {
  // The transform does not go through Attach, as world_ is still null here and could not register
  // it. It is always the first component, and is marked awake from the start.
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  t->awoken_ = true;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  PhysicsScene::Of(this).LayerChanged(this);
}

GameObject* GameObject::Create(std::string name) { return World::Get().NewObject(std::move(name)); }

GameObject* GameObject::Instantiate(const GameObject& original, Transform* parent) {
  if (!parent)
    return Instantiate(original, original.transform()->position(), original.transform()->rotation());
  // Under a parent the template's own pose is taken as the local pose.
  const Transform* t = original.transform_;
  // Converted because the other overload takes a world pose: local (1, 0, 0) under an unturned,
  // unscaled parent at (10, 0, 0) goes in as (11, 0, 0) and is stored as (1, 0, 0) again.
  return Instantiate(original, parent->TransformPoint(t->localPosition_),
                     parent->rotation() * t->localRotation_, parent);
}

GameObject* GameObject::Instantiate(const GameObject& original, Vector3 position,
                                    Quaternion rotation, Transform* parent) {
  // Copy the whole tree inactive, then activate it once, so the copies wake
  // (Awake, then OnEnable, component by component) in their final pose.
  struct Copier {
    GameObject* Copy(const GameObject& src, Transform* parentT) {
      GameObject* dst = World::Get().NewObject(src.Name());
      dst->activeSelf_ = false;
      dst->activeInHierarchy_ = false;
      dst->tag_ = src.tag_;
      dst->layer_ = src.layer_;
      dst->transform_->localPosition_ = src.transform_->localPosition_;
      dst->transform_->localRotation_ = src.transform_->localRotation_;
      dst->transform_->localScale_ = src.transform_->localScale_;
      if (parentT) dst->transform_->SetParent(parentT, false);
      for (const auto& c : src.components_) {
        if (c.get() == src.transform_ || c->destroyed_) continue;
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) {
          Log::Warning("Instantiate: a component of " + src.Name() + " cannot be copied");
          continue;
        }
        dst->Attach(std::move(copy));
      }
      for (Transform* child : src.transform_->children_) {
        GameObject* childCopy = Copy(*child->gameObject(), dst->transform_);
        // Written straight to the field once the child's own branch is copied, so nothing wakes
        // yet; SetActive on the top copy does that for the whole tree.
        childCopy->activeSelf_ = child->gameObject()->activeSelf_;
      }
      return dst;
    }
  };
  // The copying ends before the parent is linked, so a parent inside the template does not make
  // the copy contain itself.
  GameObject* copy = Copier{}.Copy(original, nullptr);
  if (parent) copy->transform_->SetParent(parent, false);
  copy->transform_->SetPosition(position);
  copy->transform_->SetRotation(rotation);
  // SetActive returns at once if the value is unchanged, so the flag must be false for an active
  // template to wake its copy. An inactive template leaves the copy inactive.
  copy->activeSelf_ = false;
  copy->SetActive(original.activeSelf_);
  return copy;
}

GameObject* GameObject::Find(std::string_view name) {
  for (GameObject* go : World::Get().AllObjects())
    if (go->Name() == name && go->activeInHierarchy() && !go->IsDestroyRequested()) return go;
  return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  if (destroying_) return;  // it goes with its object, never woken
  world_->Register(c);
  Lifecycle::Attached(*c);
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  Lifecycle::UpdateActive(*this);
}

// Receivers are named by id: one may destroy another, or the object, at once.
int GameObject::SendMessageToComponents(std::string_view name, const std::any& argument) {
  const IdSnapshot ids(components_, [](const auto& c) { return c->Id(); });
  int receivers = 0;
  for (ObjectId id : ids) {
    auto* c = static_cast<Component*>(Object::Resolve(id));
    if (c && !c->destroyed_ && c->CallMethod(name, argument)) ++receivers;
  }
  return receivers;
}

int GameObject::SendMessageRecursive(std::string_view name, const std::any& argument) {
  World::Hold hold(*world_);
  const ObjectId self = Id();
  int receivers = SendMessageToComponents(name, argument);
  // A receiver may have destroyed this object; the id was saved beforehand so that this can be
  // told before transform_ is read.
  if (!Object::IsAlive(self)) return receivers;
  const IdSnapshot kids(transform_->children_, [](const Transform* child) { return child->gameObject()->Id(); });
  for (ObjectId id : kids) {
    auto* go = static_cast<GameObject*>(Object::Resolve(id));
    // The active state is read at the child's turn, so one switched off by an earlier receiver is
    // skipped with its branch.
    if (go && go->activeInHierarchy_) receivers += go->SendMessageRecursive(name, argument);
  }
  return receivers;
}

void GameObject::SendMessage(std::string_view name, const std::any& argument,
                             SendMessageOptions options) {
  World::Hold hold(*world_);
  const int receivers = SendMessageToComponents(name, argument);
  if (receivers == 0 && options == SendMessageOptions::RequireReceiver)
    Log::Error("SendMessage " + std::string(name) + " has no receiver!");
}

void GameObject::BroadcastMessage(std::string_view name, const std::any& argument,
                                  SendMessageOptions options) {
  // One receiver anywhere in the branch is enough: 0 here and 1 on a child logs no error.
  if (SendMessageRecursive(name, argument) == 0 && options == SendMessageOptions::RequireReceiver)
    Log::Error("BroadcastMessage " + std::string(name) + " has no receiver!");
}

}  // namespace engine
