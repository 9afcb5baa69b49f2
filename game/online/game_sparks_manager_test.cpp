/*
 * Exercises the backend manager twice: first against scripted replies, then against a real backend
 * running inside the test process. In the scripted half a test makes a call, answers the request
 * by hand and runs frames, because an answer reaches its callback in a later frame and not during
 * the call. Events are counted through connections that live as long as the fixture. The second
 * half starts a backend on a folder and a hand-moved clock, so that time can jump and the backend
 * can restart with its data kept. Both halves read results from the dog records as well as from
 * callbacks.
 */
#include "game/online/game_sparks_manager.h"

#include <gtest/gtest.h>

#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/online/script_data.h"
#include "game/online/game_services.h"
#include "game/online/testing/online_test_support.h"
#include "server/server_clock.h"

namespace Net::testing {
namespace {

using Zelvo::DateTime;
using Zelvo::TimeSpan;

// Counts how often argument-free events fire. Count hands out a number and Seen reads the counter
// behind it, so one test can follow several events at once.
class GameSparksManagerTest : public ScriptedFixture {
 protected:
  // The counter is shared between the listener and counters_, so it stays valid whichever is
  // released first. The result is an index: the first call returns 0, the second 1. Connect before
  // the action under test, since earlier events are not counted.
  int Count(std::string_view event) {
    auto counter = std::make_shared<int>(0);
    listening_.push_back(Zelvo::Notifications<>::Connect(event, Zelvo::Callback<>([counter] { ++*counter; })));
    counters_.push_back(counter);
    return static_cast<int>(counters_.size()) - 1;
  }
  int Seen(int counter) const { return *counters_.at(counter); }

  std::vector<std::shared_ptr<int>> counters_;
  std::vector<engine::Connection> listening_;  // off the bus with the test
};

TEST_F(GameSparksManagerTest, StartsSignedOutWithTheClockAtYearOne) {
  EXPECT_TRUE(manager_->Initialized());
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  EXPECT_FALSE(manager_->IsMatchmakingActive());
  EXPECT_FALSE(manager_->HasServerTime());
  // Without a server reading the clock starts from a default DateTime, so a caller that needs real
  // time has to ask HasServerTime first.
  EXPECT_EQ(manager_->ServerTimeNow(), DateTime());
  EXPECT_EQ(SentCount(), 0u);
}

TEST_F(GameSparksManagerTest, ClockCountsUpWithTheFrameTimeBeforeAnyReading) {
  Frame(90);
  const TimeSpan run = manager_->ServerTimeNow() - DateTime();
  // 90 frames make 3 seconds, so the fixture runs 30 frames a second. Other waits in frames build
  // on that rate.
  EXPECT_NEAR(run.TotalSeconds(), 3.0, 0.01);
  EXPECT_EQ(manager_->ServerTimeNow().Year(), 1);
}

TEST_F(GameSparksManagerTest, ClockStopsWhileTheTimeScaleIsZero) {
  Frame(3);
  const DateTime before = manager_->ServerTimeNow();
  // The time scale is engine-wide and outlives this test, so it is put back to 1 below. The check
  // in between is an EXPECT, which does not return early and skip that.
  engine::Time::SetTimeScale(0);
  Frame(30);
  EXPECT_EQ(manager_->ServerTimeNow(), before);
  engine::Time::SetTimeScale(1);
}

TEST_F(GameSparksManagerTest, ClockRunsOnFromAServerReading) {
  SetServerTime(1'600'000'000'000);
  const DateTime read = DateTime::FromUnixMilliseconds(1'600'000'000'000);
  EXPECT_EQ(manager_->ServerTimeNow(), read);
  // Thirty frames add one second on top of the reading: the reading moves the base, and frame time
  // still drives the clock from there.
  Frame(30);
  EXPECT_NEAR((manager_->ServerTimeNow() - read).TotalSeconds(), 1.0, 0.01);
}

TEST_F(GameSparksManagerTest, RepliesArriveInALaterFrameNeverInsideTheCall) {
  bool answered = false;
  manager_->Grant_SoftCoins(5, Zelvo::Callback<bool>([&](bool) { answered = true; }));
  // Reply only queues the answer. The flag must still be down here and go up once a frame has run.
  ASSERT_TRUE(transport_->Reply("{}"));
  EXPECT_FALSE(answered);
  Frame();
  EXPECT_TRUE(answered);
}

TEST_F(GameSparksManagerTest, EventsCarryTheirKeyAndAttributesInOrder) {
  manager_->ChangeDogName(2, "Rex", EnumKorvane::DogSex::GIRL, {});
  const Json request = LastSent();
  EXPECT_EQ(request["@class"], "LogEventRequest");
  EXPECT_EQ(request["eventKey"], "CHANGE_DOG_NAME");
  const Json attributes = Attributes(request);
  std::vector<std::string> names;
  for (const auto& [name, value] : attributes.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"DOG_ID", "DOG_NAME", "DOG_SEX"}));
  EXPECT_EQ(Attributes(request)["DOG_ID"], 2);
  EXPECT_EQ(Attributes(request)["DOG_NAME"], "Rex");
  // The sex travels as a letter, GIRL as "F", not as the enum's number.
  EXPECT_EQ(Attributes(request)["DOG_SEX"], "F");
}

