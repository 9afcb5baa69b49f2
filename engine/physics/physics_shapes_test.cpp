/*
 * Checks the shape functions against hand-built spheres, boxes and capsules whose answers can be
 * worked out on paper. Small builders fill in a WorldShape, and the tests pass it straight to the
 * function under test. Many cases sit in pairs just either side of a contact distance, so a wrong
 * radius, axis or comparison flips a result. Overlap tables are run with the shapes in both
 * orders, since the answer must not depend on which comes first.
 */
#include "engine/physics/physics_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

WorldShape Sphere(Vector3 c, float r) {
  // The builders leave valid at its default of true; a test that wants a bad shape rejected has to
  // call Validate itself.
  WorldShape s;
  s.kind = ShapeKind::Sphere;
  s.center = c;
  s.radius = r;
  return s;
}

// A box turned by degrees about y.
WorldShape Box(Vector3 c, Vector3 half, float degrees = 0) {
  WorldShape s;
  s.kind = ShapeKind::Box;
  s.center = c;
  s.half = half;
  const float a = degrees * 3.14159265f / 180.0f;
  // At 45 degrees axis[0] is (0.707, 0, -0.707) and axis[2] is (0.707, 0, 0.707); their sum is the
  // corner at x = 1.414 that several cases rely on.
  s.axis[0] = {std::cos(a), 0, -std::sin(a)};
  s.axis[1] = {0, 1, 0};
  s.axis[2] = {std::sin(a), 0, std::cos(a)};
  return s;
}

TEST(PhysicsShapes, ShapePairsOverlapOrNot) {
  const float diag = std::sqrt(2.0f);  // how far a box of half size 1 turned an eighth reaches along x
  struct Case {
    const char* what;
    WorldShape a, b;
    bool overlap;
  };
  // The sphere off the corner has its nearest box point at (1, 1, 0), 0.566 away, which is beyond
  // its radius of 0.5 although the bounding boxes overlap. For the turned boxes, an offset of 2.3
  // in x and z is 3.25 along the shared face axis, more than the 2 they reach together, while 1.4
  // gives 1.98 and they meet.
  const Case cases[] = {
      {"spheres apart", Sphere({0, 0, 0}, 1), Sphere({2.01f, 0, 0}, 1), false},
      {"spheres touching", Sphere({0, 0, 0}, 1), Sphere({2, 0, 0}, 1), true},
      {"sphere at a box face", Sphere({1.5f, 0, 0}, 0.5f), Box({0, 0, 0}, {1, 1, 1}), true},
      {"sphere off a box corner", Sphere({1.4f, 1.4f, 0}, 0.5f), Box({0, 0, 0}, {1, 1, 1}), false},
      {"sphere inside a box", Sphere({0.2f, 0, 0}, 0.1f), Box({0, 0, 0}, {1, 1, 1}), true},
      {"sphere by a turned box's corner", Sphere({diag + 0.45f, 0, 0}, 0.5f), Box({0, 0, 0}, {1, 1, 1}, 45),
       true},
      {"sphere past a turned box's corner", Sphere({diag + 0.55f, 0, 0}, 0.5f),
       Box({0, 0, 0}, {1, 1, 1}, 45), false},
      {"boxes face to face", Box({0, 0, 0}, {1, 1, 1}), Box({2, 0, 0}, {1, 1, 1}), true},
      {"boxes apart", Box({0, 0, 0}, {1, 1, 1}), Box({2.01f, 0, 0}, {1, 1, 1}), false},
      // Turned boxes whose world boxes overlap but that a diagonal plane separates.
      {"turned boxes, corners apart", Box({0, 0, 0}, {1, 1, 1}, 45), Box({2.3f, 0, 2.3f}, {1, 1, 1}, 45), false},
      {"turned boxes, faces touching", Box({0, 0, 0}, {1, 1, 1}, 45), Box({1.4f, 0, 1.4f}, {1, 1, 1}, 45), true},
      {"turned box through a flat one", Box({0, 0, 0}, {3, 0.1f, 3}), Box({0, 0.5f, 0}, {0.2f, 1, 0.2f}, 30), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap) << c.what;
    // Swapping sends mixed pairs through the other branch of ShapesOverlap and exchanges the roles
    // of the two boxes in the axis test.
    EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
  }
}

