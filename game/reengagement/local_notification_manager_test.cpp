/*
 * Checks which reminders are scheduled, with what delays, and when they go away. A test fills the
 * player record, sets a clock, pauses the world as if the app had left the screen, and reads the
 * plugin's pending list by reminder id. The fixture puts the data manager and a backend that can
 * be signed out into the shared services before the manager starts, because the schedule draws on
 * both.
 */
#include "game/reengagement/local_notification_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/world.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/testing/foundation_test_support.h"
#include "platform/local_notifications.h"

namespace {

using Zelvo::DateTime;

class SignedInBackend : public FoundationTesting::ClockOnlyBackend {
 public:
  // Read on each IsPlayerAuthenticated call, so a test can sign the player out after the manager
  // has started.
  bool signedIn = true;
  bool IsPlayerAuthenticated() const override { return signedIn; }
};

struct LocalNotificationTest : FoundationTesting::FoundationTest {
  SignedInBackend signedIn;
  Data::DataManager* data = nullptr;
  LocalNotificationManager* notifications = nullptr;
  platform::LocalNotifications& plugin = platform::LocalNotifications::Get();

  void SetUp() override {
    FoundationTest::SetUp();
    auto* root = engine::GameObject::Create("Game");
    data = root->AddComponent<Data::DataManager>();
    data->dogList = DogList::Load("Dogs/DogList");
    data->Initialize({});
    data->GameData().Reset(*data->dogList);
    services.Set(Comp::MainGame::dataManager, data);
    SetServerTime(2024, 3, 1, 10);
    // This backend has its own clock. It starts from the fixture's time, and a test can later
    // shift it alone to make backend and device disagree.
    signedIn.now = backend.now;
    services.Set(Comp::MainGame::gamesparksManager, &signedIn);
    // The plugin is process-wide: the test sees only its own calls.
    plugin.ClearRecord();
    notifications = root->AddComponent<LocalNotificationManager>();
    notifications->Initialize({});
  }
  void TearDown() override {
    // Nothing the test scheduled stays pending for the next one.
    std::vector<int> pending;
    // The ids are copied first, since cancelling inside this loop could change the container being
    // walked.
    for (const auto& [id, n] : plugin.Pending()) pending.push_back(id);
    for (int id : pending) plugin.CancelNotification(id);
    plugin.ClearRecord();
    FoundationTest::TearDown();
  }
  Data::PlayerDogData& Adopt(int id, const char* name) {
    auto& dog = data->GameData().DogsData.at(static_cast<std::size_t>(id));
    dog.adopted = true;
    dog.name = name;
    // Everything just done: nothing overdue, the gift not yet due.
    dog.healthState.lastFeed = dog.healthState.lastDrink = dog.healthState.lastWash =
        dog.healthState.lastExercise = signedIn.now;
    dog.lastGiftTime = signedIn.now;
    return dog;
  }
  const platform::LocalNotification* Sent(int id) const {
    auto it = plugin.Pending().find(id);
    return it == plugin.Pending().end() ? nullptr : &it->second;
  }
  void Background() { engine::World::Get().SetPaused(true); }
};

TEST_F(LocalNotificationTest, StartingClearsAndCancelsEveryReminder) {
  const auto& calls = plugin.Calls();
  // One ClearAll followed by a cancel for each of the 13 ids, 0 to 12.
  ASSERT_EQ(calls.size(), 14u);
  EXPECT_EQ(calls[0].kind, platform::LocalNotifications::Call::Kind::ClearAll);
  EXPECT_EQ(calls[13].notification.id, 12);
}

TEST_F(LocalNotificationTest, AWaitingGiftSuppressesTheOverdueCareReminder) {
  auto& gifted = Adopt(0, "Rex");
  gifted.victories = 3;
  gifted.lastGiftTime = signedIn.now.AddHours(-30);
  auto& thirsty = Adopt(1, "Lola");
  thirsty.sex = EnumKorvane::DogSex::GIRL;
  // Overdue by itself, so the missing reminder 0 below is due to the other dog's waiting gift.
  thirsty.healthState.lastDrink = signedIn.now.AddHours(-20);
  Background();
  ASSERT_NE(Sent(3), nullptr);
  EXPECT_EQ(Sent(3)->delayMs, 60000);
  EXPECT_EQ(Sent(3)->title, "NOTIFYTITLE_PRESENTFORGOTTEN not found");
  EXPECT_EQ(Sent(0), nullptr);
  ASSERT_NE(Sent(1), nullptr);
  ASSERT_NE(Sent(2), nullptr);
  EXPECT_EQ(Sent(2)->delayMs - Sent(1)->delayMs, 8 * 3600000LL);
  EXPECT_EQ(Sent(3)->bgColor, (platform::NotificationColor{255, 68, 68, 255}));
  ASSERT_NE(Sent(12), nullptr);
  // 30 days, 30 * 86,400,000 ms, exceeds the largest 32-bit int (2,147,483,647), so the delay must
  // stay 64-bit all the way to the plugin.
  EXPECT_EQ(Sent(12)->delayMs, 2592000000LL);
}

TEST_F(LocalNotificationTest, ThePlayAgainReminderComesADayAfterTheLastMatchAndNotOnceThatHasPassed) {
  // 20 hours ago on both clocks: due in 4 hours.
  data->GameData().LastMatchDate = signedIn.now.AddHours(-20);
  Background();
  ASSERT_NE(Sent(5), nullptr);
  EXPECT_EQ(Sent(5)->delayMs, 4 * 3600000LL);
  EXPECT_EQ(Sent(5)->title, "NOTIFYTITLE_24HRS not found");
  engine::World::Get().SetPaused(false);

  // The backend's clock is 2 hours ahead of the device's: by the device the
  // day is not over, by the backend it ended an hour ago. Not "now".
  signedIn.now = signedIn.now.AddHours(2);
  // For the backend, now two hours ahead, this match was 25 hours ago: 24 - 25 = -1 hour, a time
  // already past.
  data->GameData().LastMatchDate = DateTime::UtcNow().AddHours(-23);
  Background();
  EXPECT_EQ(Sent(5), nullptr);
}

TEST_F(LocalNotificationTest, GoodMorningAndGoodNightFollowTheLocalClock) {
  struct Case {
    int hour, minute;
    double night, morning;
  };
  // From 8:30, 37 hours lead to 21:30 the next day and 49 to 9:30 the day after. From 21:00, 48
  // hours lead to 21:00 and 36 to 9:00, both two days on. The minutes of the local time carry
  // through.
  for (Case c : {Case{8, 30, 37, 49}, Case{21, 0, 48, 36}}) {
    SetLocalTime(2024, 3, 1, c.hour, c.minute);
    Background();
    ASSERT_NE(Sent(7), nullptr);
    EXPECT_EQ(Sent(8)->delayMs, static_cast<std::int64_t>(c.night * 3600000)) << c.hour;
    EXPECT_EQ(Sent(7)->delayMs, static_cast<std::int64_t>(c.morning * 3600000)) << c.hour;
    engine::World::Get().SetPaused(false);
  }
}

TEST_F(LocalNotificationTest, NothingHappensWhileSignedOutAndTheReturnRemovesAll) {
  signedIn.signedIn = false;
  // Drops the calls made at start, so the empty record below covers the pause and the return
  // alone.
  plugin.ClearRecord();
  Background();
  engine::World::Get().SetPaused(false);
  EXPECT_TRUE(plugin.Calls().empty());

  signedIn.signedIn = true;
  Background();
  EXPECT_FALSE(plugin.Pending().empty());
  engine::World::Get().SetPaused(false);
  EXPECT_TRUE(plugin.Pending().empty());
}

TEST_F(LocalNotificationTest, TheTestSwitchShowsEverythingAtOnce) {
  Adopt(2, "Kiko");
  notifications->_testNotif = true;
  Background();
  // Without this check an empty list would let the loop below pass unnoticed.
  ASSERT_FALSE(plugin.Pending().empty());
  for (const auto& [id, n] : plugin.Pending()) EXPECT_EQ(n.delayMs, 0) << id;
}

}  // namespace
