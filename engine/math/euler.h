#pragma once
// Euler angles read back from a rotation, the inverse of Quaternion::Euler
// (Z, then X, then Y): each angle in [0, 360). At x = 90 or 270 only the
// sum of y and z is fixed; z is read as 0 then.

#include "engine/math/vector.h"

namespace engine {

Vector3 EulerAngles(Quaternion q);
// An angle in degrees brought into [0, 360).
float WrapDegrees(float degrees);

}  // namespace engine
