#pragma once
// Drives the offset of a shine texture on an image from an animated value.

#include "engine/objects/component.h"
#include "engine/render/material.h"
#include "engine/time/routine.h"
#include "engine/math/vector.h"

class ShineAnim : public engine::Component {
 public:
  static constexpr const char* kShineTexture = "_ShineTex";
  // The horizontal offset; written by an animation clip.
  float animValue = 0;
  // Moves animValue from `from` to `to` over `duration` seconds, once;
  // a sweep already running gives way to it.
  void Sweep(float from, float to, float duration);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::MaterialPtr _mat;
  engine::Vector2 _dummyValue;
  engine::RoutineHandle _sweep{};
  engine::Routine Sweeping(float from, float to, float duration);
};

// Binds a screen-space interface layer to the scene's main camera.
class SetCanvasCameraReference : public engine::Component {
 protected:
  void Awake() override;
};
