#pragma once
// What a dog model uses of the match player object that holds it (its
// parent). The match's NetPlayerController, PlayerGlorp, PlayerMovement
// and PlayerSkills implement these faces; the dog components know the
// match only through them, so the foundation stays below the match.

#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"

class DogAnimator;

// NetPlayerController.
class MatchPlayerInfo {
 public:
  virtual ~MatchPlayerInfo() = default;
  // The player is simulated on this device.
  virtual bool IsPlayer() const = 0;
  // The player is a computer-driven rival.
  virtual bool IsAI() const = 0;
  // The participant's match index, 0 to 3 (team and colour slot).
  virtual int PlayerNumber() const = 0;
};

// PlayerGlorp and PlayerMovement: the dog model writes its DogAnimator here
// when it starts.
class DogAnimatorSlot {
 public:
  virtual ~DogAnimatorSlot() = default;
  engine::Ref<DogAnimator> dogAnimator;
};

// PlayerSkills: the flag the skill effects consult.
class SkillImmunity {
 public:
  virtual ~SkillImmunity() = default;
  virtual bool Immunity() const = 0;
  virtual void SetImmunity(bool value) = 0;
};

// A face found on a component, checked for liveness like a Ref.
template <class Face>
class FaceRef {
 public:
  FaceRef() = default;
  explicit FaceRef(engine::Component* c) : component_(c), face_(engine::ComponentCast<Face>(c)) {}
  Face* Get() const { return component_ ? face_ : nullptr; }
  Face* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  engine::Ref<engine::Component> component_;
  Face* face_ = nullptr;
};

// The first component of the parent object of `self` that has the face.
template <class Face>
FaceRef<Face> FaceOnParent(const engine::Component& self) {
  const engine::Transform* t = self.transform();
  const engine::Transform* parent = t ? t->parent() : nullptr;
  if (!parent) return {};
  for (const auto& c : parent->gameObject()->components())
    if (!c->IsDestroyRequested() && engine::ComponentCast<Face>(c.get())) return FaceRef<Face>(c.get());
  return {};
}

// Every component of the parent object of `self` that has the face.
template <class Face>
std::vector<FaceRef<Face>> FacesOnParent(const engine::Component& self) {
  std::vector<FaceRef<Face>> out;
  const engine::Transform* t = self.transform();
  const engine::Transform* parent = t ? t->parent() : nullptr;
  if (!parent) return out;
  for (const auto& c : parent->gameObject()->components())
    if (!c->IsDestroyRequested() && engine::ComponentCast<Face>(c.get())) out.emplace_back(c.get());
  return out;
}
