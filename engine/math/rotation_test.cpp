#include "engine/math/rotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Rotation, LookRotationPointsForwardAlongTheDirectionWithUpKept) {
  const Vector3 directions[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, -1}, {0.3f, 0.5f, 2}, {0, -2, 1}};
  for (Vector3 d : directions) {
    const Quaternion q = LookRotation(d);
    ExpectNear(q * Vector3::Forward(), d.Normalized());
    // Right stays horizontal and up leans toward world up.
    EXPECT_NEAR((q * Vector3::Right()).y, 0, 1e-5f);
    EXPECT_GT((q * Vector3::Up()).y, 0);
  }
  // Looking right is a quarter turn about +y in a left-handed frame.
  const Quaternion right = LookRotation({1, 0, 0});
  EXPECT_NEAR(Angle(right, Quaternion::AngleAxis(90, Vector3::Up())), 0, 1e-3f);
}

TEST(Rotation, LookRotationDegenerateCases) {
  EXPECT_EQ(LookRotation(Vector3::Zero()), Quaternion::Identity());
  // Straight up with up = +y: still points there.
  ExpectNear(LookRotation({0, 3, 0}) * Vector3::Forward(), {0, 1, 0});
}

TEST(Rotation, SlerpTakesTheShorterArcAndClampsItsWeight) {
  const Quaternion a = Quaternion::Identity();
  const Quaternion b = Quaternion::AngleAxis(90, Vector3::Up());
  EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Quaternion::AngleAxis(45, Vector3::Up())), 0, 1e-3f);
  EXPECT_NEAR(Angle(Slerp(a, b, 2.0f), b), 0, 1e-3f);
  EXPECT_NEAR(Angle(Slerp(a, b, -1.0f), a), 0, 1e-3f);
  EXPECT_NEAR(Angle(SlerpUnclamped(a, b, 2.0f), Quaternion::AngleAxis(180, Vector3::Up())), 0, 1e-2f);
  // -b is the same rotation as b: the blend must not take the long way.
  const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
  EXPECT_NEAR(Angle(Slerp(a, negB, 0.5f), Quaternion::AngleAxis(45, Vector3::Up())), 0, 1e-3f);
  // Nearly equal rotations blend without dividing by a vanishing sine.
  const Quaternion c = Quaternion::AngleAxis(0.001f, Vector3::Up());
  const Quaternion m = Slerp(a, c, 0.5f);
  EXPECT_FALSE(std::isnan(m.w));
}

TEST(Rotation, FromToRotationTurnsOneDirectionIntoTheOther) {
  const Vector3 cases[][2] = {{{0, 0, 1}, {1, 0, 0}}, {{1, 2, 3}, {-3, 1, 0.5f}}, {{0, 0, 1}, {0, 0, -1}},
                              {{1, 0, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}};
  for (const auto& c : cases) ExpectNear(FromToRotation(c[0], c[1]) * c[0].Normalized(), c[1].Normalized());
  EXPECT_EQ(FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity());
}

TEST(Rotation, AnglesInDegrees) {
  EXPECT_NEAR(Angle(Vector3{1, 0, 0}, Vector3{0, 0, 1}), 90, 1e-4f);
  EXPECT_NEAR(Angle(Vector3{1, 0, 0}, Vector3{-2, 0, 0}), 180, 1e-3f);
  EXPECT_EQ(Angle(Vector3{}, Vector3{1, 0, 0}), 0);
  EXPECT_NEAR(Angle(Quaternion::Identity(), Quaternion::AngleAxis(30, Vector3::Right())), 30, 1e-3f);
  EXPECT_EQ(Angle(Quaternion::Identity(), Quaternion::Identity()), 0);
  EXPECT_EQ(Normalize({0, 0, 0, 0}), Quaternion::Identity());
}

TEST(Rotation, LerpClampsItsWeight) {
  EXPECT_FLOAT_EQ(Lerp(2, 4, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Lerp(2, 4, 3), 4);
  EXPECT_FLOAT_EQ(Lerp(2, 4, -1), 2);
}

}  // namespace
}  // namespace engine
