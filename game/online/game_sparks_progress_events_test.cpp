/*
 * Checks how the manager's progress events leave for the backend and what its answers do to the
 * local record. A test calls the manager, compares the request that went out, answers it by hand
 * with AnswerOk or AnswerError, then looks at the record, the stored copy and the callback.
 * Nothing is answered until the test says so, which lets the order of sending, storing and calling
 * back be observed. One fixture gives the manager a server time up front; the other leaves the
 * clock unread to show that timed writes are held until a reading arrives.
 */
#include <gtest/gtest.h>

#include <optional>

#include "framework/core/notifications.h"
#include "framework/services/analytics/analytics_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/script_data.h"
#include "game/online/testing/online_test_support.h"

namespace Net::testing {
namespace {

using Zelvo::DateTime;
using Zelvo::TimeSpan;

// 2019-03-04 10:47:31.250 UTC.
const DateTime kServerNow = *DateTime::FromParts(2019, 3, 4, 10, 47, 31, 250, Zelvo::DateTimeKind::Utc);

// SetUp reads the server time first, because timed writes would otherwise wait behind a GET_TIME
// request. Forget comes last so that SentCount and Sent start from nothing: the first request a
// test causes is Sent(0).
class ProgressEventsTest : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    SetServerTime(kServerNow.ToUnixMilliseconds());
    Forget();
  }
  // The callback writes into the fixture through this, so it must not be called after the test has
  // ended.
  Zelvo::Callback<bool> Keep() {
    return Zelvo::Callback<bool>([this](bool ok) { answer_ = ok; });
  }
  // Empty means the callback was not called, which differs from a call with false. Comparing it
  // with either true or false therefore also fails when no answer came.
  std::optional<bool> answer_;
};

