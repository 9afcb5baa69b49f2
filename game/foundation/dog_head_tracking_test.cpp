/*
 * Checks how a dog's head turns toward a target, falls back when the target is behind, and blends
 * back to the animation afterwards. Each test steps two equal dogs together and lets one of them
 * track, so the angle between their heads is the effect of tracking alone. Aim is measured as the
 * angle from the head's forward axis to a point, in degrees. A frame is 1/30 s, so 30 frames make
 * a second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/testing/dog_test_support.h"

namespace {

using DogTesting::DogTest;

// Two dogs of one breed side by side, stepped together: one tracks, its twin
// shows the animated pose the tracking starts from and returns to.
struct HeadTracking : DogTest {
  engine::GameObject* model = nullptr;
  engine::GameObject* twin = nullptr;
  DogAnimator* dog = nullptr;
  engine::Transform* head = nullptr;
  engine::Transform* twinHead = nullptr;
  engine::Transform* target = nullptr;

  void SetUp() override {
    DogTest::SetUp();
    StagePlayer* a = nullptr;
    StagePlayer* b = nullptr;
    model = Dog("Dogs/Models/Labrador", &a);
    twin = Dog("Dogs/Models/Labrador", &b);
    // Stops the setup before the null models would be dereferenced below.
    ASSERT_TRUE(model && twin);
    dog = model->GetComponent<DogAnimator>();
    head = dog->headTransform.Get();
    twinHead = twin->GetComponent<DogAnimator>()->headTransform.Get();
    ASSERT_TRUE(head && twinHead);
    target = engine::GameObject::Create("target")->transform();
    Frame();
  }
  // The angle between the head's forward axis and the way to a point.
  float AimError(engine::Vector3 point) const { return engine::Angle(head->forward(), point - head->position()); }
  // Compares local rotations, so it stays near 0 while the head merely plays the animation.
  float FromTwin() const { return engine::Angle(head->localRotation(), twinHead->localRotation()); }
};

TEST_F(HeadTracking, TheSidePointsArePlacedOnTheUnitCircle) {
  // Degrees to radians; the points then lie at x = -sin and +sin of the angle, with the same z =
  // cos.
  const float theta = dog->maxLookAtAngleRotation * 3.1415927f / 180;
  const engine::Vector3 left = dog->maxHeadLookAtPointLeft->localPosition();
  const engine::Vector3 right = dog->maxHeadLookAtPointRight->localPosition();
  EXPECT_NEAR(left.x, -std::sin(theta), 1e-5f);
  EXPECT_NEAR(left.y, 0.8f, 1e-6f);
  EXPECT_NEAR(left.z, std::cos(theta), 1e-5f);
  EXPECT_NEAR(right.x, std::sin(theta), 1e-5f);
  EXPECT_EQ(right.z, left.z);
}

TEST_F(HeadTracking, AHeadTurnsTowardATargetInFrontAndFollowsIt) {
  target->SetPosition({1.5f, 1.2f, 5});
  dog->StartLookAt(target, {});
  Frame();
  // A lower bound only: the first frame must move the head, but need not reach the target.
  EXPECT_GT(FromTwin(), 0.01f);  // it starts to turn at once, smoothed
  Frames(90);
  EXPECT_LT(AimError(target->position()), 1.0f);
  // It follows a moving target.
  target->SetPosition({-1.5f, 0.8f, 5});
  Frames(90);
  EXPECT_LT(AimError(target->position()), 1.0f);
  EXPECT_TRUE(dog->isLookingAtTarget());
}

TEST_F(HeadTracking, TheOffsetIsAddedAboutTheHeadsOwnAxes) {
  dog->lookAtOffset = {0, 20, 0};
  target->SetPosition({0, 1.3f, 6});
  dog->StartLookAt(target, {});
  Frames(120);
  // The aim itself would leave an error near 0, so the remaining 20 degrees are the offset about
  // y.
  EXPECT_NEAR(AimError(target->position()), 20, 1.0f);
}

TEST_F(HeadTracking, BehindTheDogWithoutFallbackPointsTheHeadFollowsTheAnimation) {
  // Without these points there is nothing to aim at for a target behind the dog.
  dog->maxHeadLookAtPoints.clear();
  target->SetPosition({0, 1, -5});
  dog->StartLookAt(target, {});
  for (int i = 0; i < 30; ++i) {
    Frame();
    // Asserted on each frame, so a brief twitch toward the target fails too, not just a wrong
    // final pose.
    ASSERT_LT(FromTwin(), 1e-3f) << i;
  }
  EXPECT_EQ(dog->blendIK(), 0);  // not counted while it skips
}

TEST_F(HeadTracking, BehindTheDogTheHeadAimsAtTheNearestFallbackPoint) {
  target->SetPosition({-2, 1, -5});  // behind, to the left
  dog->StartLookAt(target, {});
  Frames(120);
  EXPECT_LT(AimError(dog->maxHeadLookAtPointLeft->position()), 1.0f);
  // Exactly behind: equally far from both; the first listed wins.
  target->SetPosition({0, 1, -5});
  Frames(120);
  EXPECT_LT(AimError(dog->maxHeadLookAtPointLeft->position()), 1.0f);
  // Swapping the list while the target stays put shows that the order decides the tie, and that
  // the choice is made again during tracking.
  std::swap(dog->maxHeadLookAtPoints[0], dog->maxHeadLookAtPoints[1]);
  Frames(120);
  EXPECT_LT(AimError(dog->maxHeadLookAtPointRight->position()), 1.0f);
}

TEST_F(HeadTracking, AfterAShortLookTheHeadStartsPartWayAndIsBackSoon) {
  target->SetPosition({2, 1.2f, 4});
  dog->StartLookAt(target, {});
  Frames(6);  // 0.2 s
  // The blend counts the seconds spent looking: 6 frames give 0.2.
  EXPECT_NEAR(dog->blendIK(), 0.2f, 1e-4f);
  const engine::Quaternion tracked = head->localRotation();
  dog->StopLookAt();
  Frame();
  // A sixth of the way (0.2 - one frame), measured against the twin.
  const float whole = engine::Angle(twinHead->localRotation(), tracked);
  // The blend has dropped by one frame to 0.2 - 0.033 = 0.167; the tolerance is 5 percent of the
  // way plus 0.01 degrees.
  EXPECT_NEAR(FromTwin(), whole * (0.2f - 1.0f / 30), whole * 0.05f + 0.01f);
  // With the frame above this makes 6 frames, as long as the look itself lasted.
  Frames(5);
  EXPECT_LT(FromTwin(), 1e-3f);
}

TEST_F(HeadTracking, AfterALongLookTheHeadStartsOnTheTrackedRotationAndTakesTheBlendTime) {
  target->SetPosition({2, 1.2f, 4});
  dog->StartLookAt(target, {});
  Frames(90);  // 3 s
  const engine::Quaternion tracked = head->localRotation();
  dog->StopLookAt();
  Frame();
  // After a long look the return starts from the tracked rotation, without a jump on the first
  // frame.
  EXPECT_LT(engine::Angle(head->localRotation(), tracked), 1e-3f);
  EXPECT_NEAR(dog->blendIK(), 1, 1e-6f);
  Frames(15);
  // Halfway through the second the head must still be off the animation, which rules out an early
  // snap back.
  EXPECT_GT(FromTwin(), 0.1f);
  Frames(15);
  EXPECT_LT(FromTwin(), 1e-3f);
  // StartLookAt() takes the kept target again.
  dog->StartLookAt();
  Frames(90);
  EXPECT_LT(AimError(target->position()), 1.0f);
}

TEST_F(HeadTracking, ATargetThatGoesAwayEndsTheTracking) {
  target->SetPosition({0, 1.2f, 4});
  dog->StartLookAt(target, {});
  Frames(10);
  // Capturing starts before the target is destroyed, so the warning of the next frame is caught.
  engine::LogCapture log;
  engine::World::Get().DestroyImmediate(target->gameObject());
  Frame();
  EXPECT_FALSE(dog->isLookingAtTarget());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "target"));
  // Longer than the one second a full blend takes, so the head must be back on the animation.
  Frames(40);
  EXPECT_LT(FromTwin(), 1e-3f);
}

TEST_F(HeadTracking, ADogWithoutAHeadSkipsTracking) {
  // Clears the animator's reference only; the fixture's own head pointer stays, so FromTwin can
  // still measure.
  dog->headTransform.Reset();
  target->SetPosition({0, 1, 4});
  dog->StartLookAt(target, {});
  Frames(10);
  EXPECT_LT(FromTwin(), 1e-3f);
  EXPECT_EQ(dog->blendIK(), 0);
}

}  // namespace
