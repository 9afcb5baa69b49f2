// Fetch with the home dog against the backend embedded in the process: the
// exercise started as the care button starts it, the ball flicked by a
// finger, the dog's catch, the popups and their grants through the care
// rule, the feelings and the exercise timer; a ball the dog never brings
// back; and what a swipe throws.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/math/euler.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/care/exercise_activity.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/testing/care_backend.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/used_events.h"

namespace {

class ExerciseRoad : public ::testing::Test, protected CareTesting::BackendYard {
 protected:
  void SetUp() override {
    Open();
    if (HasFatalFailure()) return;
    activityObject_ = engine::GameObject::Create("Exercise Activity");
    activityObject_->SetActive(false);
    exercise_ = activityObject_->AddComponent<ExerciseActivity>();
    exercise_->Configure(home_.yard.settings, home_.yard);
    // The home screen ends the activity when it hears that it finished.
    finished_ = Zelvo::Notifications<bool>::Connect(UsedEvents::ActivityFinished, Zelvo::Callback<bool>([this](bool gift) {
      finishedWith.push_back(gift);
      exercise_->EndActivity();
    }));
    arrived_ = Zelvo::Notifications<int>::Connect(UsedEvents::Exercise_DogArrivedWithBall,
                                                  Zelvo::Callback<int>([this](int n) { arrivals.push_back(n); }));
    Frame(2);
  }
  void TearDown() override {
    finished_.Disconnect();
    arrived_.Disconnect();
    Close();
  }

  // As the exercise button starts it: the activity, then the dog.
  void StartExercise() {
    exercise_->StartActivity();
    exercise_->SetDog(home_.animator, home_.dog->GetComponent<DogSounds>());
    Frame();
  }
  // The finger on the ball, held still for `seconds`, then lifted after a
  // last-frame swipe of `swipe` pixels. False when the ball was not touched.
  bool Flick(engine::Vector2 swipe, float seconds = 0.5f) {
    engine::GameObject* ball = exercise_->Ball();
    if (!ball || !finger_.Press(ball->transform()->position())) return false;
    Frame(static_cast<int>(seconds * 30));
    finger_.MoveToScreen({finger_.at.x + swipe.x, finger_.at.y + swipe.y});
    finger_.Lift();
    return true;
  }

  engine::GameObject* activityObject_ = nullptr;
  ExerciseActivity* exercise_ = nullptr;
  std::vector<bool> finishedWith;
  std::vector<int> arrivals;
  engine::Connection finished_, arrived_;
};

TEST_F(ExerciseRoad, ABallCaughtAtOncePaysThreeAFetchAndTheThirdPopupPaysAsTheActivityEnds) {
  engine::LogCapture log;
  const std::int64_t bonesBefore = Record().SoftCurrency;
  // The last popup is still showing when the activity ends 2 s after the third catch.
  exercise_->rewardTemplate->GetComponent<Gain_SoftCoin>()->lifeTime = 5;
  StartExercise();
  EXPECT_EQ(exercise_->currentActivity, DogActivity::ActivityType::Exercise);
  ThrowableObject* ball = exercise_->BallThrow();
  ASSERT_TRUE(ball);
  ball->minYForce = ball->maxYForce = ball->minZForce = ball->maxZForce = 0;  // dropped where it is flicked
  ball->xForceFactor = 0;
  const engine::Transform* mouth = home_.ai->mouthSpot.Get();

  for (int fetch = 1; fetch <= 3; ++fetch) {
    SCOPED_TRACE(fetch);
    ASSERT_TRUE(ball->Ready());
    ASSERT_TRUE(Flick({0, 50}));
    EXPECT_FALSE(ball->Ready());
    EXPECT_TRUE(exercise_->CameraFollowsDog());
    // It lands slowly right at the mouth within the second after the throw.
    exercise_->Ball()->transform()->SetPosition(mouth->position());
    Frame(2);
    ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(fetch));
    EXPECT_EQ(arrivals.back(), 0);
    EXPECT_EQ(exercise_->Fetches(), fetch);
    EXPECT_EQ(exercise_->LastFetchBones(), 3);
    if (fetch < 3) {
      // The dog's calling state relays its arrival: the ball can be thrown again.
      for (int i = 0; i < 30 && !ball->Ready(); ++i) Frame();
    }
  }
  EXPECT_EQ(exercise_->TotalBones(), 9);
  EXPECT_FALSE(exercise_->CameraFollowsDog());
  // Two popups so far (made as the second and third throw began), the third on the third catch.
  EXPECT_EQ(Gain_SoftCoin::Shown().size(), 3u);
  for (int i = 0; i < 30 * 3 && finishedWith.empty(); ++i) Frame();
  ASSERT_EQ(finishedWith, std::vector<bool>{false});
  EXPECT_FALSE(activityObject_->activeSelf());
  Settle();
  Frame(30 * 6);
  Settle();
  EXPECT_EQ(CountSent("GRANT_SOFTCOIN"), 3);
  EXPECT_EQ(std::accumulate(added.begin(), added.end(), 0), 9);
  EXPECT_EQ(Record().SoftCurrency, bonesBefore + 9);
  EXPECT_TRUE(log.Contains("3 bone(s) asked of the backend (disabled before its exit ended)"));
  EXPECT_EQ(CountSent("UPDATE_DOG_FEELINGS"), 1);
  EXPECT_EQ(CountSent("UPDATE_DOG_TIMER"), 1);
  EXPECT_FALSE(exercise_->Ball());  // destroyed by the end
}