TEST_F(GameSparksManagerTest, OverlappingCallsAreAnsweredWithTheirOwnValues) {
  manager_->AddVictory(1, {});
  manager_->AddVictory(3, {});
  // The first answer belongs to dog 1 and the second, an error, to dog 3. If the manager kept just
  // the latest dog number, the success would be counted for dog 3 instead.
  AnswerOk();
  AnswerError();
  EXPECT_EQ(Dog(1).victories, 1);
  EXPECT_EQ(Dog(3).victories, 0);
}

TEST_F(GameSparksManagerTest, LogoutWhileSignedInRaisesLoggedOutOnce) {
  const int loggedOut = Count("OnNetLoggedOut");
  // The first of three sign-outs: with nobody signed in it must raise nothing. The second raises
  // the event, and the third finds the player already signed out, so the count stays at 1.
  manager_->LogoutPlayer();
  EXPECT_EQ(Seen(loggedOut), 0);
  SignInByDevice();
  ASSERT_TRUE(manager_->IsPlayerAuthenticated());
  EXPECT_TRUE(platform::BackendClient::Instance().Authenticated());
  manager_->LogoutPlayer();
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  EXPECT_FALSE(platform::BackendClient::Instance().Authenticated());
  EXPECT_EQ(Seen(loggedOut), 1);
  manager_->LogoutPlayer();
  EXPECT_EQ(Seen(loggedOut), 1);
}

TEST_F(GameSparksManagerTest, DeInitializeSignsOutOnlyWhenSignedIn) {
  const int loggedOut = Count("OnNetLoggedOut");
  manager_->DeInitialize();
  EXPECT_EQ(Seen(loggedOut), 0);
  // The manager has to be initialized again before it can sign in, as the DeInitialize above has
  // already taken it down.
  manager_->Initialize({});
  SignInByDevice();
  manager_->DeInitialize();
  EXPECT_FALSE(manager_->Initialized());
  EXPECT_EQ(Seen(loggedOut), 1);
}

TEST_F(GameSparksManagerTest, AReplyAfterSignOutIsHandledAsUsual) {
  SignInByDevice();
  bool answer = false;
  manager_->Grant_HardCoins(1, Zelvo::Callback<bool>([&](bool ok) { answer = ok; }));
  // The coin request is already on its way when the player signs out. Signing out does not cancel
  // it, so its callback still gets true.
  manager_->LogoutPlayer();
  AnswerOk();
  EXPECT_TRUE(answer);
}

