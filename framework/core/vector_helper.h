#pragma once
// Direction, distance, interpolation and comparison of vectors.

#include "engine/math/vector.h"

namespace Zelvo {

struct VectorHelper {
  // Normalised target - origin (zero when the points coincide).
  static engine::Vector3 GetDirection(engine::Vector3 origin, engine::Vector3 target);
  static float GetDistance(engine::Vector3 origin, engine::Vector3 target);
  // The parameter of currPos on the line from a to b, read from the first
  // axis (x, then z, then y) along which a and b differ; 0 when none does.
  static float GetParametricTVector(engine::Vector3 b, engine::Vector3 a, engine::Vector3 currPos);

  static engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, float ratio);
  static engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float ratio);
  static engine::Vector4 Lerp(engine::Vector4 a, engine::Vector4 b, float ratio);
  static engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, engine::Vector2 ratio);
  static engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, engine::Vector3 ratio);
  static engine::Vector4 Lerp(engine::Vector4 a, engine::Vector4 b, engine::Vector4 ratio);

  // Every component within epsilon; the comparison is also written to the
  // debug log.
  static bool Approximately(engine::Vector3 one, engine::Vector3 another, float epsilon);

  // Up, down, right or left, whichever the normalised vector leans to by at
  // least 0.5 (tested in that order); depth and zero vectors give left.
  static engine::Vector3 Direction(engine::Vector3 v);
};

}  // namespace Zelvo
