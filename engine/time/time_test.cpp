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
  clock->AdvanceSeconds(1.5);
  EXPECT_EQ(Time::UtcNowUnixMs(), 1'700'000'001'500);
  EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup(), 1.5);
  clock->SetLocalOffsetMinutes(-300);
  EXPECT_EQ(Time::Clock().LocalOffsetMinutes(0), -300);
  Time::SetClock(nullptr);
  EXPECT_GT(Time::UtcNowUnixMs(), 1'600'000'000'000);
}

TEST(Clocks, TimeScaleAndFixedStepRejectBadValues) {
  Time::SetTimeScale(-1);
  EXPECT_EQ(Time::TimeScale(), 0);
  Time::SetTimeScale(1);
  Time::SetFixedDeltaTime(0);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
  Time::SetFixedDeltaTime(0.01f);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
}

}  // namespace
}  // namespace engine
