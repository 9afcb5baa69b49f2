/*
 * Checks the random helpers for bounds, logged caller errors, repeatable sequences and expected
 * frequencies. The tests share one generator, so those that sample it seed it first and do not
 * depend on which tests ran before. Frequencies are compared with a tolerance, bounds on every
 * draw.
 */
#include "framework/core/random_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace Zelvo {
namespace {

TEST(RandomHelper, RangesStayInBounds) {
  RandomHelper::Seed(7);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    int v = RandomHelper::IntInterval(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawMin |= v == 3;
    int k = RandomHelper::Int(4);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 4);
    float f = RandomHelper::FloatInterval(-2, 2);
    ASSERT_GE(f, -2);
    // The upper end is allowed here, unlike for whole numbers, because Float can round up to 1.
    ASSERT_LE(f, 2);
    float u = RandomHelper::Float();
    ASSERT_GE(u, 0);
    ASSERT_LE(u, 1);
  }
  // The lower bound is inclusive, and 2000 draws from 3, 4 and 5 should meet it.
  EXPECT_TRUE(sawMin);
  EXPECT_EQ(RandomHelper::IntInterval(3, 3), 3);
}

TEST(RandomHelper, CallerErrorsAreLogged) {
  engine::LogCapture log;
  EXPECT_EQ(RandomHelper::IntInterval(5, 2), 5);
  EXPECT_EQ(RandomHelper::Int(-1), 0);
  // One error comes from the reversed interval, one from the negative max.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

TEST(RandomHelper, SeedingRepeatsTheSequence) {
  RandomHelper::Seed(99);
  std::vector<int> first;
  for (int i = 0; i < 10; ++i) first.push_back(RandomHelper::Int(1000));
  RandomHelper::Seed(99);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(RandomHelper::Int(1000), first[static_cast<std::size_t>(i)]);
}

TEST(RandomHelper, TossCoinFrequencies) {
  RandomHelper::Seed(1);
  constexpr int kN = 20000;
  int zero = 0, fifty = 0;
  for (int i = 0; i < kN; ++i) {
    zero += RandomHelper::TossCoin(0);
    fifty += RandomHelper::TossCoin(50);
    ASSERT_TRUE(RandomHelper::TossCoin(99));
    ASSERT_FALSE(RandomHelper::TossCoin(-1));
  }
  // A probability of 0 still wins on a draw of 0, 1 in 100; 50 wins on 51 in 100.
  EXPECT_NEAR(zero / double(kN), 0.01, 0.004);
  EXPECT_NEAR(fifty / double(kN), 0.51, 0.02);
}

TEST(RandomHelper, DiceWithWeights) {
  RandomHelper::Seed(3);
  constexpr int kN = 20000;
  const float weights[] = {0.2f, 0.3f};
  int ones = 0;
  for (int i = 0; i < kN; ++i) ones += RandomHelper::DiceWithWeights(weights) == 1;
  // Index 1 takes the draws above 0.2 up to 0.5, a share of 0.3. Draws above 0.5 fall back to
  // index 0 and do not touch this count.
  EXPECT_NEAR(ones / double(kN), 0.3, 0.02);
  EXPECT_EQ(RandomHelper::DiceWithWeights({}), 0);
  const float zeroLater[] = {1.0f, 0.0f};
  // The first running sum is already 1 and no draw exceeds 1, so the zero weight is never reached.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomHelper::DiceWithWeights(zeroLater), 0);
}

TEST(RandomHelper, VectorsColoursPositions) {
  RandomHelper::Seed(5);
  for (int i = 0; i < 200; ++i) {
    engine::Vector3 v = RandomHelper::Vector3Normalized();
    ASSERT_NEAR(v.Magnitude(), 1.0f, 1e-5f);
    engine::Color c = RandomHelper::Color();
    ASSERT_TRUE(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1);
    ASSERT_EQ(c.a, 1);
    engine::Vector3 p = RandomHelper::Position({0, 10, -5}, {1, 10, 5});
    // Equal bounds give (10 - 10) * Float() + 10, exactly 10.
    ASSERT_TRUE(p.x >= 0 && p.x <= 1 && p.y == 10 && p.z >= -5 && p.z <= 5);
  }
}

}  // namespace
}  // namespace Zelvo
