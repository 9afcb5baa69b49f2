#pragma once
// Timed touch samples and tracked touches. A TouchEx follows one finger (or
// the pointer) from its start to its end, with every sampled position, the
// last step's speeds and its acceleration.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace Zelvo::In {

class TouchPoint {
 public:
  float xpos = 0;
  float ypos = 0;
  int time = 0;  // milliseconds since the application started

  TouchPoint() = default;
  TouchPoint(float x, float y, int t) : xpos(x), ypos(y), time(t) {}
  TouchPoint(const TouchPoint&) = default;
  TouchPoint& operator=(const TouchPoint&) = default;
  virtual ~TouchPoint() = default;

  void Set(const TouchPoint& other) {
    xpos = other.xpos;
    ypos = other.ypos;
    time = other.time;
  }

  virtual void Update(float x, float y) {
    xpos = x;
    ypos = y;
  }

  float GetX() const { return xpos; }
  float GetY() const { return ypos; }
  int GetTime() const { return time; }

  float GetDistance(float x, float y) const;
  float GetDistance(const TouchPoint& p) const { return GetDistance(p.xpos, p.ypos); }
  float GetDistanceSqr(float x, float y) const;
  float GetDistanceSqr(const TouchPoint& p) const { return GetDistanceSqr(p.xpos, p.ypos); }

  // Direction to the other point in radians, in [0, 2π); not a number for
  // coincident points.
  float GetAngle(float x, float y) const;
  float GetAngle(const TouchPoint& p) const { return GetAngle(p.xpos, p.ypos); }
  float GetAngleDegrees(float x, float y) const;
  float GetAngleDegrees(const TouchPoint& p) const { return GetAngleDegrees(p.xpos, p.ypos); }

  // The point taken as a fraction of the screen, in whole pixels.
  int GetScreenX(int width) const;
  int GetScreenY(int height) const;
};

class TouchEx : public TouchPoint {
 public:
  static constexpr int TOUCH_ADDED = 0;
  static constexpr int TOUCH_ACCELERATING = 1;
  static constexpr int TOUCH_DECELERATING = 2;
  static constexpr int TOUCH_STOPPED = 3;
  static constexpr int TOUCH_REMOVED = 4;

  float x_speed = 0;
  float y_speed = 0;
  float motion_speed = 0;
  float motion_accel = 0;
  std::vector<TouchPoint> path;
  int state = TOUCH_ADDED;

  TouchEx(int id, float x, float y);
  explicit TouchEx(int id);

  virtual std::string ToString() const;
  void Update(float x, float y) override;
  // A step of zero distance.
  void Stop() { Update(xpos, ypos); }
  bool IsMoving() const { return state == TOUCH_ACCELERATING || state == TOUCH_DECELERATING; }

  // The last sampled point at z = 11; zero without samples.
  engine::Vector3 Position() const;
  // The world point under the pointer, seen by the main camera.
  engine::Vector3 Position2() const;
  const std::vector<TouchPoint>& Path() const { return path; }
  int ID() const { return id_; }

 private:
  int id_;
};

using TouchExPtr = std::shared_ptr<TouchEx>;

// Milliseconds of real time since start-up, truncated.
int NowMilliseconds();

}  // namespace Zelvo::In
