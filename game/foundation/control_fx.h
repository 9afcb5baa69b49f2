#pragma once
// Small components on authored effect templates that drive their particle
// systems and materials over time. References inside a template are kept as
// paths below the component's object and found when the copy wakes, so a
// copy of a template points at its own parts, never at the template's.

#include <string>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"

// Finds the objects behind paths below `from` ("" is `from` itself).
engine::Transform* FindBelow(engine::Transform* from, const std::string& path);
template <class T>
T* FindComponentBelow(engine::Transform* from, const std::string& path) {
  engine::Transform* t = FindBelow(from, path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// Lets the Labrador's charge effects end gracefully: stop emitting, then
// wait until no particle is alive.
class ControlFX_Labrador : public engine::Cloneable<ControlFX_Labrador> {
 public:
  ControlFX_Labrador() = default;
  // A copy keeps the paths and finds its own systems when it wakes.
  ControlFX_Labrador(const ControlFX_Labrador& o) : Cloneable(o), allPsPaths(o.allPsPaths) {}

  // Authored: paths of the effect's systems (a missing one is skipped).
  std::vector<std::string> allPsPaths;
  std::vector<engine::Ref<engine::ParticleSystem>> allPs;

  void setEmissionFalse();
  bool IsAlive() const;

 protected:
  void Awake() override;
};

// The effect of a bonestick point in the arena; every timing follows one
// authored duration.
class ControlFX_BoneStick : public engine::Cloneable<ControlFX_BoneStick> {
 public:
  ControlFX_BoneStick() = default;
  ControlFX_BoneStick(const ControlFX_BoneStick& o)
      : Cloneable(o), psBasePath(o.psBasePath), psCirclePath(o.psCirclePath), psBurstPath(o.psBurstPath),
        psFadePath(o.psFadePath), duration(o.duration) {}

  std::string psBasePath, psCirclePath, psBurstPath, psFadePath;
  engine::Ref<engine::ParticleSystem> psBase, psCircle, psBurst;
  engine::Ref<engine::GameObject> psFade;
  float duration = 2;
  engine::Ref<engine::GameObject> bone;  // not read

  void SetDuration();
  void EnableBonestickEffect();
  void DisableBonestickEffect();
  void SetActiveDissappear();
  float GetBoneOffset() const { return duration * 0.783f + 0.233f; }

 protected:
  void Awake() override;
  void Start() override;
};

// Grows the effect by a curve from its first frame and fades its tint in;
// its fade-out is there for callers, the game does not start it.
class ControlFX_AffectedLabrador : public engine::Cloneable<ControlFX_AffectedLabrador> {
 public:
  ControlFX_AffectedLabrador() = default;
  ControlFX_AffectedLabrador(const ControlFX_AffectedLabrador& o)
      : Cloneable(o), particlesPaths(o.particlesPaths), fadeIn(o.fadeIn), scaleOrig(o.scaleOrig) {}

  std::vector<std::string> particlesPaths;
  std::vector<engine::Ref<engine::ParticleSystem>> particles;
  engine::AnimationCurve fadeIn = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
  float scaleOrig = 1;

  engine::Routine FadeIn();
  engine::Routine FadeOut();

  // Read-back.
  float timeCurve() const { return timeCurve_; }
  const engine::MaterialPtr& mat() const { return mat_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::MaterialPtr mat_;
  float alphaStart_ = 0.34f;
  float timeCurve_ = 0;
};
