/*
 * Checks the helpers against worked values, chiefly where the order of two tests, a tie or a NaN
 * decides the result.
 */
#include "framework/core/math_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace Zelvo {
namespace {

// Compared exactly, with no tolerance, so a constant that moves to a neighbouring float fails.
TEST(MathHelper, ConstantsAreTheFloatValues) {
  EXPECT_EQ(MathHelper::Pi, 3.1415927f);
  EXPECT_EQ(MathHelper::TwoPi, 6.2831855f);
  EXPECT_EQ(MathHelper::PiOver2, 1.5707964f);
  EXPECT_EQ(MathHelper::PiOver4, 0.7853982f);
  EXPECT_EQ(MathHelper::E, 2.7182817f);
  EXPECT_EQ(MathHelper::Log10E, 0.4342945f);
  EXPECT_EQ(MathHelper::Log2E, 1.442695f);
  EXPECT_EQ(MathHelper::Epsilon, 1e-6f);
}

TEST(MathHelper, Angles) {
  // The product is taken in double and rounded to float once, which lands exactly on the Pi
  // constant.
  EXPECT_EQ(MathHelper::ToRadians(180), 3.1415927f);
  EXPECT_EQ(MathHelper::ToDegrees(MathHelper::Pi), 180.0f);
  // One turn is taken off: 3.2 - 6.2832 = -3.0832.
  EXPECT_NEAR(MathHelper::WrapAngle(3.2f), -3.0832f, 1e-4);
  EXPECT_NEAR(MathHelper::WrapAngle(-3.2f), 3.0832f, 1e-4);
  EXPECT_FLOAT_EQ(MathHelper::WrapAngle(1.0f), 1.0f);
  EXPECT_NEAR(MathHelper::RadianNormalized(-1), 5.2832f, 1e-4);
  EXPECT_FLOAT_EQ(MathHelper::RadianNormalized(1), 1);
  EXPECT_EQ(MathHelper::DegreeNormalized(-90), 270);
  EXPECT_EQ(MathHelper::DegreeNormalized(720), 0);
  EXPECT_EQ(MathHelper::DegreeNormalized(370), 10);
}

TEST(MathHelper, ClampTestsTheUpperBoundFirst) {
  // NaN sorts below every number, so it is not above max but is below min, and 0 comes back.
  EXPECT_EQ(MathHelper::Clamp<float>(std::numeric_limits<float>::quiet_NaN(), 0, 1), 0);
  // 5 is above the max of 0, so the min of 10 is never looked at.
  EXPECT_EQ(MathHelper::Clamp(5, 10, 0), 0);
  EXPECT_EQ(MathHelper::Clamp(-5, 0, 10), 0);
  EXPECT_EQ(MathHelper::Clamp(15, 0, 10), 10);
  EXPECT_EQ(MathHelper::Clamp(7, 0, 10), 7);
  // Compare needs only operator< here, so strings clamp in text order.
  EXPECT_EQ(MathHelper::Clamp<std::string>("m", "a", "k"), "k");
  EXPECT_EQ(MathHelper::ClampComponents(engine::Vector3(-1, 0.5f, 3), 0, 1), engine::Vector3(0, 0.5f, 1));
  // min above max: a component below min gives min.
  EXPECT_EQ(MathHelper::ClampComponents(engine::Vector2(-1, 5), 2, 1), engine::Vector2(2, 1));
  engine::Vector3 m = MathHelper::ClampMagnitude(engine::Vector3(0, 10, 0), 1, 2);
  EXPECT_EQ(m, engine::Vector3(0, 2, 0));
  // The length of 0.1 is raised to the minimum of 1 and the direction is kept.
  EXPECT_EQ(MathHelper::ClampMagnitude(engine::Vector2(0.1f, 0), 1, 2), engine::Vector2(1, 0));
  EXPECT_EQ(MathHelper::ClampMagnitude(engine::Vector3(), 1, 2), engine::Vector3());
}

TEST(MathHelper, MaxAndMinGiveTheSecondOnTies) {
  // Two values equal in v differ in tag, so the tag tells which argument was returned.
  struct Tagged {
    int v;
    int tag;
    bool operator<(const Tagged& o) const { return v < o.v; }
  };
  EXPECT_EQ(MathHelper::Max(Tagged{3, 1}, Tagged{3, 2}).tag, 2);
  EXPECT_EQ(MathHelper::Min(Tagged{3, 1}, Tagged{3, 2}).tag, 2);
  EXPECT_EQ(MathHelper::Max(1, 2), 2);
  EXPECT_EQ(MathHelper::Min(1, 2), 1);
}

TEST(MathHelper, LerpApproximatelyIsNumber) {
  EXPECT_FLOAT_EQ(MathHelper::Lerp(0, 10, 0.25f), 2.5f);
  // 10 * 2 + (1 - 2) * 0 = 20, past the end value.
  EXPECT_FLOAT_EQ(MathHelper::Lerp(0, 10, 2), 20);
  EXPECT_TRUE(MathHelper::Approximately(1.0f, 1.05f, 0.1f));
  EXPECT_FALSE(MathHelper::Approximately(1.0f, 1.2f, 0.1f));
  EXPECT_TRUE(MathHelper::IsNumber(std::any(std::int8_t{1})));
  EXPECT_TRUE(MathHelper::IsNumber(std::any(std::uint64_t{1})));
  EXPECT_TRUE(MathHelper::IsNumber(std::any(2.5)));
  EXPECT_TRUE(MathHelper::IsNumber(std::any(2.5f)));
  EXPECT_FALSE(MathHelper::IsNumber(std::any()));
  EXPECT_FALSE(MathHelper::IsNumber(std::any(std::string("1"))));
  // bool is an integral type in C++, but it is not in the list of accepted types.
  EXPECT_FALSE(MathHelper::IsNumber(std::any(true)));
}

}  // namespace
}  // namespace Zelvo
