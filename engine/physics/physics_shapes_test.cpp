#include "engine/physics/physics_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

WorldShape Sphere(Vector3 c, float r) {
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
    EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
  }
}

TEST(PhysicsShapes, ClosestPointIsOnTheSurfaceOrThePointItself) {
  const WorldShape ball = Sphere({1, 0, 0}, 2);
  const Vector3 p = ClosestPoint(ball, {10, 0, 0});
  EXPECT_NEAR(p.x, 3, 1e-5f);
  EXPECT_EQ(ClosestPoint(ball, {1.5f, 0.5f, 0}), (Vector3{1.5f, 0.5f, 0}));

  const WorldShape turned = Box({0, 0, 0}, {1, 1, 1}, 45);
  const Vector3 q = ClosestPoint(turned, {5, 0, 0});
  EXPECT_NEAR(q.x, std::sqrt(2.0f), 1e-5f);  // the corner that points along x
  EXPECT_NEAR(q.z, 0, 1e-5f);
  const Vector3 r = ClosestPoint(turned, {0, 5, 0});
  EXPECT_NEAR(r.y, 1, 1e-5f);
  EXPECT_EQ(ClosestPoint(turned, {0.1f, 0.2f, 0.3f}), (Vector3{0.1f, 0.2f, 0.3f}));
}

TEST(PhysicsShapes, ShapesWithNumbersThatAreNotFiniteMeetNothing) {
  WorldShape broken = Sphere({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 1);
  Validate(broken);
  EXPECT_FALSE(broken.valid);
  WorldShape box = Box({0, 0, 0}, {INFINITY, 1, 1});
  Validate(box);
  EXPECT_FALSE(box.valid);
  const WorldShape ok = Box({0, 0, 0}, {1, 1, 1});
  EXPECT_FALSE(ShapesOverlap(broken, ok));
  EXPECT_FALSE(ShapesOverlap(box, ok));
  EXPECT_FALSE(SphereOverlaps(broken, {0, 0, 0}, 100));
  EXPECT_FALSE(RayShape(box, {-5, 0, 0}, {1, 0, 0}, 100));
}

TEST(PhysicsShapes, RayAgainstABoxAndItsEdges) {
  EXPECT_TRUE(RayAabb({{0, 0, 0}, {1, 1, 1}}, {-1, 0.5f, 0.5f}, {1, 0, 0}, 1.0f));
  EXPECT_FALSE(RayAabb({{0, 0, 0}, {1, 1, 1}}, {-1, 0.5f, 0.5f}, {1, 0, 0}, 0.99f));
  EXPECT_EQ(RayAabb({{0, 0, 0}, {1, 1, 1}}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, 5.0f), 0.0f);  // from inside
  EXPECT_FALSE(RayAabb({{0, 0, 0}, {1, 1, 1}}, {-1, 1.5f, 0.5f}, {1, 0, 0}, 5.0f));
  // A flat box (a 2D shape's bounds) is still met.
  EXPECT_TRUE(RayAabb({{0, 0, 0}, {1, 1, 0}}, {0.5f, 0.5f, -3}, {0, 0, 1}, 5.0f));
}

}  // namespace
}  // namespace engine
