/*
 * Brings angles into one turn, clamps vectors by component or by length, and tells whether a boxed
 * value holds a number.
 */
#include "framework/core/math_helper.h"

#include <cstdint>

namespace Zelvo {

float MathHelper::RadianNormalized(float angleRadians) {
  float r = std::fmod(angleRadians, TwoPi);
  return r < 0 ? r + TwoPi : r;
}

float MathHelper::DegreeNormalized(float angleDegrees) {
  float r = std::fmod(angleDegrees, 360.0f);
  // fmod keeps the sign of its input, so -90 stays -90 and needs a full turn added to give 270.
  return r < 0 ? r + 360.0f : r;
}

float MathHelper::WrapAngle(float angle) {
  float r = static_cast<float>(std::remainder(static_cast<double>(angle), static_cast<double>(TwoPi)));
  if (r <= -3.141593f) return r + 6.283185f;
  if (r > 3.141593f) return r - 6.283185f;
  return r;
}

namespace {
// The lower bound is tested first, unlike Clamp: with min 2 and max 1, -1 gives 2. A NaN fails
// both tests and comes back unchanged.
float ClampOne(float c, float min, float max) { return c < min ? min : (c > max ? max : c); }
}  // namespace

engine::Vector2 MathHelper::ClampComponents(engine::Vector2 v, float min, float max) {
  return {ClampOne(v.x, min, max), ClampOne(v.y, min, max)};
}

engine::Vector3 MathHelper::ClampComponents(engine::Vector3 v, float min, float max) {
  return {ClampOne(v.x, min, max), ClampOne(v.y, min, max), ClampOne(v.z, min, max)};
}

engine::Vector2 MathHelper::ClampMagnitude(engine::Vector2 v, float min, float max) {
  return v.Normalized() * ClampOne(v.Magnitude(), min, max);
}

engine::Vector3 MathHelper::ClampMagnitude(engine::Vector3 v, float min, float max) {
  // (0, 10, 0) held to 1..2 becomes (0, 1, 0) * 2. A zero vector has no direction and stays zero,
  // even with min above 0.
  return v.Normalized() * ClampOne(v.Magnitude(), min, max);
}

bool MathHelper::IsNumber(const std::any& value) {
  if (!value.has_value()) return false;
  const std::type_info& t = value.type();
  // typeid matches exact types without conversion. long and long long are distinct types even at
  // equal width, so both are listed.
  return t == typeid(std::int8_t) || t == typeid(std::uint8_t) || t == typeid(std::int16_t) ||
         t == typeid(std::uint16_t) || t == typeid(std::int32_t) || t == typeid(std::uint32_t) ||
         t == typeid(long) || t == typeid(unsigned long) || t == typeid(long long) ||
         t == typeid(unsigned long long) || t == typeid(float) || t == typeid(double) ||
         t == typeid(long double);
}

}  // namespace Zelvo