TEST(PhysicsShapes, ClosestPointIsOnTheSurfaceOrThePointItself) {
  const WorldShape ball = Sphere({1, 0, 0}, 2);
  const Vector3 p = ClosestPoint(ball, {10, 0, 0});
  EXPECT_NEAR(p.x, 3, 1e-5f);
  // Exact equality is intended: an inside point must come back untouched, not rebuilt with
  // rounding.
  EXPECT_EQ(ClosestPoint(ball, {1.5f, 0.5f, 0}), (Vector3{1.5f, 0.5f, 0}));

  const WorldShape turned = Box({0, 0, 0}, {1, 1, 1}, 45);
  const Vector3 q = ClosestPoint(turned, {5, 0, 0});
  EXPECT_NEAR(q.x, std::sqrt(2.0f), 1e-5f);  // the corner that points along x
  EXPECT_NEAR(q.z, 0, 1e-5f);
  const Vector3 r = ClosestPoint(turned, {0, 5, 0});
  EXPECT_NEAR(r.y, 1, 1e-5f);
  // Going into the turned box's frame and back would round these numbers, so this fails if the
  // inside case stops returning the point itself.
  EXPECT_EQ(ClosestPoint(turned, {0.1f, 0.2f, 0.3f}), (Vector3{0.1f, 0.2f, 0.3f}));
}