TEST_F(ExerciseRoad, ABallNeverBroughtBackPaysNothingAndReportsNothingUntilTheHomeScreenEndsIt) {
  home_.ai->SetEnabled(false);  // the dog never fetches
  engine::Transform* camera = engine::Camera::main()->transform();
  const engine::Vector3 startAngles = engine::EulerAngles(camera->rotation());
  StartExercise();
  ASSERT_TRUE(Flick({0, 120}));
  ThrowableObject* ball = exercise_->BallThrow();
  ASSERT_TRUE(ball->LastForce());
  engine::Rigidbody* body = exercise_->Ball()->GetComponent<engine::Rigidbody>();
  float highest = 0;
  for (int i = 0; i < 30 * 10; ++i) {
    Frame();
    highest = std::max(highest, exercise_->Ball()->transform()->position().y);
    // Following the dog, the camera never looks up past where it started nor turns past its angle.
    const engine::Vector3 e = engine::EulerAngles(camera->localRotation());
    const float pitch = e.x > 180 ? e.x - 360 : e.x;
    const float yaw = e.y > 180 ? e.y - 360 : e.y;
    EXPECT_LE(pitch, startAngles.x + 1e-3f);
    EXPECT_GE(yaw, exercise_->MinCameraYaw() - 1e-3f);
    EXPECT_LE(yaw, exercise_->MaxCameraYaw() + 1e-3f);
  }
  // Thrown up, landed, rolled to a stop on the floor.
  EXPECT_GT(highest, 1.0f);
  EXPECT_NEAR(exercise_->Ball()->transform()->position().y, home_.yard.settings.exercise.ballRadius, 0.01f);
  EXPECT_LT(body->velocity.Magnitude(), 0.01f);
  EXPECT_GE(ball->GetCollisions(), 1);  // the floor at least
  EXPECT_TRUE(arrivals.empty());
  EXPECT_EQ(exercise_->Fetches(), 0);
  // Touching it again does nothing: it is not ready, and no popup is made.
  ASSERT_TRUE(Flick({0, 120}));
  EXPECT_TRUE(Gain_SoftCoin::Shown().empty());
  Frame(30);
  EXPECT_EQ(CountSent("GRANT_SOFTCOIN"), 0);
  EXPECT_EQ(CountSent("UPDATE_DOG_TIMER"), 0);
  exercise_->EndActivity();  // the home screen leaves
  Frame();
  EXPECT_FALSE(exercise_->Ball());
  EXPECT_FALSE(activityObject_->activeSelf());
  EXPECT_TRUE(finishedWith.empty());
}

TEST(ThrowForce, TheLastFramesSwipeSetsTheForceWithinTheAuthoredRanges) {
  ThrowableObject ball;
  ball.xForceFactor = 0.5f;
  ball.minYForce = 100, ball.maxYForce = 300;
  ball.minZForce = 200, ball.maxZForce = 400;
  struct Case {
    engine::Vector2 swipe;
    engine::Vector3 force;
  } const cases[] = {
      {{0, 0}, {0, 100, 200}},       // no swipe: the softest
      {{0, -80}, {0, 100, 200}},     // downward: the softest
      {{0, 100}, {0, 200, 300}},     // half way: the midpoints
      {{0, 200}, {0, 300, 400}},     // the full swipe
      {{0, 900}, {0, 300, 400}},     // beyond it: no more
      {{-300, 200}, {-150, 300, 400}},  // sideways is not limited
  };
  for (const Case& c : cases) {
    const engine::Vector3 f = ball.ForceOf(c.swipe);
    EXPECT_NEAR(f.x, c.force.x, 1e-4f) << c.swipe.x << "," << c.swipe.y;
    EXPECT_NEAR(f.y, c.force.y, 1e-4f) << c.swipe.x << "," << c.swipe.y;
    EXPECT_NEAR(f.z, c.force.z, 1e-4f) << c.swipe.x << "," << c.swipe.y;
  }
}

}  // namespace
