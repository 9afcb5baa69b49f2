/*
 * Supplies the engine's device clock: wall time, time since startup and the local offset from UTC.
 * Time reads whichever DeviceClock is installed, a SystemClock unless SetClock replaces it.
 * Startup time comes from the steady clock, so changes to the system's wall time don't move it.
 */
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

struct ZoneAt {
  int offsetSeconds;
  bool daylight;
};
ZoneAt Zone(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return {static_cast<int>(local.tm_gmtoff), local.tm_isdst > 0};
}
// The standard offset in force now: now's, or, in summer time, the last
// standard time before it.
int StandardOffsetNow() {
  constexpr std::time_t kMonth = 30 * 24 * 3600;
  const std::time_t now = std::time(nullptr);
  // Thirteen steps of 30 days look back 390 days, more than a full year, so the search crosses
  // every season.
  for (int back = 0; back <= 13; ++back)
    if (const ZoneAt z = Zone(now - back * kMonth); !z.daylight) return z.offsetSeconds;
  return Zone(now).offsetSeconds;
}
}  // namespace

SystemClock::SystemClock() : startNs_(MonotonicNs()) {}

std::int64_t SystemClock::UtcNowUnixMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int WholeMinutesOffset(int offsetSeconds, int standardOffsetSeconds) {
  // Integer division cuts toward zero, as .NET's TimeSpan(hours, minutes, 0) does.
  const int standard = standardOffsetSeconds / 60 * 60;
  // Cutting in two parts can differ from cutting once: offset -1521 with standard -3600 gives -60
  // + 34 = -26 minutes, where -1521 / 60 gives -25.
  return (standard + (offsetSeconds - standard) / 60 * 60) / 60;
}

int SystemClock::LocalOffsetMinutes(std::int64_t utcUnixMs) const {
  const int offset = Zone(static_cast<std::time_t>(utcUnixMs / 1000)).offsetSeconds;
  if (offset % 60 == 0) return offset / 60;
  return WholeMinutesOffset(offset, StandardOffsetNow());
}

double SystemClock::RealtimeSinceStartup() const {
  return static_cast<double>(MonotonicNs() - startNs_) / 1e9;
}

const DeviceClock& Time::Clock() { return *InstalledClock(); }

void Time::SetClock(std::shared_ptr<DeviceClock> clock) {
  // Null installs a fresh SystemClock, whose startup time begins again at zero.
  InstalledClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace engine
