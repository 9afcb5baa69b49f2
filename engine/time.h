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

// Frame timing, read anywhere on the main thread. The world writes it.
class Time {
 public:
  static float DeltaTime() { return delta_; }
  static float UnscaledDeltaTime() { return unscaledDelta_; }
  // Seconds of game time since start-up (scaled).
  static double GameTime() { return time_; }
  static double UnscaledTime() { return unscaledTime_; }
  static float TimeScale() { return timeScale_; }
  static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  static float FixedDeltaTime() { return fixedDelta_; }
  static void SetFixedDeltaTime(float step) { fixedDelta_ = step > 0 ? step : fixedDelta_; }
  static std::int64_t FrameCount() { return frameCount_; }
  // Waits and delays count as due this close to their time: game time sums
  // float frame deltas, so "0.1 three times" can fall a few ulps short of 0.3.
  static constexpr double kDueTolerance = 1e-5;
  // True while physics steps run, so DeltaTime() reads the fixed step.
  static bool InFixedTimeStep() { return inFixedStep_; }

  static double RealtimeSinceStartup() { return Clock().RealtimeSinceStartup(); }
  static std::int64_t UtcNowUnixMs() { return Clock().UtcNowUnixMs(); }

  static const DeviceClock& Clock();
  // Installs a clock; nullptr restores the system clock.
  static void SetClock(std::shared_ptr<DeviceClock> clock);

 private:
  friend class World;
  static inline float delta_ = 0;
  static inline float unscaledDelta_ = 0;
  static inline double time_ = 0;
  static inline double unscaledTime_ = 0;
  static inline float timeScale_ = 1;
  static inline float fixedDelta_ = 0.02f;
  static inline std::int64_t frameCount_ = 0;
  static inline bool inFixedStep_ = false;
};

}  // namespace engine
