/*
 * Computes directions, distances, line parameters and blends of vectors, compares two vectors
 * within a tolerance and snaps a vector to up, down, right or left. The functions keep no state;
 * the blends with one ratio per component share a scalar helper, and the comparison also logs its
 * outcome.
 */
#include "framework/core/vector_helper.h"

#include <cmath>
#include <string>

#include "framework/core/debug_log.h"
#include "framework/core/serialization/xml_values.h"

namespace Zelvo {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

Vector3 VectorHelper::GetDirection(Vector3 origin, Vector3 target) { return (target - origin).Normalized(); }

float VectorHelper::GetDistance(Vector3 origin, Vector3 target) { return (target - origin).Magnitude(); }

// The end point b comes before the start a. Only one axis of p is read, so p need not lie on the
// line: b.x 10, a.x 0 and p.x 2.5 give 0.25 whatever p.y and p.z are.
float VectorHelper::GetParametricTVector(Vector3 b, Vector3 a, Vector3 p) {
  if (b.x != a.x) return (p.x - a.x) / (b.x - a.x);
  if (b.z != a.z) return (p.z - a.z) / (b.z - a.z);
  if (b.y != a.y) return (p.y - a.y) / (b.y - a.y);
  return 0;
}

Vector2 VectorHelper::Lerp(Vector2 a, Vector2 b, float r) { return a * (1 - r) + b * r; }
Vector3 VectorHelper::Lerp(Vector3 a, Vector3 b, float r) { return a * (1 - r) + b * r; }
Vector4 VectorHelper::Lerp(Vector4 a, Vector4 b, float r) { return a * (1 - r) + b * r; }

namespace {
// The ratio is not clamped, so it can extrapolate: a 0, b 2 and r 2 give 4.
float LerpOne(float a, float b, float r) { return b * r + (1 - r) * a; }
}  // namespace

Vector2 VectorHelper::Lerp(Vector2 a, Vector2 b, Vector2 r) {
  return {LerpOne(a.x, b.x, r.x), LerpOne(a.y, b.y, r.y)};
}
Vector3 VectorHelper::Lerp(Vector3 a, Vector3 b, Vector3 r) {
  return {LerpOne(a.x, b.x, r.x), LerpOne(a.y, b.y, r.y), LerpOne(a.z, b.z, r.z)};
}
Vector4 VectorHelper::Lerp(Vector4 a, Vector4 b, Vector4 r) {
  return {LerpOne(a.x, b.x, r.x), LerpOne(a.y, b.y, r.y), LerpOne(a.z, b.z, r.z), LerpOne(a.w, b.w, r.w)};
}

bool VectorHelper::Approximately(Vector3 one, Vector3 another, float epsilon) {
  const float d[3] = {std::abs(one.x - another.x), std::abs(one.y - another.y), std::abs(one.z - another.z)};
  // The bound is inclusive, so equal vectors pass with epsilon 0; a NaN difference fails.
  const bool within[3] = {d[0] <= epsilon, d[1] <= epsilon, d[2] <= epsilon};
  const bool result = within[0] && within[1] && within[2];
  DebugLog::Log(result ? "True" : "False");
  const char* labels[3] = {"x-x: ", "y-y: ", "z-z: "};
  for (int i = 0; i < 3; ++i) {
    char buf[32];
    DebugLog::Log(std::string(labels[i]) + std::string(Xml::FormatFloat(d[i], buf)) + "? " +
                  (within[i] ? "True" : "False"));
  }
  return result;
}

Vector3 VectorHelper::Direction(Vector3 v) {
  const Vector3 n = v.Normalized();
  const float up = Vector3::Dot(n, Vector3::Up());
  // 0.5 is the cosine of 60 degrees. (1, 1, 0) normalises to about 0.71 on both axes and gives up,
  // because up is tested before right.
  if (up >= 0.5f) return Vector3::Up();
  if (up <= -0.5f) return -Vector3::Up();
  if (Vector3::Dot(n, Vector3::Right()) >= 0.5f) return Vector3::Right();
  return -Vector3::Right();
}

}  // namespace Zelvo
