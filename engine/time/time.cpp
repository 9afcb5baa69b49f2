#include "engine/time/time.h"

#include <chrono>
#include <ctime>

namespace engine {

namespace {
std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::shared_ptr<DeviceClock>& InstalledClock() {
  static std::shared_ptr<DeviceClock> clock = std::make_shared<SystemClock>();
  return clock;
}
}  // namespace

SystemClock::SystemClock() : startNs_(MonotonicNs()) {}

std::int64_t SystemClock::UtcNowUnixMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int SystemClock::LocalOffsetMinutes(std::int64_t utcUnixMs) const {
  std::time_t t = static_cast<std::time_t>(utcUnixMs / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<int>(local.tm_gmtoff / 60);
}

double SystemClock::RealtimeSinceStartup() const {
  return static_cast<double>(MonotonicNs() - startNs_) / 1e9;
}

const DeviceClock& Time::Clock() { return *InstalledClock(); }

void Time::SetClock(std::shared_ptr<DeviceClock> clock) {
  InstalledClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace engine
