#pragma once
// Rotation maths on top of the value types: dot products, angles, spherical
// interpolation, look and from-to rotations. Same conventions as the value
// types (left-handed, y up, +z forward); angles are in degrees.

#include "engine/math/vector.h"

namespace engine {

float Dot(Quaternion a, Quaternion b);
// Unit length; the identity for a quaternion too small to normalise.
Quaternion Normalize(Quaternion q);
// The angle between two rotations, 0 to 180.
float Angle(Quaternion a, Quaternion b);
// The angle between two directions, 0 to 180; 0 when either is too short.
float Angle(Vector3 from, Vector3 to);

// Along the shorter arc; t is clamped to [0, 1].
Quaternion Slerp(Quaternion a, Quaternion b, float t);
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);

// The rotation whose +z points along forward and whose +y lies as close to
// up as it can. The identity for a zero forward; when up is parallel to
// forward, the shortest turn from +z to forward.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
// The shortest rotation that turns direction from into direction to.
Quaternion FromToRotation(Vector3 from, Vector3 to);

// a + (b - a) * t with t clamped to [0, 1].
float Lerp(float a, float b, float t);
float Clamp01(float t);

}  // namespace engine
