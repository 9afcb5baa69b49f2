/*
 * Tests the replaceable device clock, the cutting of zone offsets to whole minutes, and the limits
 * on time scale and fixed step. The clock and the frame values are statics of Time, so what one
 * test sets stays set until something puts it back.
 */
#include "engine/time/time.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine {
namespace {

TEST(Clocks, ManualClockMovesOnlyWhenTold) {
  auto clock = std::make_shared<ManualClock>(1'700'000'000'000, 120);
  Time::SetClock(clock);
  EXPECT_EQ(Time::UtcNowUnixMs(), 1'700'000'000'000);
  EXPECT_EQ(Time::Clock().LocalOffsetMinutes(0), 120);
  EXPECT_EQ(Time::RealtimeSinceStartup(), 0);
  // 1.5 s adds 1500 ms to UTC, while the realtime counter runs on its own from 0.
  clock->AdvanceSeconds(1.5);
  EXPECT_EQ(Time::UtcNowUnixMs(), 1'700'000'001'500);
  EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup(), 1.5);
  clock->SetLocalOffsetMinutes(-300);
  EXPECT_EQ(Time::Clock().LocalOffsetMinutes(0), -300);
  // The installed clock outlives the test body, so the system clock is put back here.
  Time::SetClock(nullptr);
  EXPECT_GT(Time::UtcNowUnixMs(), 1'600'000'000'000);
}

// The minutes a .NET runtime writes for local times in zones whose offset
// then had seconds (the zones' rows as Mono 6.8 wrote them here).
TEST(Clocks, AnOffsetWithSecondsGetsTheMinutesOfADotNetRuntime) {
  struct Case {
    const char* zone;
    int offsetSeconds, standardSeconds, minutes;
  };
  // New York: -17762 s is 238 s from the standard -18000 s. Cut toward zero that is 3 minutes, and
  // -300 + 3 = -297, or -(4:57).
  const Case cases[] = {
      {"Asia/Kathmandu 1900", 5 * 3600 + 41 * 60 + 16, 5 * 3600 + 45 * 60, 5 * 60 + 42},
      {"Asia/Kolkata 1900", 5 * 3600 + 21 * 60 + 10, 5 * 3600 + 30 * 60, 5 * 60 + 22},
      {"Europe/Amsterdam winter 1930", 19 * 60 + 32, 3600, 20},
      {"Europe/Amsterdam summer 1930", 3600 + 19 * 60 + 32, 3600, 60 + 19},
      {"America/Sao_Paulo 1900", -(3 * 3600 + 6 * 60 + 28), -3 * 3600, -(3 * 60 + 6)},
      {"America/New_York 1880", -(4 * 3600 + 56 * 60 + 2), -5 * 3600, -(4 * 60 + 57)},
      {"Africa/Monrovia 1970", -(44 * 60 + 30), 0, -44},
      {"a whole-minute offset", 5 * 3600 + 45 * 60, 5 * 3600 + 45 * 60, 5 * 60 + 45},
      {"a standard offset with seconds", 5 * 3600 + 41 * 60 + 16, 5 * 3600 + 41 * 60 + 16, 5 * 60 + 41},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeMinutesOffset(c.offsetSeconds, c.standardSeconds), c.minutes) << c.zone;
}

TEST(Clocks, TimeScaleAndFixedStepRejectBadValues) {
  Time::SetTimeScale(-1);
  EXPECT_EQ(Time::TimeScale(), 0);
  Time::SetTimeScale(1);
  // A step of 0 keeps the step in force, here the default 0.02, whereas a negative scale becomes
  // 0.
  Time::SetFixedDeltaTime(0);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
  Time::SetFixedDeltaTime(0.01f);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
}

}  // namespace
}  // namespace engine
