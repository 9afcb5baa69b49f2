/*
 * Implements the quaternion and direction operations that need square roots or trigonometry.
 * Inputs are normalised first where a formula needs unit length, and cosines are bounded before
 * acos, since rounding just past 1 would give NaN. Degenerate input falls back to the identity, a
 * zero angle or a substitute axis.
 */
#include "engine/math/rotation.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kRadToDeg = 57.29577951308232f;
}  // namespace

float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quaternion Normalize(Quaternion q) {
  const float m = std::sqrt(Dot(q, q));
  if (m < 1e-6f) return Quaternion::Identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

float Angle(Quaternion a, Quaternion b) {
  // The dot product of unit quaternions is the cosine of half the turn, hence the doubling below.
  // Its sign is dropped because q and -q are the same rotation.
  const float d = std::min(std::fabs(Dot(Normalize(a), Normalize(b))), 1.0f);
  // Within rounding of the same rotation.
  if (d > 1.0f - 1e-6f) return 0;
  return std::acos(d) * 2.0f * kRadToDeg;
}

float Angle(Vector3 from, Vector3 to) {
  const float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
  if (denominator < 1e-15f) return 0;
  const float c = std::clamp(Vector3::Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(c) * kRadToDeg;
}

Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  a = Normalize(a);
  b = Normalize(b);
  float cosTheta = Dot(a, b);
  // Negating b keeps its rotation but moves it to the near side of a.
  if (cosTheta < 0) {  // the shorter arc
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa, wb;
  if (cosTheta > 0.9995f) {
    // Nearly equal: a normalised straight line is exact enough.
    wa = 1 - t;
    wb = t;
  } else {
    // For a 90 degree turn theta is 45 degrees, so t = 0.5 gives both weights sin 22.5 / sin 45,
    // about 0.541.
    const float theta = std::acos(cosTheta);
    const float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quaternion FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 f = from.Normalized();
  const Vector3 t = to.Normalized();
  if (f == Vector3::Zero() || t == Vector3::Zero()) return Quaternion::Identity();
  const float d = std::clamp(Vector3::Dot(f, t), -1.0f, 1.0f);
  if (d > 1.0f - 1e-6f) return Quaternion::Identity();
  if (d < -1.0f + 1e-6f) {
    // Opposite directions: half a turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(Vector3::Right(), f);
    // When from lies along x the first cross product vanishes, so the up axis stands in.
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), f);
    return Quaternion::AngleAxis(180.0f, axis);
  }
  // The cross product is not unit length here; AngleAxis normalises it.
  return Quaternion::AngleAxis(std::acos(d) * kRadToDeg, Vector3::Cross(f, t));
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 z = forward.Normalized();
  if (z == Vector3::Zero()) return Quaternion::Identity();
  Vector3 x = Vector3::Cross(up, z);
  // Without a usable sideways axis, as when up is zero or parallel to forward, the roll cannot be
  // derived from up.
  if (x.SqrMagnitude() < 1e-12f) return FromToRotation(Vector3::Forward(), z);
  x = x.Normalized();
  const Vector3 y = Vector3::Cross(z, x);
  // The rotation matrix has the columns x, y, z.
  const float m00 = x.x, m01 = y.x, m02 = z.x;
  const float m10 = x.y, m11 = y.y, m12 = z.y;
  const float m20 = x.z, m21 = y.z, m22 = z.z;
  // The branches pick a quaternion component that is large enough to divide by. Looking along -z
  // gives the diagonal -1, 1, -1 and trace -1, so the m11 branch runs with s = 4 and yields (0, 1,
  // 0, 0).
  const float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Normalize(q);
}

// NaN fails both comparisons and passes through unchanged.
float Clamp01(float t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

}  // namespace engine
