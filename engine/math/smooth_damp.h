#pragma once
// Critically damped smoothing toward a target: each call moves current a
// frame's step (dt seconds) toward target, carrying velocity from call to
// call; smoothTime is roughly the time to reach it. It never overshoots.

#include <algorithm>

#include "engine/math/vector.h"

namespace engine {

inline Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 change = current - target;
  const Vector3 temp = (velocity + change * omega) * dt;
  velocity = (velocity - temp * omega) * exp;
  Vector3 output = target + (change + temp) * exp;
  if (Vector3::Dot(target - current, output - target) > 0) {
    output = target;
    velocity = (output - target) / std::max(dt, 1e-6f);
  }
  return output;
}

inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  Vector3 v{0, velocity, 0};
  const float out = SmoothDamp(Vector3{0, current, 0}, Vector3{0, target, 0}, v, smoothTime, dt).y;
  velocity = v.y;
  return out;
}

}  // namespace engine
