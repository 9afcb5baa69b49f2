#pragma once
// Group settings of an interface element and everything under it: one alpha,
// one interactable switch and one touch-blocking switch.

#include "engine/objects/component.h"

namespace engine {

class CanvasGroup final : public Cloneable<CanvasGroup> {
 public:
  float alpha() const { return alpha_; }
  // Clamped to 0..1.
  void SetAlpha(float value) { alpha_ = value < 0 ? 0 : value > 1 ? 1 : value; }
  bool interactable = true;
  bool blocksRaycasts = true;
  // Groups above this one are not consulted.
  bool ignoreParentGroups = false;

 private:
  float alpha_ = 1;
};

}  // namespace engine