TEST_F(GameSparksManagerTest, RepliesThatOutliveTheServiceAreDropped) {
  bool called = false;
  manager_->Grant_SoftCoins(5, Zelvo::Callback<bool>([&](bool) { called = true; }));
  // The manager goes away with a request still open. The main game's field is cleared too, so that
  // nothing finds the destroyed manager through it.
  engine::World::Get().DestroyImmediate(manager_);
  services_->Fields().Set(Comp::MainGame::gamesparksManager, nullptr);
  ASSERT_TRUE(transport_->Reply("{}"));
  // Pumping the client directly delivers the queued reply without running a whole frame. The
  // callback must stay silent because its manager no longer exists.
  platform::BackendClient::Instance().Pump();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace Net::testing

// The road the foundation relies on, against the real backend in this
// process: device sign-in, the server time, the account read into the
// record, a care timer and a feelings change sent, kept by the backend and
// read back.
namespace Net::testing {
namespace {

// Keeps the server clock apart from the backend, so a second Start continues at the same time and
// on the same folder, as a restarted server would.
class EmbeddedRoadTest : public OnlineFixture {
 protected:
  void SetUp() override {
    OnlineFixture::SetUp();
    serverClock_ = std::make_shared<server::ManualClock>(kServerNow.ToUnixMilliseconds());
    Start();
  }
  void TearDown() override {
    // The backend is stopped first, while the things the base fixture set up, its folder among
    // them, are still there.
    backend_.reset();
    OnlineFixture::TearDown();
  }
  // The backend (again) under the record and the manager.
  void Start() {
    // The running backend is released before the next one starts, so two never hold the same
    // folder. On the first call there is nothing to release.
    backend_.reset();
    GameServices::Options backend;
    backend.folder = folder_;
    backend.backend.clock = serverClock_;
    backend.backend.hashStrength = server::HashStrength::Minimum;
    // The base fixture already has a record and a manager, so the backend is told not to make its
    // own.
    backend.record = backend.manager = GameServices::Make::No;
    backend_ = GameServices::Start(std::move(backend));
    ASSERT_TRUE(backend_);
  }
  // Frames until every request is answered.
  void Settle() {
    // Twenty frames is the limit, so a request that never gets an answer fails the check below
    // instead of hanging. A failed ASSERT leaves Settle alone, and the calling test runs on.
    for (int i = 0; i < 20 && platform::BackendClient::Instance().Outstanding() > 0; ++i) Frame();
    Frame();
    ASSERT_EQ(platform::BackendClient::Instance().Outstanding(), 0u);
  }

  static inline const Zelvo::DateTime kServerNow =
      *Zelvo::DateTime::FromParts(2024, 6, 1, 10, 47, 31, 250, Zelvo::DateTimeKind::Utc);
  std::shared_ptr<server::ManualClock> serverClock_;
  std::optional<GameServices> backend_;
};

TEST_F(EmbeddedRoadTest, CareAndFeelingsReachTheBackendAndComeBack) {
  int retrieved = 0;
  engine::Connection heard =
      Zelvo::Notifications<>::Connect("OnPlayerDataRetrieved", Zelvo::Callback<>([&] { ++retrieved; }));
  manager_->DeviceLoginPlayer({});
  Settle();
  ASSERT_TRUE(manager_->IsPlayerAuthenticated());
  EXPECT_EQ(retrieved, 1);
  manager_->Get_ServerTime();
  Settle();
  ASSERT_TRUE(manager_->HasServerTime());
  EXPECT_NEAR((manager_->ServerTimeNow() - kServerNow).TotalSeconds(), 0, 1);

  bool adopted = false;
  manager_->UnlockDog(1, "Rex", EnumKorvane::DogSex::GIRL, "Tutorial",
                      Zelvo::Callback<bool>([&](bool ok) { adopted = ok; }));
  Settle();
  ASSERT_TRUE(adopted);
  // The care and feelings calls below name no dog; they act on the selected one.
  Record().SelectedDog = 1;

  // A finished meal and a feelings change, an hour and a bit later.
  serverClock_->AdvanceMs(3'600'000 + 125'000);
  // The manager's own clock advances with frame time and would miss this jump, so it needs a new
  // reading before anything is stamped.
  manager_->Get_ServerTime();
  Settle();
  const Zelvo::DateTime fedAt = manager_->ServerTimeNow();
  Record().ChangeHealth(DogHealth::HealthStates::HUNGRY);
  Settle();
  EXPECT_EQ(ScriptData::SecondsOf(Dog(1).healthState.lastFeed), ScriptData::SecondsOf(fedAt));
  // The adoption's feelings were neutral at 10:00; one whole hour has worn them down by 1.
  Record().ChangeInFeels(engine::Vector3(30, -10, 5));
  Settle();
  const DogFeelings sent = Dog(1).feelingsState;
  // From neutral 0 the hour takes 1 off every feeling, and the change is added to that: 30 - 1 =
  // 29, -10 - 1 = -11, 5 - 1 = 4.
  EXPECT_EQ(sent.Love(), 29);
  EXPECT_EQ(sent.Joy(), -11);
  EXPECT_EQ(sent.Discipline(), 4);

  // Forget the dog locally, read it back from the backend.
  Dog(1) = Data::PlayerDogData(1, "", 1, 0, EnumKorvane::DogSex::BOY, 0, Zelvo::DateTime());
  bool read = false;
  manager_->RetrieveDogData(Zelvo::Callback<bool>([&](bool ok) { read = ok; }));
  Settle();
  ASSERT_TRUE(read);
  const Data::PlayerDogData& dog = Dog(1);
  EXPECT_TRUE(dog.adopted);
  EXPECT_EQ(dog.name, "Rex");
  EXPECT_EQ(dog.sex, EnumKorvane::DogSex::GIRL);
  EXPECT_EQ(dog.level, 1);
  EXPECT_EQ(ScriptData::SecondsOf(dog.healthState.lastFeed), ScriptData::SecondsOf(fedAt));
  EXPECT_EQ(dog.feelingsState.Love(), sent.Love());
  EXPECT_EQ(dog.feelingsState.Joy(), sent.Joy());
  EXPECT_EQ(dog.feelingsState.Discipline(), sent.Discipline());
  EXPECT_EQ(dog.feelingsState.timeLastRefresh,
            *Zelvo::DateTime::FromParts(2024, 6, 1, 11, 0, 0));  // the start of the hour sent
  // The feelings change made the overdue needs just due again; the meal was not overdue.
  EXPECT_NEAR((fedAt - dog.healthState.lastWash).TotalHours(), GlobalVariables::hoursDirty, 0.01);
  EXPECT_NEAR((fedAt - dog.healthState.lastDrink).TotalHours(), GlobalVariables::hoursThirsty, 0.01);

  // The stored record holds the same, and so does the backend after a restart.
  data_->LoadGameData();
  EXPECT_TRUE(Dog(1).adopted);
  manager_->LogoutPlayer();
  Start();
  manager_->DeviceLoginPlayer({});
  Settle();
  // Blanked after the new sign-in, so the name and joy read next must come from what the restarted
  // backend loaded from its folder.
  Dog(1) = Data::PlayerDogData();
  manager_->RetrieveDogData({});
  Settle();
  EXPECT_EQ(Dog(1).name, "Rex");
  EXPECT_EQ(Dog(1).feelingsState.Joy(), sent.Joy());
}

}  // namespace
}  // namespace Net::testing
