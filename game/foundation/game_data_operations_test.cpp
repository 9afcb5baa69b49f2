/*
 * Checks the record operations against a fake backend that stands in for both the client and the
 * clock. Each test sets up the record and the fake time, calls an operation, then looks at the
 * record or at the timers and feelings the fake has collected. Timer requests are only collected
 * and never written back to the record, so care times change only where a test sets them. Actions
 * that need the server time run at once while hasTime is set, and otherwise wait until ArriveAt
 * runs them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/game_data.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace {

using Data::GameData;
using Data::PlayerCardData;
using Data::PlayerDogData;
using Need = DogHealth::HealthStates;
using Zelvo::DateTime;
using Zelvo::TimeSpan;

// Records what the record operations ask of the backend.
class RecordingBackend : public FoundationTesting::ClockOnlyBackend {
 public:
  // Keeps only whether a callback was given, since UpdateDogTimer has already called it by the
  // time a test looks.
  struct Timer {
    int dogID, activityID;
    DateTime time;
    bool hasCallback;
  };
  struct Feelings {
    int dogID;
    engine::Vector3 values;
  };
  std::vector<Timer> timers;
  std::vector<Feelings> feelings;
  // Actions handed over while hasTime is false, in order of arrival.
  std::vector<Zelvo::Callback<>> waiting;

  void WhenServerTimeKnown(Zelvo::Callback<> action) override {
    if (hasTime)
      action();
    else
      waiting.push_back(action);
  }
  void UpdateDogTimer(int dogID, int activityID, DateTime time, Zelvo::Callback<bool> callback) override {
    timers.push_back({dogID, activityID, time, static_cast<bool>(callback)});
    // Answers with success before returning, so a test sees the result without waiting for a
    // reply.
    if (callback) callback(true);
  }
  void UpdateDogFeelings(int dogID, engine::Vector3 values, Zelvo::Callback<bool>) override {
    feelings.push_back({dogID, values});
  }
  // Time and flag are set before the actions run, because the actions read the clock themselves.
  // Moving the list out empties waiting, so no action runs twice.
  void ArriveAt(DateTime time) {
    now = time;
    hasTime = true;
    auto due = std::move(waiting);
    for (auto& action : due) action();
  }
};

// Four dogs whose ids equal their indexes, dog 2 selected, and a server time already known. Tests
// of the waiting path clear hasTime themselves.
class GameDataOperationsTest : public FoundationTesting::FoundationTest {
 protected:
  void SetUp() override {
    FoundationTest::SetUp();
    for (int i = 0; i < 4; ++i) record.DogsData.emplace_back(i, "", 1, 0, EnumKorvane::DogSex::BOY, 0, DateTime());
    record.SelectedDog = 2;
    recording.now = kNow;
    recording.hasTime = true;
    // The same object serves as client and as clock, so the times sent and the hours computed come
    // from one now.
    services.Set(Comp::MainGame::gamesparksManager, &recording).BackendClock(&recording);
  }
  // Fixed at index 2, so it does not follow a test that changes SelectedDog.
  PlayerDogData& Selected() { return record.DogsData[2]; }

  static inline const DateTime kNow = *DateTime::FromParts(2019, 3, 4, 10, 0, 0, 0, Zelvo::DateTimeKind::Utc);
  GameData record;
  RecordingBackend recording;
};

// Id 1 appears twice, so reading and refreshing must both pick the first entry and leave the one
// at level 9 alone. An id that is not held, 6, is appended.
TEST_F(GameDataOperationsTest, CardsAreFoundFromTheFront) {
  record.CardsData = {PlayerCardData(1, true, 2), PlayerCardData(7, false, 1), PlayerCardData(1, true, 9)};
  EXPECT_EQ(record.GetCard(1)->level, 2);
  EXPECT_EQ(record.GetCard(5), nullptr);
  EXPECT_TRUE(record.IsCardUnlocked(1));
  EXPECT_FALSE(record.IsCardUnlocked(7));
  EXPECT_FALSE(record.IsCardUnlocked(5));
  record.RefreshCardInfo(PlayerCardData(1, false, 4));
  EXPECT_EQ(record.CardsData[0], PlayerCardData(1, false, 4));
  EXPECT_EQ(record.CardsData[2], PlayerCardData(1, true, 9));
  record.RefreshCardInfo(PlayerCardData(6, true, 3));
  ASSERT_EQ(record.CardsData.size(), 4u);
  EXPECT_EQ(record.CardsData[3], PlayerCardData(6, true, 3));
}

TEST_F(GameDataOperationsTest, UnlockingACard) {
  record.UnlockCard(7);
  EXPECT_EQ(record.CardsData, (std::vector<PlayerCardData>{PlayerCardData(7, true, 1)}));
  record.CardsData = {PlayerCardData(1, false, 3)};
  record.UnlockCard(1);
  // Unlocking never takes back a level already reached.
  EXPECT_EQ(record.CardsData, (std::vector<PlayerCardData>{PlayerCardData(1, true, 3)}));
}

TEST_F(GameDataOperationsTest, LevellingUpACardThatIsNotHeldIsAnError) {
  // Both cards are held, so the id 5 that follows matches nothing and the list must stay equal.
  record.CardsData = {PlayerCardData(1, true, 1), PlayerCardData(7, true, 1)};
  engine::LogCapture capture;
  record.LevelUpCard(5);
  EXPECT_TRUE(capture.Contains("Error: Card is not unlocked for this player"));
  EXPECT_EQ(record.CardsData, (std::vector<PlayerCardData>{PlayerCardData(1, true, 1), PlayerCardData(7, true, 1)}));
  record.LevelUpCard(7);
  EXPECT_EQ(record.GetCard(7)->level, 2);
}

TEST_F(GameDataOperationsTest, GetDogByItsId) {
  // Index and id now differ at one place: 8 must find index 3, and 3 must find nothing.
  record.DogsData[3].id = 8;
  EXPECT_EQ(record.GetDog(8), &record.DogsData[3]);
  EXPECT_EQ(record.GetDog(3), nullptr);
}

TEST_F(GameDataOperationsTest, ChangeInFeelsStoresAndSendsTheWholeValues) {
  Selected().feelingsState.Love(95);
  // A refresh time equal to now leaves no elapsed time to alter the values under test.
  Selected().feelingsState.timeLastRefresh = kNow;
  // 95 plus 10.7 is cut to 105 and then held at 100, while -0.4 is cut to 0 rather than down to
  // -1.
  record.ChangeInFeels(engine::Vector3(10.7f, -0.4f, 0));
  EXPECT_EQ(Selected().feelingsState.Love(), 100);
  EXPECT_EQ(Selected().feelingsState.Joy(), 0);
  EXPECT_EQ(Selected().feelingsState.Discipline(), 0);
  EXPECT_EQ(Selected().feelingsState.timeLastRefresh, kNow);
  ASSERT_EQ(recording.feelings.size(), 1u);
  EXPECT_EQ(recording.feelings[0].dogID, 2);
  EXPECT_EQ(recording.feelings[0].values, engine::Vector3(100, 0, 0));
}

// Food is 1.5 hours past its 12 hour limit and counts as one full hour, while exercise is far past
// its own. Water is half an hour late and washing is fresh, so neither is sent. The two timers
// arrive in the order of kNeeds.
TEST_F(GameDataOperationsTest, ChangeInFeelsMakesOverdueNeedsJustDue) {
  Selected().feelingsState.timeLastRefresh = kNow;
  Selected().healthState.lastFeed = kNow - TimeSpan::FromHours(13.5);  // an hour and a half overdue
  Selected().healthState.lastDrink = kNow - TimeSpan::FromHours(12.5);  // half an hour: not yet
  Selected().healthState.lastWash = kNow;
  Selected().healthState.lastExercise = kNow - TimeSpan::FromHours(100);
  record.ChangeInFeels(engine::Vector3(0, 0, 0));
  ASSERT_EQ(recording.timers.size(), 2u);
  EXPECT_EQ(recording.timers[0].activityID, 0);
  EXPECT_EQ(recording.timers[0].time, kNow - TimeSpan::FromHours(GlobalVariables::hoursHungry));
  EXPECT_EQ(recording.timers[1].activityID, 3);
  EXPECT_EQ(recording.timers[1].time, kNow - TimeSpan::FromHours(GlobalVariables::hoursOutOfFit));
  EXPECT_FALSE(recording.timers[0].hasCallback);
}

TEST_F(GameDataOperationsTest, ChangeInFeelsWaitsForTheServerTime) {
  recording.hasTime = false;
  recording.now = DateTime(0, Zelvo::DateTimeKind::Utc);
  record.ChangeInFeels(engine::Vector3(5, 0, 0));
  EXPECT_TRUE(recording.feelings.empty());
  EXPECT_EQ(Selected().feelingsState.Love(), 0);
  // The action is counted but not run, since it would go to the data manager's record rather than
  // to this one.
  EXPECT_EQ(recording.waiting.size(), 1u);
}

TEST_F(GameDataOperationsTest, ChangeHealthSendsTheServerTime) {
  // The first four are listed in the order of their activity ids, so the loop index doubles as the
  // expected id. HEALTHY and SICK must send nothing.
  const Need needs[] = {Need::HUNGRY, Need::THIRSTY, Need::DIRTY, Need::OUT_OF_FIT, Need::HEALTHY, Need::SICK};
  for (Need need : needs) record.ChangeHealth(need);
  ASSERT_EQ(recording.timers.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recording.timers[i].dogID, 2);
    EXPECT_EQ(recording.timers[i].activityID, i);
    EXPECT_EQ(recording.timers[i].time, kNow);
  }
  EXPECT_EQ(Selected().healthState, DogHealth());  // changed only by the reply
}

TEST_F(GameDataOperationsTest, ChangeHealthBeforeTheServerTimeSendsTheTimeOnceKnown) {
  // The clock starts at zero, so a time read too early would show up in the timer instead of kNow.
  recording.hasTime = false;
  recording.now = DateTime(0, Zelvo::DateTimeKind::Utc);
  record.ChangeHealth(Need::DIRTY);
  EXPECT_TRUE(recording.timers.empty());
  recording.ArriveAt(kNow);
  ASSERT_EQ(recording.timers.size(), 1u);
  EXPECT_EQ(recording.timers[0].time, kNow);
}

TEST_F(GameDataOperationsTest, IsOutOfHealthAtTheThreshold) {
  // Exactly 12 hours is still in order; one second more is not.
  Selected().healthState.lastFeed = kNow - TimeSpan::FromHours(12);
  EXPECT_FALSE(record.IsOutOfHealth(Need::HUNGRY));
  Selected().healthState.lastFeed = kNow - TimeSpan::FromHours(12) - TimeSpan(0, 0, 1);
  EXPECT_TRUE(record.IsOutOfHealth(Need::HUNGRY));
  EXPECT_FALSE(record.IsOutOfHealth(Need::HEALTHY));
  EXPECT_FALSE(record.IsOutOfHealth(Need::SICK));
}

TEST_F(GameDataOperationsTest, HoursInANeed) {
  // Measured against 36 hours: 38.9 leaves 2.9 and gives 2, 30.5 leaves -5.5 and gives -5, and
  // half an hour either way gives 0.
  struct Case {
    double hoursAgo;
    int expected;
  } cases[] = {{38.9, 2}, {30.5, -5}, {36.5, 0}, {35.5, 0}, {37, 1}};
  for (const auto& c : cases) {
    Selected().healthState.lastWash = kNow - TimeSpan::FromHours(c.hoursAgo);
    EXPECT_EQ(record.HoursBeingInThisState(Need::DIRTY), c.expected) << c.hoursAgo;
  }
  EXPECT_EQ(record.HoursBeingInThisState(Need::SICK), 0);
}

TEST_F(GameDataOperationsTest, GiftByCalendarDay) {
  // The first case is 70 minutes apart across a year's end and is enabled; the second is 22 hours
  // apart within one day and is not. A default DateTime stands for a gift never taken.
  struct Case {
    DateTime last, now;
    bool enabled;
  } cases[] = {
      {*DateTime::FromParts(2018, 12, 31, 23), *DateTime::FromParts(2019, 1, 1, 0, 10), true},
      {*DateTime::FromParts(2019, 1, 1, 1), *DateTime::FromParts(2019, 1, 1, 23), false},
      {*DateTime::FromParts(2019, 1, 1, 1), *DateTime::FromParts(2019, 1, 2, 0), true},
      {DateTime(), *DateTime::FromParts(2019, 1, 1), true},
  };
  for (const auto& c : cases) {
    Selected().lastGiftTime = c.last;
    recording.now = c.now;
    EXPECT_EQ(record.IsGiftEnabled(), c.enabled) << c.last.ToXmlString() << " " << c.now.ToXmlString();
  }
}

TEST_F(GameDataOperationsTest, UpdateGiftTimeSendsTheGiftTimerWithTheCallback) {
  bool answered = false;
  // The capture by reference holds because the fake answers before UpdateGiftTime returns.
  record.UpdateGiftTime(Zelvo::Callback<bool>([&](bool ok) { answered = ok; }));
  ASSERT_EQ(recording.timers.size(), 1u);
  EXPECT_EQ(recording.timers[0].activityID, 4);
  EXPECT_EQ(recording.timers[0].time, kNow);
  EXPECT_TRUE(answered);
}

TEST_F(GameDataOperationsTest, AnUnselectableDogIsLoggedAndLeftAlone) {
  // Only indexes 0 to 3 exist. Each operation must return its neutral value, send nothing and
  // leave a log line.
  record.SelectedDog = 9;
  engine::LogCapture capture;
  record.ChangeHealth(Need::HUNGRY);
  record.ChangeInFeels(engine::Vector3(1, 1, 1));
  EXPECT_FALSE(record.IsOutOfHealth(Need::HUNGRY));
  EXPECT_EQ(record.HoursBeingInThisState(Need::HUNGRY), 0);
  EXPECT_FALSE(record.IsGiftEnabled());
  EXPECT_TRUE(recording.timers.empty());
  EXPECT_TRUE(recording.feelings.empty());
  EXPECT_TRUE(capture.Contains("no dog with id 9"));
}

TEST_F(GameDataOperationsTest, AverageOfTheLastPlaces) {
  EXPECT_FLOAT_EQ(record.GetLastMatchesPositionsAverage(), 3.0f);
  // The sum is 9 over 4 places, which gives 2.25.
  record.LastMatchesPositions = {1, 2, 2, 4};
  record.LastMatchDate = DateTime::UtcNow() - TimeSpan::FromHours(1);
  EXPECT_FLOAT_EQ(record.GetLastMatchesPositionsAverage(), 2.25f);
  record.LastMatchDate = DateTime::UtcNow() - TimeSpan::FromDays(3);
  EXPECT_FLOAT_EQ(record.GetLastMatchesPositionsAverage(), 3.0f);
  // Needs a clock that stands still between this line and the call: a moment later the distance
  // would be just under three days and the places would count again.
  record.LastMatchDate = DateTime::UtcNow() + TimeSpan::FromDays(3);
  EXPECT_FLOAT_EQ(record.GetLastMatchesPositionsAverage(), 3.0f);
}

}  // namespace
