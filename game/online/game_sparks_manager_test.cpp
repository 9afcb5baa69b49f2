#include "game/online/game_sparks_manager.h"

#include <gtest/gtest.h>

#include "engine/time.h"
#include "framework/core/notifications.h"
#include "game/online/online_test_support.h"

namespace Net::testing {
namespace {

using Zelvo::DateTime;
using Zelvo::TimeSpan;

class GameSparksManagerTest : public ScriptedFixture {
 protected:
  int Count(std::string_view event) {
    auto counter = std::make_shared<int>(0);
    Zelvo::Notifications<>::AddListener(event, Zelvo::Callback<>([counter] { ++*counter; }));
    counters_.push_back(counter);
    return static_cast<int>(counters_.size()) - 1;
  }
  int Seen(int counter) const { return *counters_.at(counter); }

  std::vector<std::shared_ptr<int>> counters_;
};

TEST_F(GameSparksManagerTest, StartsSignedOutWithTheClockAtYearOne) {
  EXPECT_TRUE(manager_->Initialized());
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  EXPECT_FALSE(manager_->IsMatchmakingActive());
  EXPECT_FALSE(manager_->HasServerTime());
  EXPECT_EQ(manager_->ServerTimeNow(), DateTime());
  EXPECT_EQ(SentCount(), 0u);
}

TEST_F(GameSparksManagerTest, ClockCountsUpWithTheFrameTimeBeforeAnyReading) {
  Frame(90);
  const TimeSpan run = manager_->ServerTimeNow() - DateTime();
  EXPECT_NEAR(run.TotalSeconds(), 3.0, 0.01);
  EXPECT_EQ(manager_->ServerTimeNow().Year(), 1);
}

TEST_F(GameSparksManagerTest, ClockStopsWhileTheTimeScaleIsZero) {
  Frame(3);
  const DateTime before = manager_->ServerTimeNow();
  engine::Time::SetTimeScale(0);
  Frame(30);
  EXPECT_EQ(manager_->ServerTimeNow(), before);
  engine::Time::SetTimeScale(1);
}

TEST_F(GameSparksManagerTest, ClockRunsOnFromAServerReading) {
  SetServerTime(1'600'000'000'000);
  const DateTime read = DateTime::FromUnixMilliseconds(1'600'000'000'000);
  EXPECT_EQ(manager_->ServerTimeNow(), read);
  Frame(30);
  EXPECT_NEAR((manager_->ServerTimeNow() - read).TotalSeconds(), 1.0, 0.01);
}

TEST_F(GameSparksManagerTest, RepliesArriveInALaterFrameNeverInsideTheCall) {
  bool answered = false;
  manager_->Grant_SoftCoins(5, Zelvo::Callback<bool>([&](bool) { answered = true; }));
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
  EXPECT_EQ(Attributes(request)["DOG_SEX"], "F");
}

TEST_F(GameSparksManagerTest, OverlappingCallsAreAnsweredWithTheirOwnValues) {
  manager_->AddVictory(1, {});
  manager_->AddVictory(3, {});
  AnswerOk();
  AnswerError();
  EXPECT_EQ(Dog(1).victories, 1);
  EXPECT_EQ(Dog(3).victories, 0);
}

TEST_F(GameSparksManagerTest, LogoutWhileSignedInRaisesLoggedOutOnce) {
  const int loggedOut = Count("OnNetLoggedOut");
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
  manager_->LogoutPlayer();
  AnswerOk();
  EXPECT_TRUE(answer);
}

TEST_F(GameSparksManagerTest, RepliesThatOutliveTheServiceAreDropped) {
  bool called = false;
  manager_->Grant_SoftCoins(5, Zelvo::Callback<bool>([&](bool) { called = true; }));
  engine::World::Get().DestroyImmediate(manager_);
  Comp::MainGame::gamesparksManager = nullptr;
  ASSERT_TRUE(transport_->Reply("{}"));
  platform::BackendClient::Instance().Pump();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace Net::testing
