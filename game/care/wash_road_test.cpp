// Washing the home dog against the backend embedded in the process: the
// wash started as the care button starts it, the soap's zone rules and its
// bubbles, a shower phase that ends with no input, the brush's extra brush
// paid once and only while the brush is in hand, and the bones through the
// care rule; and how a stroke is judged at the edges of the speed band.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/render/camera.h"
#include "framework/core/notifications.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/draggable_object.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/testing/care_backend.h"
#include "game/care/wash_activity.h"
#include "game/foundation/used_events.h"

namespace {

using Phase = WashActivity::WashPhase;

class WashRoad : public ::testing::Test, protected CareTesting::BackendYard {
 protected:
  void SetUp() override {
    Open();
    if (HasFatalFailure()) return;
    activityObject_ = engine::GameObject::Create("Wash Activity");
    activityObject_->SetActive(false);
    wash_ = activityObject_->AddComponent<WashActivity>();
    wash_->Configure(home_.yard.settings, home_.yard.dogSpot);
    finished_ = Zelvo::Notifications<bool>::Connect(UsedEvents::ActivityFinished, Zelvo::Callback<bool>([this](bool gift) {
      finishedWith.push_back(gift);
      wash_->EndActivity();
    }));
    Frame(2);
  }
  void TearDown() override {
    finished_.Disconnect();
    Close();
  }

  // As the wash button starts it; then the camera settles on the wash view
  // and the soap is there.
  void StartWash() {
    home_.animator->StartBathActivity();
    wash_->StartActivity();
    wash_->SetZones(home_.dog->GetComponent<DogTouchableZones>());
    wash_->SetDog(home_.ai);
    Frame(30 * 4);
  }
  // A point of the dog's wash zone that the camera sees first.
  engine::Vector3 Zone(TouchZone zone) const {
    const auto p = home_.dog->GetComponent<DogTouchableZones>()->VisibleWashPoint(zone, engine::Camera::main());
    if (!p) ADD_FAILURE() << "the camera sees no point of " << TouchZoneName(zone);
    return p.value_or(engine::Vector3{});
  }
  // The tool taken up and held over a point of the dog for `seconds`,
  // re-aimed every frame; false when the tool was not taken.
  bool Take() {
    engine::GameObject* tool = wash_->Tool();
    return tool && finger_.Press(tool->transform()->position());
  }
  void Over(engine::Vector3 point, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
      finger_.MoveTo(point);
      Frame();
    }
  }
  void RunUntil(Phase phase, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30) && wash_->Phase() != phase; ++i) Frame();
  }

  engine::GameObject* activityObject_ = nullptr;
  WashActivity* wash_ = nullptr;
  std::vector<bool> finishedWith;
  engine::Connection finished_;
};

TEST_F(WashRoad, SoapWorksOneZoneAtATimeTheHeadClearsItAndBubblesKeepTheirSpacing) {
  wash_->tuning.minSoapFallbackTime = wash_->tuning.maxSoapFallbackTime = 60;  // no end by the budget here
  wash_->tuning.minSoapZoneTouchTime = wash_->tuning.maxSoapZoneTouchTime = 1;
  StartWash();
  ASSERT_EQ(wash_->Phase(), Phase::SOAP);
  ASSERT_TRUE(Take());
  Over(Zone(TouchZone::FRONT_LEGS), 0.5f);
  EXPECT_EQ(wash_->Soaping(), WashActivity::SoapState::FRONT_LEG);
  // The neck waits while the front legs are in progress.
  Over(Zone(TouchZone::NECK), 0.5f);
  EXPECT_EQ(wash_->Soaping(), WashActivity::SoapState::FRONT_LEG);
  EXPECT_EQ(wash_->ZonesSoaped(), 0);
  // The head clears it; the next zone touched starts with a new goal.
  Over(Zone(TouchZone::HEAD), 0.1f);
  EXPECT_EQ(wash_->Soaping(), WashActivity::SoapState::NONE);
  Over(Zone(TouchZone::NECK), 0.5f);
  EXPECT_EQ(wash_->Soaping(), WashActivity::SoapState::NECK);
  Over(Zone(TouchZone::NECK), 0.6f);  // a whole second on the neck
  EXPECT_EQ(wash_->ZonesSoaped(), 1);
  EXPECT_EQ(wash_->Soaping(), WashActivity::SoapState::NONE);
  EXPECT_EQ(wash_->TotalBones(), 1);  // its popup
  // Holding still makes no more bubbles; a point 0.15 or more from every
  // bubble makes one.
  const int made = wash_->BubblesMade();
  EXPECT_GT(made, 0);
  Over(Zone(TouchZone::NECK), 0.3f);
  EXPECT_EQ(wash_->BubblesMade(), made);
  Over(Zone(TouchZone::BACK_LEGS), 0.1f);
  EXPECT_EQ(wash_->BubblesMade(), made + 1);
  EXPECT_GE(wash_->SoapBudget(), 50);  // the budget only runs while soaping the dog
  finger_.Lift();
  wash_->EndActivity();
}

