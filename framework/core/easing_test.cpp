/*
 * Checks the curves against values worked out by hand: the end points, samples on single curves,
 * the join of the two halves in EaseInOut, and progress outside [0, 1]. The shared end-point test
 * goes through IEasing on factory-built objects; the others use concrete classes.
 */
#include "framework/core/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Zelvo {
namespace {

// Exponential is left out because it misses 0 and 1 by 2^-10, far more than the 1e-6 allowed. A
// new curve has to be added here by hand to be covered.
std::vector<std::unique_ptr<IEasing>> AllCurves() {
  std::vector<std::unique_ptr<IEasing>> v;
  v.push_back(Easing::Linear::Factory());
  v.push_back(Easing::Quartic::Factory());
  v.push_back(Easing::Quintic::Factory());
  v.push_back(Easing::Sinusoidal::Factory());
  v.push_back(Easing::Circular::Factory());
  v.push_back(Easing::Back::Factory());
  v.push_back(Easing::Bounce::Factory());
  v.push_back(Easing::Elastic::Factory());
  return v;
}

TEST(Easing, CurvesRunFromZeroToOne) {
  for (const auto& e : AllCurves()) {
    // Pointers to virtual members still dispatch to the override, so one loop covers the three
    // forms.
    for (auto form : {&IEasing::EaseIn, &IEasing::EaseOut, &IEasing::EaseInOut}) {
      EXPECT_NEAR(((*e).*form)(0), 0, 1e-6);
      EXPECT_NEAR(((*e).*form)(1), 1, 1e-6);
    }
  }
  Easing::Exponential x;
  EXPECT_FLOAT_EQ(x.EaseIn(0), 0.0009765625f);
  EXPECT_FLOAT_EQ(x.EaseOut(1), 1 - 0.0009765625f);
}

TEST(Easing, KnownValues) {
  Easing::Back back;
  EXPECT_NEAR(back.EaseIn(0.5f), -0.0877, 1e-4);
  EXPECT_NEAR(back.EaseOut(0.5f), 1.0877, 1e-4);
  EXPECT_NEAR(back.EaseInOut(0.25f), 0.5f * 0.25f * (3.5949094f * 0.5f - 2.5949094f), 1e-6);
  Easing::Bounce bounce;
  // The three samples fall on different parabolas: 7.5625 * 0.2^2, then 0.75 + 0.015625, then
  // 0.9375 + 0.0025.
  EXPECT_NEAR(bounce.EaseOut(0.2f), 0.3025, 1e-6);
  EXPECT_NEAR(bounce.EaseOut(0.5f), 0.765625, 1e-6);
  EXPECT_NEAR(bounce.EaseOut(0.8f), 0.94, 1e-6);
  // The mirror of the sample at 0.5: 1 - 0.765625.
  EXPECT_NEAR(bounce.EaseIn(0.5f), 0.234375, 1e-6);
  Easing::Elastic elastic;
  EXPECT_EQ(elastic.a, 1.0f);
  EXPECT_NEAR(elastic.EaseOut(0.5f), 1.015625, 1e-5);
  EXPECT_NEAR(elastic.EaseOut(0.1f), 1.25, 1e-5);
  EXPECT_NEAR(elastic.EaseIn(0.5f), -0.015625, 1e-5);
  Easing::Quartic quartic;
  EXPECT_FLOAT_EQ(quartic.EaseIn(0.5f), 0.0625f);
  EXPECT_FLOAT_EQ(quartic.EaseOut(0.5f), 0.9375f);
  EXPECT_FLOAT_EQ(Easing::Quintic().EaseOut(0.5f), 0.96875f);
  EXPECT_NEAR(Easing::Sinusoidal().EaseOut(0.5f), std::sqrt(0.5), 1e-6);
}

TEST(Easing, InOutHelperSplitsAtTheMiddle) {
  Easing::Quartic q;
  // Both halves give 0.5 here, so this does not settle which one takes the exact middle.
  EXPECT_FLOAT_EQ(Easing::InOutHelper(q, 0.5f), q.EaseIn(1) * 0.5f);
  EXPECT_FLOAT_EQ(q.EaseInOut(0.25f), q.EaseIn(0.5f) * 0.5f);
  EXPECT_FLOAT_EQ(q.EaseInOut(0.75f), q.EaseOut(0.5f) * 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(Easing::Linear().EaseInOut(0.3f), 0.3f);
}

TEST(Easing, OutsideTheUnitRangeIsNotClamped) {
  // The value under the square root is 1 - 2^2 = -3. NaN equals nothing, itself included, hence
  // isnan.
  EXPECT_TRUE(std::isnan(Easing::Circular().EaseIn(2)));
  EXPECT_TRUE(std::isnan(Easing::Circular().EaseOut(-0.5f)));
  EXPECT_FLOAT_EQ(Easing::Linear().EaseIn(-3), -3);
  EXPECT_FLOAT_EQ(Easing::Quartic().EaseIn(2), 16);
}

}  // namespace
}  // namespace Zelvo
