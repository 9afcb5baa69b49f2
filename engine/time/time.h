#pragma once
// Frame time of the engine and the device clocks. Every clock can be
// replaced, so tests decide what "now" is.

#include <cstdint>
#include <memory>

namespace engine {

// The device's wall clock: UTC now and the local zone's offset.
class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  virtual std::int64_t UtcNowUnixMs() const = 0;
  // Offset of local time from UTC at the given instant, in minutes.
  virtual int LocalOffsetMinutes(std::int64_t utcUnixMs) const = 0;
  // Seconds since the process started, counted by a monotonic clock.
  virtual double RealtimeSinceStartup() const = 0;
};

// A zone offset in whole minutes as a .NET runtime gives it, since the
// record is shared with .NET readers and writers: the zone's standard offset
// in force now is cut to whole minutes, and the distance of the offset from
// that, toward zero. Asia/Kathmandu before 1920 (+05:41:16, standard +05:45
// today) gives +05:42. Offsets in whole minutes stay as they are.
int WholeMinutesOffset(int offsetSeconds, int standardOffsetSeconds);

// The operating system's clocks and time zone.
class SystemClock final : public DeviceClock {
 public:
  SystemClock();
  std::int64_t UtcNowUnixMs() const override;
  int LocalOffsetMinutes(std::int64_t utcUnixMs) const override;
  double RealtimeSinceStartup() const override;

 private:
  std::int64_t startNs_;
};

// A clock that moves only when told to.
class ManualClock final : public DeviceClock {
 public:
  explicit ManualClock(std::int64_t utcUnixMs = 0, int offsetMinutes = 0)
      : utcMs_(utcUnixMs), offsetMinutes_(offsetMinutes) {}
  std::int64_t UtcNowUnixMs() const override { return utcMs_; }
  int LocalOffsetMinutes(std::int64_t) const override { return offsetMinutes_; }
  double RealtimeSinceStartup() const override { return realtime_; }

  void SetUtcNowUnixMs(std::int64_t ms) { utcMs_ = ms; }
  void SetLocalOffsetMinutes(int minutes) { offsetMinutes_ = minutes; }
  void AdvanceSeconds(double seconds) {
    utcMs_ += static_cast<std::int64_t>(seconds * 1000.0);
    realtime_ += seconds;
  }

 private:
  std::int64_t utcMs_;
  int offsetMinutes_;
  double realtime_ = 0;
};

// The frame timing of one world, written by its frame loop.
struct FrameTime {
  float delta = 0;
  float unscaledDelta = 0;
  double time = 0;  // scaled
  double unscaledTime = 0;
  float timeScale = 1;
  float fixedDelta = 0.02f;
  std::int64_t frameCount = 0;
  bool inFixedStep = false;
};

// Frame timing of the current world, read anywhere on the main thread.
class Time {
 public:
  static float DeltaTime() { return frame_->delta; }
  static float UnscaledDeltaTime() { return frame_->unscaledDelta; }
  // Seconds of game time since the world started (scaled).
  static double GameTime() { return frame_->time; }
  static double UnscaledTime() { return frame_->unscaledTime; }
  static float TimeScale() { return frame_->timeScale; }
  static void SetTimeScale(float scale) { frame_->timeScale = scale < 0 ? 0 : scale; }
  static float FixedDeltaTime() { return frame_->fixedDelta; }
  static void SetFixedDeltaTime(float step) { frame_->fixedDelta = step > 0 ? step : frame_->fixedDelta; }
  static std::int64_t FrameCount() { return frame_->frameCount; }
  // Waits and delays count as due this close to their time: game time sums
  // float frame deltas, so "0.1 three times" can fall a few ulps short of 0.3.
  static constexpr double kDueTolerance = 1e-5;
  // True while physics steps run, so DeltaTime() reads the fixed step.
  static bool InFixedTimeStep() { return frame_->inFixedStep; }

  static double RealtimeSinceStartup() { return Clock().RealtimeSinceStartup(); }
  static std::int64_t UtcNowUnixMs() { return Clock().UtcNowUnixMs(); }

  static const DeviceClock& Clock();
  // Installs a clock; nullptr restores the system clock.
  static void SetClock(std::shared_ptr<DeviceClock> clock);

 private:
  friend class World;
  static inline FrameTime initial_;  // read before any world exists
  static inline FrameTime* frame_ = &initial_;
};

}  // namespace engine
