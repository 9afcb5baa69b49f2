/*
 * Keeps the geometry and motion of one touch. The constructor and Update append timed points to a
 * path, and each Update derives speed, acceleration and state from the step since the last point.
 * Position reads the end of that path.
 */
#include "framework/services/input/touch_ex.h"

#include <cmath>
#include <cstdio>

#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/time/time.h"

namespace Zelvo::In {

int NowMilliseconds() { return static_cast<int>(engine::Time::RealtimeSinceStartup() * 1000.0); }

float TouchPoint::GetDistance(float x, float y) const { return std::sqrt(GetDistanceSqr(x, y)); }

float TouchPoint::GetDistanceSqr(float x, float y) const {
  const float dx = x - xpos, dy = y - ypos;
  return dx * dx + dy * dy;
}

// Angles start at the negative x direction and grow through positive y. From (0, 0), the point
// (-1, 0) gives 0, (0, 1) gives 90 degrees, (1, 0) gives 180 and (0, -1) gives 270.
float TouchPoint::GetAngle(float x, float y) const {
  const double d = GetDistance(x, y);
  const float a = static_cast<float>(std::asin((x - xpos) / d) + 3.14159265358979323846 / 2);
  return y - ypos < 0 ? 6.2831855f - a : a;
}

float TouchPoint::GetAngleDegrees(float x, float y) const { return GetAngle(x, y) / 3.1415927f * 180.0f; }

// std::lrint rounds halves to the even neighbour in the default mode.
int TouchPoint::GetScreenX(int width) const { return static_cast<int>(std::lrint(xpos * static_cast<float>(width))); }
int TouchPoint::GetScreenY(int height) const {
  return static_cast<int>(std::lrint(ypos * static_cast<float>(height)));
}

TouchEx::TouchEx(int id, float x, float y) : TouchPoint(x, y, NowMilliseconds()), id_(id) {
  path.emplace_back(x, y, NowMilliseconds());
}

// Leaves the path empty, so Position() is zero until the first Update.
TouchEx::TouchEx(int id) : TouchPoint(0, 0, NowMilliseconds()), id_(id) {}

void TouchEx::Update(float x, float y) {
  const int now = NowMilliseconds();
  // Copied before the base update, which overwrites xpos and ypos, and before the path grows and
  // may move its points.
  const TouchPoint prev = path.empty() ? TouchPoint(xpos, ypos, now) : path.back();
  TouchPoint::Update(x, y);
  const float dx = x - prev.xpos, dy = y - prev.ypos;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float old = motion_speed;
  const float dt = engine::Time::DeltaTime();
  x_speed = dx / dt;
  y_speed = dy / dt;
  motion_speed = d / dt;
  // With dt 0.1, a step of 10 gives a speed of 100; after a speed of 50 the acceleration is 500.
  motion_accel = (motion_speed - old) / dt;
  path.emplace_back(x, y, now);
  if (motion_accel > 0)
    state = TOUCH_ACCELERATING;
  else if (motion_accel < 0)
    state = TOUCH_DECELERATING;
  else
    state = TOUCH_STOPPED;
}

engine::Vector3 TouchEx::Position() const {
  if (path.empty()) return engine::Vector3::Zero();
  return {path.back().xpos, path.back().ypos, 11};
}

// Projects the current mouse position; the path only decides whether the result is zero.
engine::Vector3 TouchEx::Position2() const {
  if (path.empty()) return engine::Vector3::Zero();
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return engine::Vector3::Zero();
  return camera->ScreenToWorldPoint(engine::Input::MousePosition());
}

std::string TouchEx::ToString() const {
  const engine::Vector3 p = Position();
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "[TouchEx: Position=(%.1f, %.1f, %.1f), ID=%d]", p.x, p.y, p.z, id_);
  return buffer;
}

}  // namespace Zelvo::In
