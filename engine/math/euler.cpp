/*
 * Reads pitch, yaw and roll out of a quaternion through the matching rotation matrix entries, then
 * wraps the results in degrees.
 */
#include "engine/math/euler.h"

#include <algorithm>
#include <cmath>

#include "engine/math/rotation.h"

namespace engine {

namespace {

constexpr float kToDegrees = 180.0f / 3.14159265358979f;

}  // namespace

float WrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  // fmod keeps the sign of its input, so -450 gives -90 here and the next step lifts it to 270.
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;  // a tiny negative angle rounds up to 360
  return a + 0.0f;                // no -0
}

Vector3 EulerAngles(Quaternion q) {
  q = Normalize(q);
  const float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  const float m02 = 2 * (q.x * q.z + q.w * q.y);
  const float m10 = 2 * (q.x * q.y + q.w * q.z);
  const float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  const float m12 = 2 * (q.y * q.z - q.w * q.x);
  const float m20 = 2 * (q.x * q.z - q.w * q.y);
  const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  const float sx = std::clamp(-m12, -1.0f, 1.0f);
  // asin yields only -90 to 90, so a rotation made with x = 100 reads back as the equal (80, 180,
  // 180).
  const float x = std::asin(sx);
  float y, z;
  // Within about 0.26 degrees of the pole cos x nearly vanishes, leaving both atan2 calls below
  // with noise.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m02, m22);
    z = std::atan2(m10, m11);
  } else {
    y = std::atan2(-m20, m00);
    z = 0;
  }
  return {WrapDegrees(x * kToDegrees), WrapDegrees(y * kToDegrees), WrapDegrees(z * kToDegrees)};
}

}  // namespace engine