TEST(PhysicsShapes, ShapesWithNumbersThatAreNotFiniteMeetNothing) {
  WorldShape broken = Sphere({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 1);
  Validate(broken);
  EXPECT_FALSE(broken.valid);
  // An infinite size is rejected just as a NaN position is, though the centre here is fine.
  WorldShape box = Box({0, 0, 0}, {INFINITY, 1, 1});
  Validate(box);
  EXPECT_FALSE(box.valid);
  const WorldShape ok = Box({0, 0, 0}, {1, 1, 1});
  EXPECT_FALSE(ShapesOverlap(broken, ok));
  EXPECT_FALSE(ShapesOverlap(box, ok));
  // A radius of 100 would cover any ordinary shape nearby, so only the valid flag can make this
  // false.
  EXPECT_FALSE(SphereOverlaps(broken, {0, 0, 0}, 100));
  EXPECT_FALSE(RayShape(box, {-5, 0, 0}, {1, 0, 0}, 100));
}

TEST(PhysicsShapes, RayAgainstABoxAndItsEdges) {
  // The face is exactly 1 away, so a limit of 1 still reaches it and 0.99 in the next check does
  // not.
  EXPECT_TRUE(RayAabb({{0, 0, 0}, {1, 1, 1}}, {-1, 0.5f, 0.5f}, {1, 0, 0}, 1.0f));
  EXPECT_FALSE(RayAabb({{0, 0, 0}, {1, 1, 1}}, {-1, 0.5f, 0.5f}, {1, 0, 0}, 0.99f));
  EXPECT_EQ(RayAabb({{0, 0, 0}, {1, 1, 1}}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, 5.0f), 0.0f);  // from inside
  // The ray runs parallel to the y faces at 1.5, outside the range 0 to 1, which takes the branch
  // that does no division.
  EXPECT_FALSE(RayAabb({{0, 0, 0}, {1, 1, 1}}, {-1, 1.5f, 0.5f}, {1, 0, 0}, 5.0f));
  // A flat box (a 2D shape's bounds) is still met.
  EXPECT_TRUE(RayAabb({{0, 0, 0}, {1, 1, 0}}, {0.5f, 0.5f, -3}, {0, 0, 1}, 5.0f));
}

// Upright: the segment from y - h to y + h.
WorldShape Capsule(Vector3 c, float h, float r, Vector3 axis = Vector3::Up()) {
  WorldShape s;
  s.kind = ShapeKind::Capsule;
  s.center = c;
  // Normalising lets a case pass a direction such as (1, 1, 0) while h remains the true half
  // length.
  s.axis[0] = axis.Normalized();
  s.half = {h, 0, 0};
  s.radius = r;
  return s;
}

TEST(CapsuleShape, OverlapsEveryOtherKindByItsDistanceToTheSegment) {
  struct Case {
    const char* what;
    WorldShape a, b;
    bool overlap;
  };
  // Side and cap cases compare the distance to the segment with 0.5 + 1 = 1.5, hence 1.49 and
  // 1.51. The tilted capsule ends at (0.707, 0.707, 0), just inside the box whose corner is at
  // 0.7. The crossed capsules have radii adding up to 0.2, so gaps of 0.19 and 0.21 fall on either
  // side.
  const Case cases[] = {
      {"sphere beside the side", Capsule({0, 0, 0}, 1, 0.5f), Sphere({1.49f, 0.9f, 0}, 1), true},
      {"sphere just off the side", Capsule({0, 0, 0}, 1, 0.5f), Sphere({1.51f, 0.9f, 0}, 1), false},
      {"sphere above the cap", Capsule({0, 0, 0}, 1, 0.5f), Sphere({0, 2.49f, 0}, 1), true},
      {"sphere past the cap", Capsule({0, 0, 0}, 1, 0.5f), Sphere({0, 2.51f, 0}, 1), false},
      {"box beside", Capsule({0, 0, 0}, 1, 0.5f), Box({1.49f, 0, 0}, {1, 1, 1}), true},
      {"box off a tilted end", Capsule({0, 0, 0}, 1, 0.2f, {1, 1, 0}), Box({1.5f, -1.5f, 0}, {0.5f, 0.5f, 0.5f}), false},
      {"box at a tilted end", Capsule({0, 0, 0}, 1, 0.2f, {1, 1, 0}), Box({1.2f, 1.2f, 0}, {0.5f, 0.5f, 0.5f}), true},
      {"crossed capsules", Capsule({0, 0, 0}, 1, 0.1f), Capsule({0, 0, 0.19f}, 1, 0.1f, {1, 0, 0}), true},
      {"crossed capsules apart", Capsule({0, 0, 0}, 1, 0.1f), Capsule({0, 0, 0.21f}, 1, 0.1f, {1, 0, 0}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap) << c.what;
    EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
  }
}

TEST(CapsuleShape, RaysLandOnTheSideOrTheCapsAndNotFromInside) {
  const WorldShape c = Capsule({0, 0, 0}, 1, 0.5f);
  // The side is at x = -0.5 at this height, so the ray from -5 travels 4.5.
  auto side = RayShape(c, {-5, 0.5f, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(side);
  EXPECT_NEAR(side->distance, 4.5f, 1e-4f);
  EXPECT_NEAR(side->normal.x, -1, 1e-4f);
  // Straight down the axis the side cannot be hit; the top cap peaks at 1 + 0.5 = 1.5, leaving 5 -
  // 1.5 = 3.5.
  auto cap = RayShape(c, {0, 5, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(cap);
  EXPECT_NEAR(cap->distance, 3.5f, 1e-4f);
  EXPECT_NEAR(cap->normal.y, 1, 1e-4f);
  EXPECT_FALSE(RayShape(c, {0, 0, 0}, {1, 0, 0}, 100));     // starts inside
  EXPECT_FALSE(RayShape(c, {-5, 0.5f, 0}, {1, 0, 0}, 4));   // too short
  EXPECT_FALSE(RayShape(c, {-5, 0, 0.6f}, {1, 0, 0}, 100));  // passes by
  // The nearest segment point is (0, 0.25, 0), and the answer lies one radius out from it.
  const Vector3 near = ClosestPoint(c, {3, 0.25f, 0});
  EXPECT_NEAR(near.x, 0.5f, 1e-5f);
  EXPECT_NEAR(near.y, 0.25f, 1e-5f);
}

TEST(SpherePenetration, TheWayOutIsAlongTheNearestSurfaceNormal) {
  struct Case {
    const char* what;
    WorldShape shape;
    Vector3 center;
    bool sinks;
    Vector3 normal;
    float depth;
  };
  // All cases use a sphere of radius 0.25. The first box's top is at y = 0, so a centre at 0.2
  // sinks 0.05 and one at 0.3 is clear; against the unit sphere the depth is 1.25 - 1.2 = 0.05.
  const Case cases[] = {
      {"resting on a box top", Box({0, -1, 0}, {5, 1, 5}), {0, 0.2f, 0}, true, {0, 1, 0}, 0.05f},
      {"above a box", Box({0, -1, 0}, {5, 1, 5}), {0, 0.3f, 0}, false, {}, 0},
      {"centre inside a box, near its side", Box({0, 0, 0}, {1, 1, 1}), {0.9f, 0, 0}, true, {1, 0, 0}, 0.35f},
      {"against a sphere", Sphere({0, 0, 0}, 1), {0, 0, 1.2f}, true, {0, 0, 1}, 0.05f},
      {"against a capsule's side", Capsule({0, 0, 0}, 1, 0.5f), {0.7f, 0.5f, 0}, true, {1, 0, 0}, 0.05f},
  };
  for (const Case& c : cases) {
    auto h = SpherePenetration(c.shape, c.center, 0.25f);
    ASSERT_EQ(h.has_value(), c.sinks) << c.what;
    // A case that expects no contact has no normal or depth to compare.
    if (!h) continue;
    EXPECT_NEAR(h->distance, c.depth, 1e-4f) << c.what;
    // The length of the difference checks direction and unit length together.
    EXPECT_NEAR((h->normal - c.normal).Magnitude(), 0, 1e-4f) << c.what;
  }
}

}  // namespace
}  // namespace engine
