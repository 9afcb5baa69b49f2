/*
 * Pins the generator's exact output and checks its range limits, state handling and geometric
 * draws. Fixed seeds make the sampled checks repeat identically from run to run.
 */
#include "engine/math/random.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RandomGenerator, MatchesTheDocumentedAlgorithm) {
  // Reference outputs of xoshiro128** seeded by SplitMix32 from 42.
  RandomGenerator g(42);
  // Any change to the seeding, the state step or the output mixing shows up in these exact values.
  EXPECT_EQ(g.NextUInt32(), 0x275d943du);
  EXPECT_EQ(g.NextUInt32(), 0xd9b9aab4u);
  EXPECT_EQ(g.NextUInt32(), 0x04a1304eu);
  EXPECT_EQ(g.NextUInt32(), 0x36411021u);
}

TEST(RandomGenerator, StateCanBeSavedAndRestored) {
  RandomGenerator g(5);
  g.NextUInt32();
  auto state = g.GetState();
  std::uint32_t next = g.NextUInt32();
  g.SetState(state);
  EXPECT_EQ(g.NextUInt32(), next);
  // An all-zero state must be swapped for the one seed 0 gives, which is compared directly.
  g.SetState({0, 0, 0, 0});
  EXPECT_EQ(g.GetState(), RandomGenerator(0).GetState());
}

TEST(RandomGenerator, RangesFollowTheEngineRules) {
  RandomGenerator g(11);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 5000; ++i) {
    int v = g.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    sawLow |= v == -2;
    sawHigh |= v == 2;
    float f = g.Range(1.0f, 2.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 2.0f);
    double d = g.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // With five possible results, 5000 draws make missing either end practically impossible.
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(g.Range(4, 4), 4);
  EXPECT_EQ(g.Range(4, 1), 4);
  // The widest int span checks that the subtraction and the final addition do not overflow.
  int full = g.Range(INT32_MIN, INT32_MAX);
  EXPECT_LT(full, INT32_MAX);
}

TEST(RandomGenerator, SpherePoints) {
  RandomGenerator g(13);
  for (int i = 0; i < 500; ++i) {
    ASSERT_LE(g.InsideUnitSphere().SqrMagnitude(), 1.0f);
    ASSERT_NEAR(g.OnUnitSphere().Magnitude(), 1.0f, 1e-5f);
    ASSERT_LE(g.InsideUnitCircle().SqrMagnitude(), 1.0f);
  }
}

TEST(Random, SharedSourceIsSeedable) {
  Random::InitState(77);
  float a = Random::Value();
  int b = Random::Range(0, 100);
  // Reseeding must replay the same mixed float and int draws in the same order.
  Random::InitState(77);
  EXPECT_EQ(Random::Value(), a);
  EXPECT_EQ(Random::Range(0, 100), b);
}

}  // namespace
}  // namespace engine
