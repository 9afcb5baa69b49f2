// The road of feeding the dog, against the backend embedded in the
// process: the food activity started as the care button starts it, the
// bowl dragged and put down, the dog's walk and meal, the popup's grant,
// the feelings and the food timer, "ActivityFinished" and the end; with a
// reply lost on the way, and a grant the backend refuses.

#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/care/care_reports.h"
#include "game/care/draggable_object.h"
#include "game/care/food_activity.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/testing/care_backend.h"
#include "game/foundation/used_events.h"

namespace {

class FeedingRoad : public ::testing::Test, protected CareTesting::BackendYard {
 protected:
  void SetUp() override {
    Open();
    if (HasFatalFailure()) return;
    activityObject_ = engine::GameObject::Create("Food Activity");
    activityObject_->SetActive(false);
    food_ = activityObject_->AddComponent<FoodActivity>();
    food_->Configure(home_.yard.settings, home_.yard.foodSpawn);
    // The home screen ends the activity when it hears that it finished.
    finished_ = Zelvo::Notifications<bool>::Connect(UsedEvents::ActivityFinished, Zelvo::Callback<bool>([this](bool gift) {
      finishedWith.push_back(gift);
      food_->EndActivity();
    }));
    Frame(2);
  }
  void TearDown() override {
    finished_.Disconnect();
    Close();
  }

  // As the food button starts it: the activity, then the dog.
  void StartFeeding() {
    food_->StartActivity();
    food_->SetDog(home_.animator);
    Frame();
  }
  // The bowl dragged to a spot on the floor for `seconds`, then let go.
  void DragBowlTo(engine::Vector3 spot, float seconds) {
    ASSERT_TRUE(food_->CurrentBowl());
    ASSERT_TRUE(finger_.Press(food_->CurrentBowl()->transform()->position()));
    finger_.MoveTo(spot);
    Frame(static_cast<int>(seconds * 30));
    finger_.Lift();
  }
  engine::GameObject* activityObject_ = nullptr;
  FoodActivity* food_ = nullptr;
  std::vector<bool> finishedWith;
  engine::Connection finished_;
};

TEST_F(FeedingRoad, TheDogIsFedTheBoneGrantedAndTheTimerBookedEvenWhenAReplyIsLost) {
  transport_->dropKey = "UPDATE_DOG_TIMER";
  transport_->drops = 1;
  const Zelvo::DateTime fedBefore = Record().DogsData.at(0).healthState.lastFeed;
  const std::int64_t bonesBefore = Record().SoftCurrency;
  CareTesting::Heard eating("Bowl_StartEating"), ate("ActivityFinished_Food");
  std::vector<engine::Vector3> sentTo;
  auto move = Zelvo::Notifications<engine::Vector3>::Connect(
      "AI_MoveToEat", Zelvo::Callback<engine::Vector3>([&](engine::Vector3 p) { sentTo.push_back(p); }));

  StartFeeding();
  EXPECT_EQ(food_->currentActivity, DogActivity::ActivityType::Food);
  EXPECT_TRUE(activityObject_->activeSelf());
  DragBowlTo({2, 0, -2}, 0.8f);
  ASSERT_EQ(sentTo.size(), 1u);
  EXPECT_TRUE(food_->CurrentDraggable()->Placed());

  // The walk and the meal (4 s), the popup 3.5 s into it.
  for (int i = 0; i < 30 * 15 && ate.count == 0; ++i) Frame();
  EXPECT_EQ(eating.count, 1);
  ASSERT_EQ(ate.count, 1);
  EXPECT_EQ(finishedWith, std::vector<bool>{false});
  EXPECT_FALSE(activityObject_->activeSelf());  // ended inside the finish
  EXPECT_EQ(CountSent("UPDATE_DOG_FEELINGS"), 1);
  EXPECT_EQ(CountSent("UPDATE_DOG_TIMER"), 1);

  // The popup pays once its exit ends; the counter counts the confirmed bone.
  Settle();
  Frame(60);
  Settle();
  EXPECT_EQ(CountSent("GRANT_SOFTCOIN"), 1);
  EXPECT_EQ(added, std::vector<int>{1});
  EXPECT_EQ(Record().SoftCurrency, bonesBefore + 1);

  // The timer's reply was lost: it went again and the record has the meal.
  Frame(static_cast<int>(CareReports::kResendAfter * 30) + 5);
  Settle();
  EXPECT_EQ(CountSent("UPDATE_DOG_TIMER"), 2);
  EXPECT_EQ(CareReports::Get().Pending(), 0u);
  EXPECT_GT(Record().DogsData.at(0).healthState.lastFeed, fedBefore);
  EXPECT_EQ(CountSent("UPDATE_DOG_FEELINGS"), 1);  // acknowledged the first time
}

TEST_F(FeedingRoad, AGrantOverTheCareCapIsRefusedAndCountsNothing) {
  engine::LogCapture log;
  const std::int64_t bonesBefore = Record().SoftCurrency;
  engine::GameObject* templ = Gain_SoftCoin::MakeTemplate(nullptr);
  templ->GetComponent<Gain_SoftCoin>()->lifeTime = 0;
  engine::GameObject* copy = engine::GameObject::Instantiate(*templ, {0, 1, 0}, engine::Quaternion::Identity());
  copy->SetActive(true);
  copy->GetComponent<Gain_SoftCoin>()->SetValue(4);  // above the most one popup pays
  Frame(30);
  Settle();
  EXPECT_EQ(CountSent("GRANT_SOFTCOIN"), 1);
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(Record().SoftCurrency, bonesBefore);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "refused the grant of 4 bone(s)"));
}

}  // namespace