TEST_F(WashRoad, AWashPaysEachPhaseEndAndOneExtraBrushThroughTheBackendTheShowerEndingWithoutInput) {
  const std::int64_t bonesBefore = Record().SoftCurrency;
  wash_->tuning.minSoapFallbackTime = wash_->tuning.maxSoapFallbackTime = 0.5f;
  wash_->tuning.minBrushFallbackTime = wash_->tuning.maxBrushFallbackTime = 30;
  wash_->tuning.minBrushExtraTime = wash_->tuning.maxBrushExtraTime = 0.5f;
  StartWash();
  // Soap on the body until the budget runs out: bubbles, no zone soaped.
  ASSERT_TRUE(Take());
  Over(Zone(TouchZone::BODY), 1);
  finger_.Lift();
  EXPECT_TRUE(wash_->SoapCompleted());
  EXPECT_FALSE(wash_->Tool());
  const std::size_t bubbles = wash_->BubbleCount();
  ASSERT_GT(bubbles, 0u);
  // A stretch finished outside the brush phase pays nothing.
  Zelvo::Notifications<>::Invoke(UsedEvents::BrushCompleted);
  RunUntil(Phase::SHOWER, 3);
  ASSERT_EQ(wash_->Phase(), Phase::SHOWER);
  // No input: the bubbles fade by themselves and the phase ends.
  Frame(30 * 5);
  EXPECT_EQ(wash_->Phase(), Phase::SHOWER);
  EXPECT_LE(wash_->BubbleCount(), bubbles);
  RunUntil(Phase::BRUSH, 60);
  ASSERT_EQ(wash_->Phase(), Phase::BRUSH);
  EXPECT_TRUE(wash_->ShowerCompleted());
  EXPECT_EQ(wash_->BubbleCount(), 0u);
  // The extra brush pays once; a second pays nothing; it shortens the budget.
  Zelvo::Notifications<>::Invoke(UsedEvents::BrushCompleted);
  Zelvo::Notifications<>::Invoke(UsedEvents::BrushCompleted);
  EXPECT_TRUE(wash_->ExtraBrushDone());
  EXPECT_LE(wash_->BrushBudget(), 0.5f);
  ASSERT_TRUE(Take());
  Over(Zone(TouchZone::BODY), 1);
  finger_.Lift();
  EXPECT_TRUE(wash_->BrushDone());
  EXPECT_EQ(wash_->Phase(), Phase::COMPLETED);
  Zelvo::Notifications<>::Invoke(UsedEvents::BrushCompleted);  // after the brush: nothing
  for (int i = 0; i < 30 * 5 && finishedWith.empty(); ++i) Frame();
  ASSERT_EQ(finishedWith, std::vector<bool>{false});
  EXPECT_EQ(wash_->TotalBones(), 4);  // three phase ends and one extra brush
  EXPECT_FALSE(activityObject_->activeSelf());
  EXPECT_TRUE(home_.ai->enabled());
  Settle();
  Frame(30 * 4);
  Settle();
  EXPECT_EQ(CountSent("GRANT_SOFTCOIN"), 4);
  EXPECT_EQ(std::accumulate(added.begin(), added.end(), 0), 4);
  EXPECT_EQ(Record().SoftCurrency, bonesBefore + 4);
  EXPECT_EQ(CountSent("UPDATE_DOG_FEELINGS"), 1);
  EXPECT_EQ(CountSent("UPDATE_DOG_TIMER"), 1);
}

TEST(BrushStroke, GoodOnlyWithSamplesMoreAcrossThanUpAndStrictlyInsideTheBand) {
  struct Case {
    const char* what;
    std::vector<float> xs, ys;
    bool good;
  } const cases[] = {
      {"no samples", {}, {}, false},
      {"at the slowest edge", {0.5f, 0.5f}, {0, 0}, false},
      {"just above it", {0.51f, 0.51f}, {0, 0}, true},
      {"just below the fastest edge", {3.99f}, {1}, true},
      {"at the fastest edge", {4, 4}, {0, 0}, false},
      {"as much up as across", {2, 2}, {2, 2}, true},
      {"more up than across", {2, 2}, {2.5f, 2.5f}, false},
      {"means, not the last sample", {0.2f, 2.0f}, {0, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(WashActivity::GoodStroke(c.xs, c.ys, 0.5f, 4), c.good) << c.what;
}

}  // namespace
