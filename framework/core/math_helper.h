#pragma once
// Float constants and small numeric helpers of the framework.

#include <any>
#include <cmath>
#include <type_traits>

#include "engine/math/vector.h"

namespace Zelvo {

struct MathHelper {
  static constexpr float E = 2.7182817f;
  static constexpr float Log10E = 0.4342945f;
  static constexpr float Log2E = 1.442695f;
  static constexpr float Pi = 3.1415927f;
  static constexpr float PiOver2 = 1.5707964f;
  static constexpr float PiOver4 = 0.7853982f;
  static constexpr float TwoPi = 6.2831855f;
  static constexpr float Epsilon = 1e-6f;

  static float ToRadians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * 0.017453292519943295);
  }
  static float ToDegrees(float radians) {
    return static_cast<float>(static_cast<double>(radians) * 57.29577951308232);
  }
  // Into [0, 2π) and [0, 360).
  static float RadianNormalized(float angleRadians);
  static float DegreeNormalized(float angleDegrees);
  // Into about (-π, π].
  static float WrapAngle(float angle);

  static engine::Vector2 ClampComponents(engine::Vector2 v, float min, float max);
  static engine::Vector3 ClampComponents(engine::Vector3 v, float min, float max);
  static engine::Vector2 ClampMagnitude(engine::Vector2 v, float min, float max);
  static engine::Vector3 ClampMagnitude(engine::Vector3 v, float min, float max);

  // Orders values as the platform's comparison does: a float NaN sorts
  // below every number.
  template <class T>
  static int Compare(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
      if (a < b) return -1;
      if (a > b) return 1;
      if (a == b) return 0;
      return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
    } else {
      return a < b ? -1 : (b < a ? 1 : 0);
    }
  }

  // The upper bound is tested first, so min above max gives max.
  template <class T>
  static T Clamp(T value, T min, T max) {
    if (Compare(value, max) > 0) return max;
    if (Compare(value, min) < 0) return min;
    return value;
  }
  // Ties give the second argument.
  template <class T>
  static T Max(T value1, T value2) {
    return Compare(value1, value2) > 0 ? value1 : value2;
  }
  template <class T>
  static T Min(T value1, T value2) {
    return Compare(value1, value2) < 0 ? value1 : value2;
  }

  // Not clamped: a ratio outside [0, 1] extrapolates.
  static float Lerp(float a, float b, float ratio) { return b * ratio + (1 - ratio) * a; }
  static bool Approximately(float one, float another, float epsilon = Epsilon) {
    return std::abs(one - another) <= epsilon;
  }

  // Whether the boxed value is a signed or unsigned integer of 8 to 64
  // bits, a float, a double or a long double (the platform's decimal).
  static bool IsNumber(const std::any& value);
};

}  // namespace Zelvo
