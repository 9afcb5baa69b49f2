#pragma once
// One touch as the pointer hooks and interface tests see it.

#include "engine/math/vector.h"
#include "engine/physics/physics.h"

namespace engine {

struct PointerEventData {
  Vector2 position;       // screen pixels from the bottom left, now
  int pointerId = 0;      // the finger (the tracked touch's id)
  Vector2 pressPosition;  // where the touch began
  Vector2 delta;          // since the last event of this touch
  // The collider hit when the touch began, where and how far along the ray.
  // Its collider is none once that collider is gone.
  RaycastHit pressHit;
  // For an up: the platform cancelled the touch rather than the finger
  // leaving the screen.
  bool canceled = false;
};

}  // namespace engine
