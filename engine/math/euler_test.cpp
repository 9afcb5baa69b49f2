/*
 * Checks the angle reader by round trip: angles become a quaternion, are read back, and are
 * compared both as numbers and as the rotation they rebuild. The wrapping helper is tested
 * separately on signed zero, negative, oversized, tiny and NaN input.
 */
#include "engine/math/euler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/rotation.h"

namespace engine {
namespace {

// Measures around the circle, so 359.99 against 0.01 counts as 0.02 rather than 359.98.
float AngleGap(float a, float b) {
  const float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

TEST(EulerAngles, ReadBackTheAnglesARotationWasMadeOfEachIn0To360) {
  struct Case {
    Vector3 made;      // given to Quaternion::Euler
    Vector3 readBack;  // what comes back
  } const cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-20, -90, 0}, {340, 270, 0}},
      {{10, 370, -5}, {10, 10, 355}},
      {{0, 180, 0}, {0, 180, 0}},
      {{80, 200, 300}, {80, 200, 300}},
      {{90, 30, 0}, {90, 30, 0}},   // at the pole z is read as 0
      {{90, 30, 20}, {90, 10, 0}},  // only y - z is fixed there
  };
  // The rebuilt rotation is compared through the absolute dot product, because a quaternion and
  // its negation describe the same turn.
  for (const Case& c : cases) {
    const Vector3 e = EulerAngles(Quaternion::Euler(c.made.x, c.made.y, c.made.z));
    for (float a : {e.x, e.y, e.z}) {
      EXPECT_GE(a, 0);
      EXPECT_LT(a, 360);
    }
    EXPECT_LT(AngleGap(e.x, c.readBack.x), 0.05f) << c.made.x << " " << c.made.y << " " << c.made.z;
    EXPECT_LT(AngleGap(e.y, c.readBack.y), 0.05f) << c.made.x << " " << c.made.y << " " << c.made.z;
    EXPECT_LT(AngleGap(e.z, c.readBack.z), 0.05f) << c.made.x << " " << c.made.y << " " << c.made.z;
    // Whatever is read makes the same rotation again.
    EXPECT_GT(std::fabs(Dot(Quaternion::Euler(e.x, e.y, e.z), Quaternion::Euler(c.made.x, c.made.y, c.made.z))), 0.9999f);
  }
}

TEST(EulerAngles, WrapDegreesBringsAnyFiniteAngleInto0To360) {
  EXPECT_EQ(WrapDegrees(-0.0f), 0);
  EXPECT_FALSE(std::signbit(WrapDegrees(-0.0f)));
  EXPECT_EQ(WrapDegrees(360), 0);
  EXPECT_EQ(WrapDegrees(-90), 270);
  EXPECT_EQ(WrapDegrees(725), 5);
  // In float, -1e-7 + 360 rounds to exactly 360, so this covers the second correction in
  // WrapDegrees.
  EXPECT_LT(WrapDegrees(-1e-7f), 360);
  EXPECT_EQ(WrapDegrees(NAN), 0);
}

}  // namespace
}  // namespace engine
