/*
 * Checks that times come from the clock handed over, and that they fall back to year one when it
 * is taken back or its engine object is destroyed. The clock is global state, so each test hands
 * back nullptr at its end.
 */
#include "game/foundation/backend_clock.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "game/foundation/dog_feelings.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace {

using Zelvo::DateTime;
using Zelvo::DateTimeKind;

const DateTime kYearOne(0, DateTimeKind::Utc);

struct FixedClock : Data::BackendClock {
  DateTime now = *DateTime::FromParts(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
  DateTime ServerTimeNow() const override { return now; }
};

TEST(BackendClockTest, TheDogModelReadsTheClockItWasHanded) {
  EXPECT_EQ(Data::BackendTimeNow(), kYearOne);
  FixedClock clock;
  Data::UseBackendClock(&clock);
  EXPECT_EQ(Data::BackendTimeNow(), clock.now);
  DogFeelings feelings;
  feelings.Love(50);
  // The last refresh lies three hours before the fixed now, and the value drops from 50 to 47,
  // which shows that the feelings read this clock.
  feelings.timeLastRefresh = clock.now - Zelvo::TimeSpan::FromHours(3);
  EXPECT_FLOAT_EQ(feelings.GetVector3Feelings().x, 47);
  // The clock is a local variable, so its address must be withdrawn before the test returns.
  Data::UseBackendClock(nullptr);
  EXPECT_EQ(Data::BackendTimeNow(), kYearOne);
}

TEST(BackendClockTest, AClientThatWasDestroyedIsNotRead) {
  auto* client = engine::GameObject::Create("Root")->AddComponent<FoundationTesting::ClockOnlyBackend>();
  client->now = *DateTime::FromParts(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
  Data::UseBackendClock(client);
  EXPECT_EQ(Data::BackendTimeNow(), client->now);
  // The pointer stays registered here; only the id check turns the next read into year one.
  engine::DestroyImmediate(client->gameObject());
  EXPECT_EQ(Data::BackendTimeNow(), kYearOne);
  Data::UseBackendClock(nullptr);
}

}  // namespace
