#pragma once
// Components inside the dogs' effect templates: the size scalers of two
// breed effects, the shader-driven glorp splash, the colouring of a dog
// carrying a fake bonestick, and the home dog's digging dust. Paths inside
// a template are found when a copy wakes (see control_fx.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/render/material.h"
#include "engine/math/color.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "game/foundation/color_info.h"

// On the San Bernardo's fart cloud.
class SizeByLvl_SanBernardo : public engine::Cloneable<SizeByLvl_SanBernardo> {
 public:
  SizeByLvl_SanBernardo() = default;
  SizeByLvl_SanBernardo(const SizeByLvl_SanBernardo& o)
      : Cloneable(o), sizeInput(o.sizeInput), minSize(o.minSize), maxSize(o.maxSize),
        bigCloudPath(o.bigCloudPath), smallCloudPath(o.smallCloudPath) {}

  float sizeInput = 0;  // not read
  float minSize = 0.7f;
  float maxSize = 2.5f;  // not read
  std::string bigCloudPath, smallCloudPath;
  engine::Ref<engine::Transform> PS_BigCloud, PS_SmallCloud;

  // Sizes the two clouds for the skill's radius.
  void SetScale(float sizeInputValue);

 protected:
  void Awake() override;

 private:
  float minSize_RealValueConversion = 5;
};

// On the Shiba Inu's howl area.
class SizeByLvl_ShibaInu : public engine::Cloneable<SizeByLvl_ShibaInu> {
 public:
  SizeByLvl_ShibaInu() = default;
  SizeByLvl_ShibaInu(const SizeByLvl_ShibaInu& o)
      : Cloneable(o), sizeInput(o.sizeInput), T1_minSize(o.T1_minSize), T1_maxSize(o.T1_maxSize),
        areaPaths(o.areaPaths), fillerPath(o.fillerPath) {}

  float sizeInput = 0;  // not read
  float T1_minSize = 0.12f;
  float T1_maxSize = 0.3f;  // not read
  std::vector<std::string> areaPaths;
  std::string fillerPath;
  std::vector<engine::Ref<engine::ParticleSystem>> PS_Area;
  engine::Ref<engine::ParticleSystemRenderer> PS_Filler;

  // Sizes the area's particles for the skill's radius.
  void SetStartSize(float input);

 protected:
  void Awake() override;

 private:
  float minSize_RealValueConversion = 3.75f;
};

// The Yorkshire's glorp splash: a shader animation over the clip's length,
// tinted with a match colour, mirrored on its y axis.
class animationPee : public engine::Cloneable<animationPee> {
 public:
  animationPee() = default;
  animationPee(const animationPee& o)
      : Cloneable(o), animCurve(o.animCurve), colorInfo(o.colorInfo), psPath(o.psPath), animLength(o.animLength),
        FadeIn(o.FadeIn), FadeOut(o.FadeOut), peeColor(o.peeColor) {}

  engine::AnimationCurve animCurve;
  std::shared_ptr<ColorInfo> colorInfo;
  std::string psPath;
  engine::Ref<engine::ParticleSystem> ps;
  float animLength = 1;  // the clip's length, the splash's duration
  engine::AnimationCurve FadeIn, FadeOut;

  // Must come before the splash's first frame.
  void SetColor(int colorSlot);
  void Reset();

  // Read-back.
  engine::Color color() const { return peeColor; }
  const engine::MaterialPtr& material() const { return material_; }
  float timeCurve() const { return timeCurve_; }
  float displacement() const { return displacement_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Color peeColor = engine::Color::White();
  engine::MaterialPtr material_;
  float displacement_ = 0;
  float timeCurve_ = 0;
  float animationTime_ = 1;
  float scaleOrig_ = 1;
};

// On the fake-stickbone particles of an affected dog: tints the dog's rim,
// the effect's two systems and the arrow images with a match colour; the
// rim goes off again with the effect.
class BoneColorHeritage : public engine::Cloneable<BoneColorHeritage> {
 public:
  BoneColorHeritage() = default;
  BoneColorHeritage(const BoneColorHeritage& o)
      : Cloneable(o), colorChart(o.colorChart), ps1Path(o.ps1Path), ps2Path(o.ps2Path), rimAmount(o.rimAmount),
        rimIntensity(o.rimIntensity) {}

  std::shared_ptr<ColorInfo> colorChart;
  std::string ps1Path, ps2Path;
  engine::Ref<engine::ParticleSystem> ps1, ps2;
  float rimAmount = 1.5f;
  float rimIntensity = 1.31f;

  // ID: a match colour slot, 0 to 3. The last number is not read.
  void SetColor(const engine::MaterialPtr& dogMat, engine::Image* arrow1, engine::Image* arrow2, int ID, int originalColor);
  // The same for an arrow drawn with a material of its own: its "_Color".
  void SetColor(const engine::MaterialPtr& dogMat, const engine::MaterialPtr& arrowMat, int ID);
  void setActiveRim(bool b);

  const engine::MaterialPtr& materialDog() const { return _materialDog; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The dog's rim and both systems in the slot's colour; none (logged) for
  // a slot outside 0 to 3 or without a palette.
  std::optional<engine::Color> Tint(const engine::MaterialPtr& dogMat, int ID);

  engine::MaterialPtr _materialDog;
};

// The home dog's digging dust at its root and both front legs.
class DogDiggingParticles : public engine::Component {
 public:
  engine::Ref<engine::Transform> root, legL, legR;
  engine::Ref<engine::GameObject> dustRoot, dustL, dustR;  // templates
  std::vector<engine::Ref<engine::ParticleSystem>> particlesRoot, particlesL, particlesR;

  void StartDigging();
  // Reached by the message "StopDigging" sent to the dog's components.
  void StopDigging();

  // The dust instances spawned by the last StartDigging.
  const std::vector<engine::Ref<engine::GameObject>>& spawned() const { return spawned_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<engine::Ref<engine::GameObject>> spawned_;
};
