// The backend keeps its own copy of the dog's feeling (it links nothing of
// the game) to decide whether a gift may be doubled; both must read every
// stored feeling alike, at any time after it was stored.

#include <gtest/gtest.h>

#include "framework/core/date_time.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/dog_feelings.h"
#include "server/dog_feelings.h"

namespace {

// Gives the game whatever time the test sets, so both sides can be asked about the same moment.
class FixedClock final : public Data::BackendClock {
 public:
  Zelvo::DateTime now;
  Zelvo::DateTime ServerTimeNow() const override { return now; }
};

TEST(DogFeelingsAgreement, TheBackendReadsTheFeelingTheGameReads) {
  FixedClock clock;
  Data::UseBackendClock(&clock);
  // 2024-03-01 10:00 UTC, at the hour's start as the client stores it.
  const Zelvo::DateTime stored = *Zelvo::DateTime::FromParts(2024, 3, 1, 10, 0, 0);
  // These seconds count from the zero of DateTime's ticks, not from the Unix epoch, while the
  // current time passed to the backend below is in Unix milliseconds.
  const std::int64_t storedSeconds = stored.Ticks() / Zelvo::TimeSpan::TicksPerSecond;
  const struct {
    int love, joy, discipline;
  } feelings[] = {{0, 0, 0},     {19, 19, 19},   {20, 20, 19},  {33, 0, 0},    {34, 0, 0},   {-100, 0, 0},
                  {100, 0, 0},   {0, -100, 0},   {0, 0, -100},  {0, 100, 0},   {0, 0, 100},  {50, 50, 0},
                  {-50, 50, 0},  {50, -50, 50},  {70, 70, 70},  {-40, -40, 40}, {100, 100, 100}, {-100, -100, -100}};
  // The times include one before the feeling was stored and both sides of the first hour. With 18
  // feelings and 10 times, 180 pairs are compared.
  const std::int64_t minutesLater[] = {-90, 0, 59, 60, 61, 19 * 60, 20 * 60, 20 * 60 + 30, 48 * 60, 400 * 60};
  for (const auto& f : feelings) {
    for (const std::int64_t minutes : minutesLater) {
      SCOPED_TRACE(::testing::Message() << f.love << " " << f.joy << " " << f.discipline << ", " << minutes << " min");
      // A new object for each pair, so nothing one reading changes can carry over to the next.
      DogFeelings game;
      game.Love(f.love);
      game.Joy(f.joy);
      game.Discipline(f.discipline);
      game.timeLastRefresh = stored;
      clock.now = stored + Zelvo::TimeSpan::FromMinutes(static_cast<double>(minutes));
      const nlohmann::json dog = {{"feelings", {{"love", f.love}, {"joy", f.joy}, {"discipline", f.discipline},
                                                {"timeLastRefresh", storedSeconds}}}};
      // At 0 minutes this gives 1709287200000, which is 2024-03-01 10:00 UTC.
      const std::int64_t nowMs = (clock.now.Ticks() - Zelvo::DateTime::UnixEpochTicks) / Zelvo::TimeSpan::TicksPerMillisecond;
      // The two enums are separate types compared by number, so their states must keep the same
      // order.
      EXPECT_EQ(static_cast<int>(server::feelings::Current(dog, nowMs)), static_cast<int>(game.GetCurrentFeeling()));
    }
  }
  // The clock is a local variable, so the game must let go of it before the test returns.
  Data::UseBackendClock(nullptr);
}

TEST(DogFeelingsAgreement, ADogWithoutStoredFeelingsIsNotHappyOnEitherSide) {
  FixedClock clock;
  clock.now = *Zelvo::DateTime::FromParts(2024, 3, 1, 10, 0, 0);
  Data::UseBackendClock(&clock);
  const DogFeelings fresh;  // never refreshed
  const std::int64_t nowMs = (clock.now.Ticks() - Zelvo::DateTime::UnixEpochTicks) / Zelvo::TimeSpan::TicksPerMillisecond;
  // An empty record on the backend's side stands against feelings that were never refreshed on the
  // game's.
  EXPECT_EQ(static_cast<int>(server::feelings::Current(nlohmann::json::object(), nowMs)),
            static_cast<int>(fresh.GetCurrentFeeling()));
  // Agreement alone would also hold if both sides said happy.
  EXPECT_NE(fresh.GetCurrentFeeling(), DogFeelings::FeelingStates::HAPPY);
  Data::UseBackendClock(nullptr);
}

}  // namespace
