/*
 * Checks curve sampling and key editing against values worked out by hand. Each test builds its
 * own curve, so none depends on another.
 */
#include "engine/animation/animation_curve.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

TEST(AnimationCurve, LinearIsAStraightLineAndClampsOutside) {
  const AnimationCurve c = AnimationCurve::Linear(0, 1, 2, 0);
  const struct {
    float t, v;
  } cases[] = {{-1, 1}, {0, 1}, {0.5f, 0.75f}, {1, 0.5f}, {2, 0}, {5, 0}};
  for (auto k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.v, 1e-6f) << k.t;
  EXPECT_EQ(c.Span(), 2.0f);
  EXPECT_EQ(c.length(), 2);
}

TEST(AnimationCurve, FlatTangentsEaseInAndOut) {
  const AnimationCurve c = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-6f);
  // At s = 0.25 this is 0.1875 − 0.03125 = 0.15625.
  EXPECT_NEAR(c.Evaluate(0.25f), 0.15625f, 1e-6f);  // 3s² − 2s³
}

TEST(AnimationCurve, HermiteUsesTheTangents) {
  const AnimationCurve c({Keyframe(0, 0, 0, 2), Keyframe(1, 0, -2, 0)});
  // h10·m0 + h11·m1 at s = 0.5: 0.125·2 + (−0.125)·(−2)
  EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-6f);
}

TEST(AnimationCurve, InfiniteTangentMakesAStep) {
  const float inf = std::numeric_limits<float>::infinity();
  const AnimationCurve c({Keyframe(0, 3, 0, inf), Keyframe(1, 7, 0, 0)});
  EXPECT_EQ(c.Evaluate(0.99f), 3.0f);
  // Time 1 is the last key's own time, so the end clamp answers and the step is over.
  EXPECT_EQ(c.Evaluate(1.0f), 7.0f);
}

TEST(AnimationCurve, KeysStayOrderedAndEmptyReadsZero) {
  AnimationCurve c;
  EXPECT_EQ(c.Evaluate(3), 0.0f);
  EXPECT_EQ(c.Span(), 0.0f);
  EXPECT_EQ(c.AddKey(2, 1), 0);
  // The earlier key goes in front, so it also gets index 0 and the key at time 2 moves to index 1.
  EXPECT_EQ(c.AddKey(1, 0), 0);
  EXPECT_EQ(c.AddKey(2, 5), -1);
  EXPECT_EQ(c.keys()[1].time, 2.0f);
  c.RemoveKey(0);
  // An index out of range is ignored, which leaves one key.
  c.RemoveKey(9);
  EXPECT_EQ(c.length(), 1);
}

}  // namespace
}  // namespace engine
