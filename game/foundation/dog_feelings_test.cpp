/*
 * Pins down the edges of the feeling, sleep and health rules: clamping, decay, ties between
 * reference points, the night hours and the care thresholds. Tests that depend on time set the
 * server or local clock through the shared fixture and place the stored times relative to it. Pure
 * classing and clamping run without a fixture.
 */
#include "game/foundation/dog_feelings.h"

#include <gtest/gtest.h>

#include "game/foundation/dog_health.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace {

using FoundationTesting::FoundationTest;
using State = DogFeelings::FeelingStates;
using Zelvo::DateTime;
using Zelvo::TimeSpan;

// Goes through the setters, so values outside -100 to 100 would arrive clamped.
DogFeelings Feelings(int love, int joy, int discipline) {
  DogFeelings f;
  f.Love(love);
  f.Joy(joy);
  f.Discipline(discipline);
  return f;
}

void ExpectVector(engine::Vector3 v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST(DogFeelingsTest, SettersClampToPlusMinusHundred) {
  DogFeelings f;
  // One value above the range, one just below it and one exactly on the border, which must pass
  // unchanged.
  f.Love(250);
  f.Joy(-101);
  f.Discipline(100);
  EXPECT_EQ(f.Love(), 100);
  EXPECT_EQ(f.Joy(), -100);
  EXPECT_EQ(f.Discipline(), 100);
  EXPECT_EQ(DogFeelings().Love(), 0);
  EXPECT_EQ(DogFeelings().touchesToWakeUp, 0);
  EXPECT_EQ(DogFeelings().timeLastRefresh, DateTime());
}

using FeelingsDecayTest = FoundationTest;

TEST_F(FeelingsDecayTest, FallOnePointPerWholeHourSinceTheRefresh) {
  SetServerTime(2024, 3, 1, 12, 0, 0);
  DogFeelings f = Feelings(50, 0, 0);
  // The 0.9 hour must be dropped: 10 whole hours take 50 to 40 and 0 to -10.
  f.timeLastRefresh = backend.now - TimeSpan::FromHours(10.9);
  ExpectVector(f.GetVector3Feelings(), 40, -10, -10);
  // 50 - 200 would be -150, so this checks the lower clamp after the decay as well.
  f.timeLastRefresh = backend.now - TimeSpan::FromHours(200);
  ExpectVector(f.GetVector3Feelings(), -100, -100, -100);
  // All three at -100 lie equally far from SAD, SAD2 and NAUGHTY2; SAD has the lowest number and
  // wins.
  EXPECT_EQ(f.GetCurrentFeeling(), State::SAD);
  // Reading does not change the stored values.
  EXPECT_EQ(f.Love(), 50);
}

TEST_F(FeelingsDecayTest, DoNotJumpBeforeTheBackendClockHasATime) {
  // Before its first reading the backend clock counts from year 1, far
  // behind the refresh time: the feelings stay as stored.
  backend.now = DateTime(TimeSpan::FromHours(3).Ticks(), Zelvo::DateTimeKind::Utc);
  services.BackendClock(&backend);
  DogFeelings f = Feelings(-40, 10, 0);
  f.timeLastRefresh = *DateTime::FromParts(2024, 3, 1, 9, 0, 0, 0, Zelvo::DateTimeKind::Utc);
  ExpectVector(f.GetVector3Feelings(), -40, 10, 0);
  // Without any backend clock either.
  services.BackendClock(nullptr);
  ExpectVector(f.GetVector3Feelings(), -40, 10, 0);
}

struct ClassingCase {
  float love, joy, discipline;
  State expected;
};

// The ties depend on the map's ascending order. For (20, 20, 20) the points of ANXIOUS,
// OVEREXCITED and NAUGHTY are all about 84.9 away, and ANXIOUS comes first.
TEST(DogFeelingsTest, ClassingPicksTheNearestReferencePoint) {
  const ClassingCase cases[] = {
      {0, 0, 0, State::HAPPY},
      {20, 20, 10, State::HAPPY},         // distance 30
      {33, 0, 0, State::HAPPY},           // on the border
      {20, 20, 20, State::ANXIOUS},       // 34.6, three-way tie: lowest state number
      {0, -80, 0, State::SAD},            // through SAD2
      {0, 0, -80, State::NAUGHTY},        // through NAUGHTY2
      {-60, -60, 0, State::SAD},          // SAD before SAD2
      {0, 50, -50, State::OVEREXCITED},   // tie with NAUGHTY2
      {80, 0, 0, State::NAUGHTY},
      {-80, 0, 0, State::SAD},
      {0, 80, 0, State::OVEREXCITED},
      {0, 0, 80, State::ANXIOUS},
      {-100, -100, -100, State::SAD},
  };
  for (const auto& c : cases) {
    // Names the failing row, since all rows share the same two expectations.
    SCOPED_TRACE(testing::Message() << c.love << "," << c.joy << "," << c.discipline);
    EXPECT_EQ(DogFeelings::GetCurrentFeeling(engine::Vector3{c.love, c.joy, c.discipline}), c.expected);
    // Also proves that no point outside the radius can be classed as HAPPY.
    EXPECT_EQ(DogFeelings::IsHappy(engine::Vector3{c.love, c.joy, c.discipline}), c.expected == State::HAPPY);
  }
}

// A state without a point can never be the nearest, so classing does not return these two.
TEST(DogFeelingsTest, ReferenceTableHasNoPointForLazyOrFrightened) {
  EXPECT_EQ(DogFeelings::feelingStates.size(), 7u);
  EXPECT_FALSE(DogFeelings::feelingStates.contains(State::LAZY));
  EXPECT_FALSE(DogFeelings::feelingStates.contains(State::FRIGHTENED));
  ExpectVector(DogFeelings::feelingStates.at(State::NAUGHTY2), 0, 0, -100);
}

using DogSleepTest = FoundationTest;

TEST_F(DogSleepTest, AsleepAtNightUnlessWokenWithinAMinute) {
  DogFeelings f;
  // The last minute before 9:00 still counts as night; the next two times probe both ends of the
  // day.
  SetLocalTime(2024, 3, 1, 8, 59, 0);
  f.timeLastAwake = DateTime::Now() - TimeSpan::FromHours(1);
  EXPECT_TRUE(f.DogIsSleeping());
  SetLocalTime(2024, 3, 1, 9, 0, 0);
  EXPECT_FALSE(f.DogIsSleeping());
  SetLocalTime(2024, 3, 1, 20, 59, 59);
  EXPECT_FALSE(f.DogIsSleeping());
  SetLocalTime(2024, 3, 1, 22, 0, 0);
  // 30 and 61 seconds lie on either side of the one minute a woken dog stays up.
  f.timeLastAwake = DateTime::Now() - TimeSpan::FromSeconds(30);
  EXPECT_FALSE(f.DogIsSleeping());
  f.timeLastAwake = DateTime::Now() - TimeSpan::FromSeconds(61);
  EXPECT_TRUE(f.DogIsSleeping());
}

using DogHealthTest = FoundationTest;
using Need = DogHealth::HealthStates;

TEST_F(DogHealthTest, NeedsAreDueWhenTheirTimeLiesLongerAgoThanTheThreshold) {
  SetServerTime(2024, 3, 1, 12);
  const DateTime now = backend.now;
  DogHealth h;
  // Default care times lie in year 1, so every need is far overdue and the four collapse into
  // SICK.
  EXPECT_EQ(h.GetCurrentHealthState(), std::vector<Need>{Need::SICK}) << "all four never served";
  h.lastFeed = h.lastDrink = h.lastWash = h.lastExercise = now;
  EXPECT_EQ(h.GetCurrentHealthState(), std::vector<Need>{Need::HEALTHY});
  h.lastFeed = now - TimeSpan::FromHours(13);
  EXPECT_EQ(h.GetCurrentHealthState(), std::vector<Need>{Need::HUNGRY});
  h.lastFeed = now;
  // The comparison is strict: 36 hours exactly is not yet due, one second more is.
  h.lastWash = now - TimeSpan::FromHours(36);
  EXPECT_EQ(h.GetCurrentHealthState(), std::vector<Need>{Need::HEALTHY}) << "exactly at the threshold";
  h.lastWash = now - TimeSpan::FromHours(36) - TimeSpan::FromSeconds(1);
  h.lastExercise = now - TimeSpan::FromHours(25);
  // Two needs due at once are listed in the fixed order, not by how late they are.
  EXPECT_EQ(h.GetCurrentHealthState(), (std::vector<Need>{Need::DIRTY, Need::OUT_OF_FIT}));
}

// With the clock still in year 1, now minus a care time in 2024 is negative and exceeds no
// threshold.
TEST_F(DogHealthTest, NothingIsDueBeforeTheBackendClockHasATime) {
  DogHealth h;
  h.lastFeed = h.lastDrink = h.lastWash = h.lastExercise =
      *DateTime::FromParts(2024, 2, 1, 0, 0, 0, 0, Zelvo::DateTimeKind::Utc);
  EXPECT_EQ(h.GetCurrentHealthState(), std::vector<Need>{Need::HEALTHY});
}

}  // namespace
