/*
 * Checks the geometry of single touch points and the way a touch gathers samples, speed and state.
 * The point tests use fixed numbers alone, while the touch tests run on a fixture whose clock they
 * move themselves, since a touch takes its sample times and step lengths from it.
 */
#include "framework/services/input/touch_ex.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::In {
namespace {

using TouchExTest = Testing::FrameTest;

// Zero lies towards negative x and a quarter turn leads to positive y, so (1, 0) reads as pi and
// not as zero.
TEST(TouchPoint, AngleFromTheOriginGoesAroundTheCircle) {
  const TouchPoint origin(0, 0, 0);
  const struct {
    float x, y, radians;
  } cases[] = {{-1, 0, 0}, {0, 1, 1.5707964f}, {1, 0, 3.1415927f}, {0, -1, 4.712389f}};
  for (auto c : cases) {
    EXPECT_NEAR(origin.GetAngle(c.x, c.y), c.radians, 1e-6f) << c.x << "," << c.y;
    EXPECT_NEAR(origin.GetAngleDegrees(TouchPoint(c.x, c.y, 0)), c.radians / 3.1415927f * 180, 1e-4f);
  }
  EXPECT_TRUE(std::isnan(origin.GetAngle(0, 0)));
}

TEST(TouchPoint, DistancesAndScreenPixels) {
  const TouchPoint p(0.5f, 0.25f, 7);
  EXPECT_FLOAT_EQ(TouchPoint(0, 0, 0).GetDistance(3, 4), 5);
  EXPECT_FLOAT_EQ(TouchPoint(0, 0, 0).GetDistanceSqr(TouchPoint(3, 4, 0)), 25);
  EXPECT_EQ(p.GetScreenX(5), 2);  // 2.5 rounds to the even neighbour
  EXPECT_EQ(p.GetScreenX(7), 4);  // 3.5 as well
  EXPECT_EQ(p.GetScreenY(10), 2);
  TouchPoint q;
  q.Set(p);
  EXPECT_EQ(q.GetTime(), 7);
}

TEST_F(TouchExTest, ANewTouchHasOnePointAndNoSpeed) {
  // 1.2345 s is 1234.5 ms, and the expected 1234 pins truncation rather than rounding.
  clock->AdvanceSeconds(1.2345);
  TouchEx t(3, 10, 20);
  EXPECT_EQ(t.ID(), 3);
  EXPECT_EQ(t.state, TouchEx::TOUCH_ADDED);
  ASSERT_EQ(t.Path().size(), 1u);
  EXPECT_EQ(t.Path()[0].time, 1234);
  EXPECT_EQ(t.time, 1234);
  EXPECT_EQ(t.Position(), engine::Vector3(10, 20, 11));
  EXPECT_EQ(t.ToString(), "[TouchEx: Position=(10.0, 20.0, 11.0), ID=3]");
  EXPECT_FALSE(t.IsMoving());
  EXPECT_EQ(TouchEx(4).Position(), engine::Vector3::Zero());
}

TEST_F(TouchExTest, UpdatesMeasureSpeedAndAcceleration) {
  TouchEx t(0, 0, 0);
  Frame(0.5f);
  // The step (3, 4) has length 5 and takes 0.5 s: speeds 6 and 8, together 10, and 10 / 0.5 = 20
  // for the acceleration.
  t.Update(3, 4);
  EXPECT_FLOAT_EQ(t.x_speed, 6);
  EXPECT_FLOAT_EQ(t.y_speed, 8);
  EXPECT_FLOAT_EQ(t.motion_speed, 10);
  EXPECT_FLOAT_EQ(t.motion_accel, 20);
  EXPECT_EQ(t.state, TouchEx::TOUCH_ACCELERATING);
  EXPECT_TRUE(t.IsMoving());
  t.Stop();
  EXPECT_EQ(t.motion_speed, 0);
  EXPECT_EQ(t.state, TouchEx::TOUCH_DECELERATING);
  // The first stop drops the speed from 10 to 0 and counts as slowing down; only this second one,
  // from 0 to 0, gives the stopped state.
  t.Stop();
  EXPECT_EQ(t.state, TouchEx::TOUCH_STOPPED);
  EXPECT_EQ(t.Path().size(), 4u);
}

}  // namespace
}  // namespace Zelvo::In