// These events pass the caller's amount on unchanged, negative ones included (-50 goes out as
// -50), and hand the verdict to the callback. The record stays as it was even after an accepted
// answer.
TEST_F(ProgressEventsTest, EventsThatOnlyReport) {
  struct Case {
    const char* key;
    std::function<void(GameSparksManager&, Zelvo::Callback<bool>)> call;
    Json attributes;
  } cases[] = {
      {"GRANT_SOFTCOIN", [](GameSparksManager& m, auto cb) { m.Grant_SoftCoins(-50, cb); }, Json{{"AMOUNT", -50}}},
      {"GRANT_HARDCOIN", [](GameSparksManager& m, auto cb) { m.Grant_HardCoins(3, cb); }, Json{{"AMOUNT", 3}}},
      {"UPDATE_LAST_MATCHES", [](GameSparksManager& m, auto cb) { m.AddLastMatchPosition(2, cb); },
       Json{{"NEW_MATCH_POSITION", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Data::GameData before = Record();
    for (bool refused : {false, true}) {
      Forget();
      // Without this reset the verdict of the previous pass would still be there if the callback
      // were not called this time.
      answer_.reset();
      c.call(*manager_, Keep());
      EXPECT_EQ(LastSent()["eventKey"], c.key);
      EXPECT_EQ(Attributes(LastSent()), c.attributes);
      refused ? AnswerError() : AnswerOk();
      EXPECT_EQ(answer_, !refused);
      EXPECT_EQ(Record(), before);  // balances return with the next account read
      c.call(*manager_, {});        // a missing callback is skipped
      AnswerOk();
    }
  }
}

// Grant_ELO takes no callback, so the request is the only visible effect: after an accepted -18
// the record still holds 0 points.
TEST_F(ProgressEventsTest, RatingIsFireAndForget) {
  manager_->Grant_ELO(-18);
  EXPECT_EQ(LastSent()["eventKey"], "GRANT_ELO");
  EXPECT_EQ(Attributes(LastSent()), (Json{{"AMOUNT", -18}}));
  AnswerOk();
  EXPECT_EQ(Record().EloPoints, 0);
}

// Each activity number selects one timestamp of the dog, given here as a member pointer. Activity
// 4 has a null pointer: it is sent like the others, but its answer must leave the whole health
// state equal to what it was.
TEST_F(ProgressEventsTest, DogTimerWritesTheActivityTimeAndSaves) {
  struct Case {
    int activity;
    DateTime DogHealth::*field;
  } cases[] = {{0, &DogHealth::lastFeed},
               {1, &DogHealth::lastDrink},
               {2, &DogHealth::lastWash},
               {3, &DogHealth::lastExercise},
               {4, nullptr}};
  // The half second separates the two forms of the time: the request carries whole seconds, while
  // the record must keep the value with its 500 ms.
  const DateTime time = *DateTime::FromParts(2019, 3, 4, 9, 0, 0, 500, Zelvo::DateTimeKind::Utc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.activity);
    Forget();
    const DogHealth before = Dog(1).healthState;
    // Saving first makes the stored copy match the current state, so a difference after the answer
    // can only come from the manager saving the new time.
    data_->SaveGameData();
    const std::string stored = StoredRecord();
    manager_->UpdateDogTimer(1, c.activity, time, Keep());
    EXPECT_EQ(Attributes(LastSent()),
              (Json{{"DOG_ID", 1}, {"ACTIVITY", c.activity}, {"TIME", ScriptData::SecondsOf(time)}}));
    AnswerOk();
    EXPECT_EQ(answer_, true);
    if (c.field) {
      EXPECT_EQ(Dog(1).healthState.*c.field, time);
      EXPECT_NE(StoredRecord(), stored);
    } else {
      EXPECT_EQ(Dog(1).healthState, before);  // the gift keeps its own local time
    }
    // Clearing the times gives the next activity a default state again, so a value left by this
    // one cannot satisfy its check.
    Dog(1).healthState = DogHealth();
  }
}

TEST_F(ProgressEventsTest, RefusedDogTimerChangesNothing) {
  manager_->UpdateDogTimer(1, 0, kServerNow, Keep());
  AnswerError();
  EXPECT_EQ(answer_, false);
  EXPECT_EQ(Dog(1).healthState.lastFeed, DateTime());
}

// The request cuts fractions toward zero but not the range: 99.9 is sent as 99, -0.5 as 0 and 150
// as 150. The record then limits the last one to 100.
TEST_F(ProgressEventsTest, FeelingsAreSentCutAndStoredClamped) {
  manager_->UpdateDogFeelings(2, engine::Vector3(99.9f, -0.5f, 150.0f), {});
  const Json attributes = Attributes(LastSent());
  EXPECT_EQ(LastSent()["eventKey"], "UPDATE_DOG_FEELINGS");
  EXPECT_EQ(attributes["LOVE"], 99);
  EXPECT_EQ(attributes["JOY"], 0);
  EXPECT_EQ(attributes["DISCIPLINE"], 150);
  // The time goes out cut to the full hour: 10:47:31.250 is sent as 10:00:00.
  EXPECT_EQ(attributes["TIME"], ScriptData::SecondsOf(*DateTime::FromParts(2019, 3, 4, 10, 0, 0)));
  AnswerOk();
  const DogFeelings& f = Dog(2).feelingsState;
  EXPECT_EQ(f.Love(), 99);
  EXPECT_EQ(f.Joy(), 0);
  EXPECT_EQ(f.Discipline(), 100);
  // The stored refresh time loses minutes and seconds but keeps the milliseconds, hence
  // 10:00:00.250 here against 10:00:00 in the request.
  EXPECT_EQ(f.timeLastRefresh, *DateTime::FromParts(2019, 3, 4, 10, 0, 0, 250, Zelvo::DateTimeKind::Utc));
}

// The callback takes its own look at the record and the stored copy. Seeing 40 there, and a stored
// copy equal to the final one, proves that both were written before the caller was told.
TEST_F(ProgressEventsTest, FeelingsAreStoredAndSavedBeforeTheCallerHears) {
  std::optional<int> loveSeen;
  std::string storedSeen;
  manager_->UpdateDogFeelings(1, engine::Vector3(40, 0, 0), Zelvo::Callback<bool>([&](bool) {
                                loveSeen = Dog(1).feelingsState.Love();
                                storedSeen = StoredRecord();
                              }));
  AnswerOk();
  EXPECT_EQ(loveSeen, 40);
  EXPECT_EQ(storedSeen, StoredRecord());
  data_->LoadGameData();
  EXPECT_EQ(Dog(1).feelingsState.Love(), 40);
}

// Starting from 5 tells an untouched value apart from both the refused 40 and a reset to 0.
TEST_F(ProgressEventsTest, RefusedFeelingsChangeNothing) {
  Dog(1).feelingsState.Love(5);
  manager_->UpdateDogFeelings(1, engine::Vector3(40, 0, 0), Keep());
  AnswerError();
  EXPECT_EQ(answer_, false);
  EXPECT_EQ(Dog(1).feelingsState.Love(), 5);
}

// One accepted unlock leads to six requests in a fixed order: the unlock, the feelings, then four
// timers. The dog is adopted and saved, and the caller hears before the follow-ups leave.
TEST_F(ProgressEventsTest, UnlockDogAdoptsAnswersThenStartsTheDogOff) {
  int unlocked = 0;
  engine::Connection heard =
      Zelvo::Notifications<>::Connect("DogUnlocked", Zelvo::Callback<>([&] { ++unlocked; }));
  std::size_t sentWhenAnswered = 0;
  manager_->UnlockDog(3, "Bolt", EnumKorvane::DogSex::UNDEFINED, "Dog Shelter",
                      Zelvo::Callback<bool>([&](bool ok) {
                        answer_ = ok;
                        sentWhenAnswered = SentCount();
                      }));
  EXPECT_EQ(Attributes(LastSent()), (Json{{"DOG_ID", 3}, {"DOG_NAME", "Bolt"}, {"DOG_SEX", "U"}}));
  AnswerOk();
  EXPECT_EQ(answer_, true);
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(sentWhenAnswered, 1u);  // the follow-ups go out after the caller heard
  EXPECT_TRUE(Dog(3).adopted);
  EXPECT_EQ(Dog(3).name, "Bolt");
  EXPECT_EQ(Dog(3).sex, EnumKorvane::DogSex::UNDEFINED);
  data_->LoadGameData();
  EXPECT_TRUE(Dog(3).adopted);

  // This stops the test on a wrong count, since the lines below index requests 1 to 5.
  ASSERT_EQ(SentCount(), 6u);
  EXPECT_EQ(Sent(1)["eventKey"], "UPDATE_DOG_FEELINGS");
  EXPECT_EQ(Attributes(Sent(1))["LOVE"], 0);
  const DateTime now = manager_->ServerTimeNow();
  // The order must match the activity numbers 0 to 3, because the loop uses the activity as the
  // index.
  const float thresholds[] = {GlobalVariables::hoursHungry, GlobalVariables::hoursThirsty,
                              GlobalVariables::hoursDirty, GlobalVariables::hoursOutOfFit};
  for (int activity = 0; activity < 4; ++activity) {
    const Json timer = Sent(2 + activity);
    EXPECT_EQ(timer["eventKey"], "UPDATE_DOG_TIMER");
    EXPECT_EQ(Attributes(timer)["ACTIVITY"], activity);
    // Each timer starts one whole threshold in the past. With a threshold of 8 hours, a dog
    // unlocked at 10:47:31 would get 02:47:31. The tolerance of one second covers the clock moving
    // between sending and this reading.
    const std::int64_t expected = ScriptData::SecondsOf(now - TimeSpan::FromHours(thresholds[activity]));
    EXPECT_NEAR(Attributes(timer)["TIME"].get<std::int64_t>(), expected, 1);
  }
}

TEST_F(ProgressEventsTest, RefusedUnlockSendsNoFollowUps) {
  manager_->UnlockDog(3, "Bolt", EnumKorvane::DogSex::BOY, "Tutorial", Keep());
  AnswerError();
  EXPECT_EQ(answer_, false);
  EXPECT_FALSE(Dog(3).adopted);
  EXPECT_EQ(SentCount(), 1u);
}

// The reported name comes from the dog catalogue, Dog2 for id 2, and not from the name the player
// typed. The acquisition text is passed through as given.
TEST_F(ProgressEventsTest, UnlockIsReportedToAnalytics) {
  auto* analytics = root_->AddComponent<Zelvo::Analytics::AnalyticsManager>();
  analytics->Initialize({});
  services_->Fields().Set(Comp::MainGame::analyticsManager, analytics);
  data_->dogList = std::make_shared<DogList>(Catalogue(4));
  manager_->UnlockDog(2, "Bolt", EnumKorvane::DogSex::BOY, "Tutorial", {});
  AnswerOk();
  ASSERT_EQ(analytics->RegisteredEvents().size(), 1u);
  const auto* event = analytics->RegisteredEvents()[0];
  EXPECT_EQ(event->Name(), "Dog_Unlocked");
  EXPECT_EQ(event->GetProperty("Dog_Name"), platform::AnalyticsValue("Dog2"));
  EXPECT_EQ(event->GetProperty("Acquisition"), platform::AnalyticsValue("Tutorial"));
}

// Each change is sent with the dog's id and applied when the answer comes; the reload shows that
// it was saved too. BOY is written as M in the request. The refused rename at the end must leave
// Max in place.
TEST_F(ProgressEventsTest, ChangesOfOneDog) {
  manager_->AddVictory(1, Keep());
  EXPECT_EQ(Attributes(LastSent()), (Json{{"DOG_ID", 1}}));
  AnswerOk();
  EXPECT_EQ(Dog(1).victories, 1);

  manager_->ChangeDogName(1, "Max", EnumKorvane::DogSex::BOY, Keep());
  EXPECT_EQ(Attributes(LastSent()), (Json{{"DOG_ID", 1}, {"DOG_NAME", "Max"}, {"DOG_SEX", "M"}}));
  AnswerOk();
  EXPECT_EQ(Dog(1).name, "Max");
  EXPECT_EQ(Dog(1).sex, EnumKorvane::DogSex::BOY);
  data_->LoadGameData();
  EXPECT_EQ(Dog(1).name, "Max");
  EXPECT_EQ(Dog(1).victories, 1);

  manager_->ChangeDogName(1, "Nope", EnumKorvane::DogSex::GIRL, Keep());
  AnswerError();
  EXPECT_EQ(answer_, false);
  EXPECT_EQ(Dog(1).name, "Max");
}

// The fixture's dogs checked here are 0 to 3, so 9 matches none. The caller still hears true,
// because the verdict is the backend's and not that of the local update.
TEST_F(ProgressEventsTest, AnUnknownDogInAReplyIsLoggedNotApplied) {
  manager_->AddVictory(9, Keep());
  AnswerOk();
  EXPECT_EQ(answer_, true);
  for (int id = 0; id < 4; ++id) EXPECT_EQ(Dog(id).victories, 0);
}

// The mark needs both the id 4 and an accepted answer: other accepted ids and a refused 4 leave it
// unset.
TEST_F(ProgressEventsTest, OnlyTutorialFourMarksTheGift) {
  for (int id : {1, 2, 6}) {
    manager_->TutorialCompleted(id, Keep());
    AnswerOk();
    EXPECT_FALSE(manager_->Tutorial_Gift());
  }
  manager_->TutorialCompleted(4, {});
  AnswerError();
  EXPECT_FALSE(manager_->Tutorial_Gift());
  manager_->TutorialCompleted(4, Keep());
  EXPECT_EQ(Attributes(LastSent()), (Json{{"TUTORIAL_ID", 4}}));
  AnswerOk();
  EXPECT_TRUE(manager_->Tutorial_Gift());
}

// A refused report does not count as reported. Accepting 6, 2 and 6 again leaves 2 and 6, in
// ascending order and without the repeat.
TEST_F(ProgressEventsTest, AnAcceptedTutorialReportJoinsTheStoreOnce) {
  manager_->TutorialCompleted(6, {});
  AnswerError();
  EXPECT_FALSE(manager_->IsTutorialReported(6));
  for (int id : {6, 2, 6}) {
    manager_->TutorialCompleted(id, Keep());
    AnswerOk();
  }
  EXPECT_EQ(manager_->TutorialsReported(), (std::vector<int>{2, 6}));
}

// Answers are given in the order of sending, so the first two accept cards 7 and 1 and the error
// refuses 6. Card 7 was locked at level 3 and keeps that level, card 1 is created at level 1, and
// card 6 gets no entry.
TEST_F(ProgressEventsTest, UnlockCardKeepsALevelAlreadyReached) {
  Record().CardsData = {Data::PlayerCardData(7, false, 3)};
  manager_->UnlockCard(7);
  manager_->UnlockCard(1);
  manager_->UnlockCard(6);
  AnswerOk();
  AnswerOk();
  AnswerError();
  EXPECT_EQ(*Record().GetCard(7), Data::PlayerCardData(7, true, 3));
  EXPECT_EQ(*Record().GetCard(1), Data::PlayerCardData(1, true, 1));
  EXPECT_EQ(Record().GetCard(6), nullptr);
  data_->LoadGameData();
  EXPECT_TRUE(Record().IsCardUnlocked(1));
}

// Before the clock's first reading a write waits for it, then goes out with
// a real time instead of one near 0001-01-01.
class WritesBeforeServerTimeTest : public ScriptedFixture {};

TEST_F(WritesBeforeServerTimeTest, WaitForTheFirstReading) {
  Frame(30);
  const DateTime early = manager_->ServerTimeNow();  // "now" on the unread clock
  manager_->UpdateDogTimer(0, 0, early, {});
  manager_->UpdateDogFeelings(0, engine::Vector3(10, 0, 0), {});
  // Both writes share a single GET_TIME; neither may go out itself yet.
  ASSERT_EQ(SentCount(), 1u);
  EXPECT_EQ(LastSent()["eventKey"], "GET_TIME");  // asked for by the waiting writes
  AnswerOk(Json{{"scriptData", {{"time", kServerNow.ToUnixMilliseconds()}}}});
  ASSERT_EQ(SentCount(), 3u);
  const Json timer = Attributes(Sent(1));
  // The caller passed a time from the unread clock, yet the server's time is sent: the waiting
  // write replaces it once the reading is there.
  EXPECT_NEAR(timer["TIME"].get<std::int64_t>(), ScriptData::SecondsOf(kServerNow), 1);
  const Json feelings = Attributes(Sent(2));
  EXPECT_EQ(feelings["TIME"], ScriptData::SecondsOf(*DateTime::FromParts(2019, 3, 4, 10, 0, 0)));
}

// A failed reading drops nothing. The first write keeps waiting, the second one asks for the time
// again, and the successful reading releases both in their original order: two GET_TIME requests,
// then LOVE 10, then LOVE 20.
TEST_F(WritesBeforeServerTimeTest, AFailedReadingLetsTheNextWriteAskAgain) {
  manager_->UpdateDogFeelings(0, engine::Vector3(10, 0, 0), {});
  AnswerError();
  EXPECT_FALSE(manager_->HasServerTime());
  manager_->UpdateDogFeelings(0, engine::Vector3(20, 0, 0), {});
  ASSERT_EQ(SentCount(), 2u);
  EXPECT_EQ(LastSent()["eventKey"], "GET_TIME");
  AnswerOk(Json{{"scriptData", {{"time", kServerNow.ToUnixMilliseconds()}}}});
  ASSERT_EQ(SentCount(), 4u);
  EXPECT_EQ(Attributes(Sent(2))["LOVE"], 10);
  EXPECT_EQ(Attributes(Sent(3))["LOVE"], 20);
}

}  // namespace
}  // namespace Net::testing
