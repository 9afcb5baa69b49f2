/*
 * Computes easing curves that map progress t, normally 0 to 1, to an eased value. Curves come as
 * an ease-in and an ease-out; InOutHelper joins such a pair through the IEasing interface, while
 * Back has its own combined form.
 */
#include "framework/core/easing.h"

#include <cmath>

namespace Zelvo {

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

// Each half runs its curve at double speed and half height: Quartic at t = 0.25 gives EaseIn(0.5)
// * 0.5 = 0.03125.
float Easing::InOutHelper(const IEasing& ease, float t) {
  if (t <= 0.5f) return ease.EaseIn(t * 2) * 0.5f;
  return ease.EaseOut((t - 0.5f) * 2) * 0.5f + 0.5f;
}

float Easing::Quartic::EaseIn(float t) const { return std::pow(t, 4.0f); }
// The even power is positive for t - 1, so it is subtracted from 1; the odd power in Quintic is
// negative and is added.
float Easing::Quartic::EaseOut(float t) const { return 1 - std::pow(t - 1, 4.0f); }

float Easing::Quintic::EaseIn(float t) const { return std::pow(t, 5.0f); }
float Easing::Quintic::EaseOut(float t) const { return std::pow(t - 1, 5.0f) + 1; }

float Easing::Sinusoidal::EaseIn(float t) const { return std::sin((t - 1) * kHalfPi) + 1; }
float Easing::Sinusoidal::EaseOut(float t) const { return std::sin(t * kHalfPi); }

// Starts at 2^-10, about 0.001, not at 0.
float Easing::Exponential::EaseIn(float t) const { return std::pow(2.0f, 10 * (t - 1)); }
float Easing::Exponential::EaseOut(float t) const { return 1 - std::pow(2.0f, -10 * t); }

float Easing::Circular::EaseIn(float t) const { return 1 - std::sqrt(1 - t * t); }
float Easing::Circular::EaseOut(float t) const {
  float u = t - 1;
  return std::sqrt(1 - u * u);
}

float Easing::Back::EaseIn(float t) const { return t * t * ((s + 1) * t - s); }
float Easing::Back::EaseOut(float t) const {
  float u = t - 1;
  return u * u * ((s + 1) * u + s) + 1;
}
float Easing::Back::EaseInOut(float t) const {
  float x = t * 2;
  if (x < 1) return 0.5f * (x * x * ((s2 + 1) * x - s2));
  float v = x - 2;
  return 0.5f * (v * v * ((s2 + 1) * v + s2) + 2);
}

// Four parabolas that meet at height 1; the later ones bottom out at 0.75, 0.9375 and 0.984375.
float Easing::Bounce::EaseOut(float t) const {
  if (t < 0.36363637f) return 7.5625f * t * t;
  if (t < 0.72727275f) {
    float u = t - 0.54545456f;
    return 7.5625f * u * u + 0.75f;
  }
  if (t < 0.90909094f) {
    float u = t - 0.8181818f;
    return 7.5625f * u * u + 0.9375f;
  }
  float u = t - 0.95454544f;
  return 7.5625f * u * u + 0.984375f;
}
float Easing::Bounce::EaseIn(float t) const { return 1 - EaseOut(1 - t); }

float Easing::Elastic::Calc(float t, bool easingIn) const {
  // The wave only decays to a factor of 2^-10, so the end points are returned exactly.
  if (t == 0 || t == 1) return t;
  constexpr float c = 1;
  const float sh = a < c ? p / 4 : std::asin(c / a) * 0.047746483f;
  if (easingIn) {
    float u = t - 1;
    return -(a * std::pow(2.0f, 10 * u) * std::sin((u - sh) * kTwoPi / p));
  }
  return a * std::pow(2.0f, -10 * t) * std::sin((t - sh) * kTwoPi / p) + c;
}

}  // namespace Zelvo
