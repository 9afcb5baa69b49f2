/*
 * Checks ray casts against sphere and box colliders, the camera's conversions between pixels and
 * world space, and point queries on 2D colliders. Each test places a few objects with
 * GameObject::Create, asks Physics, Camera or Physics2D about them, and compares the answer with
 * numbers worked out by hand from positions, radii and scales. The camera tests share a fixture
 * that fixes the screen size and a tilted camera pose. Exact hit lists and expected misses hold
 * only while no collider of another test is left in the current world.
 */
#include "engine/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/world.h"

namespace engine {
namespace {

// Fits values of a few units. Pixel coordinates run up to 1280, where neighbouring floats are
// already about 1.2e-4 apart, so the screen round trip passes a wider tolerance.
constexpr float kEps = 1e-4f;

void ExpectNear(Vector3 actual, Vector3 expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// The radius is in the object's own units: a test that scales the object afterwards scales the
// sphere with it.
SphereCollider* Sphere(const std::string& name, Vector3 position, float radius, int layer = 0) {
  GameObject* go = GameObject::Create(name);
  go->SetLayer(layer);
  go->transform()->SetPosition(position);
  auto* s = go->AddComponent<SphereCollider>();
  s->radius = radius;
  return s;
}

// The collider keeps its default size, which the expected distances take to be a unit cube, so the
// scale reads as edge lengths: {2, 1, 1} is 2 units long along the box's own x.
BoxCollider* Box(const std::string& name, Vector3 position, Quaternion rotation, Vector3 scale) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(position);
  go->transform()->SetRotation(rotation);
  go->transform()->SetLocalScale(scale);
  return go->AddComponent<BoxCollider>();
}

// Starts 5 units before the origin, so a surface facing it at z = -1 is hit at distance 4.
const Ray kAlongZ{{0, 0, -5}, {0, 0, 1}};

TEST(PhysicsRaycast, SphereHitGivesDistancePointNormalAndObject) {
  SphereCollider* s = Sphere("ball", {0, 0, 0}, 0.5f);
  // Doubles the radius of 0.5 to 1 in world units: the near surface is at z = -1 and the distance
  // 5 - 1 = 4.
  s->transform()->SetLocalScale({2, 2, 2});
  auto hit = Physics::Raycast(kAlongZ);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4, kEps);
  ExpectNear(hit->point, {0, 0, -1});
  ExpectNear(hit->normal, {0, 0, -1});
  EXPECT_EQ(hit->collider, s);
  EXPECT_EQ(hit->gameObject(), s->gameObject());
}

TEST(PhysicsRaycast, SphereCentreOffsetMovesWithTheObject) {
  SphereCollider* s = Sphere("ball", {0, 0, 0}, 0.5f);
  s->center = {1, 0, 0};
  s->transform()->SetRotation(Quaternion::AngleAxis(90, Vector3::Up()));
  // The quarter turn carries the centre from the x axis onto the z axis. Reading it back through
  // the transform keeps the test independent of which way the turn goes.
  Vector3 c = s->transform()->TransformPoint(s->center);
  auto hit = Physics::Raycast({{c.x, c.y, -5}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 + c.z - 0.5f, kEps);
  // Would hit if the offset stayed at x = 1. Turned, the centre is 1 unit off this ray, twice the
  // radius.
  EXPECT_FALSE(Physics::Raycast({{-5, 0, 0}, {1, 0, 0}}));
}

TEST(PhysicsRaycast, MissesAndDistanceLimit) {
  Sphere("ball", {0, 0, 0}, 1);
  struct Case {
    Ray ray;
    float maxDistance;
    bool hits;
  };
  // The near surface is exactly 4 away, so the second and third rows pin the limit as inclusive:
  // 4.0 hits, 3.9 does not.
  const Case cases[] = {
      {kAlongZ, 100, true},
      {kAlongZ, 4.0f, true},
      {kAlongZ, 3.9f, false},
      {{{0, 1.01f, -5}, {0, 0, 1}}, 100, false},  // passes just over it
      {{{0, 0, -5}, {0, 0, -1}}, 100, false},     // points away
      {{{0, 0, 5}, {0, 0, -1}}, 100, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Physics::Raycast(c.ray, c.maxDistance).has_value(), c.hits)
        << c.ray.origin.y << " " << c.ray.direction.z << " " << c.maxDistance;
}

TEST(PhysicsRaycast, ARayStartingInsideAColliderDoesNotHitIt) {
  Sphere("ball", {0, 0, 0}, 1);
  Box("box", {10, 0, 0}, Quaternion::Identity(), {2, 2, 2});
  // The ray would leave the sphere at distance 1; that exit point must not count as a hit. The
  // next line asks the same of a box.
  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}));
  EXPECT_FALSE(Physics::Raycast({{10, 0, 0}, {0, 1, 0}}));
  // Something beyond is still found.
  SphereCollider* far = Sphere("far", {0, 0, 5}, 1);
  // Starts inside "ball" and must pass through it to reach "far", whose near surface is at z = 4.
  auto hit = Physics::Raycast({{0, 0, 0}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, far);
}

TEST(PhysicsRaycast, TurnedAndStretchedBox) {
  // Turned a quarter about y and stretched along its own x: it spans z in
  // [-1, 1] and x in [-0.5, 0.5].
  BoxCollider* b = Box("box", {0, 0, 0}, Quaternion::AngleAxis(90, Vector3::Up()), {2, 1, 1});
  auto alongZ = Physics::Raycast(kAlongZ);
  ASSERT_TRUE(alongZ);
  EXPECT_EQ(alongZ->collider, b);
  EXPECT_NEAR(alongZ->distance, 4, kEps);
  ExpectNear(alongZ->normal, {0, 0, -1});
  // Across x the turned box is only 1 thick, so its face is at x = -0.5 and the distance is 5 -
  // 0.5 = 4.5.
  auto alongX = Physics::Raycast({{-5, 0, 0}, {1, 0, 0}});
  ASSERT_TRUE(alongX);
  EXPECT_NEAR(alongX->distance, 4.5f, kEps);
  ExpectNear(alongX->normal, {-1, 0, 0});
  ExpectNear(alongX->point, {-0.5f, 0, 0});
  // z = 0.9 is over the box only because its long side now lies along z; unturned it would end at
  // z = 0.5. The later ray at z = 1.1 falls just past the end.
  auto down = Physics::Raycast({{0, 5, 0.9f}, {0, -1, 0}});
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->distance, 4.5f, kEps);
  ExpectNear(down->normal, {0, 1, 0});
  EXPECT_FALSE(Physics::Raycast({{0, 5, 1.1f}, {0, -1, 0}}));
}

TEST(PhysicsRaycast, BoxTurnedAnEighthHitsAFaceAtAnAngle) {
  Box("box", {0, 0, 0}, Quaternion::AngleAxis(45, Vector3::Up()), {1, 1, 1});
  // Distance from the centre to a corner of the unit square, about 0.707. It is also the sine and
  // cosine of 45 degrees, so it serves for both the distance and the normal.
  const float halfDiagonal = std::sqrt(0.5f);
  auto hit = Physics::Raycast({{0.2f, 0, -5}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  // The faces slope at 45 degrees, so 0.2 to the side of the corner the surface lies 0.2 deeper: z
  // = -0.507 and the distance is about 4.493.
  EXPECT_NEAR(hit->distance, 5 - (halfDiagonal - 0.2f), kEps);
  EXPECT_NEAR(hit->normal.z, -halfDiagonal, kEps);
  EXPECT_NEAR(std::fabs(hit->normal.x), halfDiagonal, kEps);
  EXPECT_GT(hit->normal.x, 0);  // the face turned towards +x
  // 0.72 is just beyond the corner at 0.707.
  EXPECT_FALSE(Physics::Raycast({{0.72f, 0, -5}, {0, 0, 1}}));
}

TEST(PhysicsRaycast, MirroredBoxNormalsStillPointOutwards) {
  // A scale of -1 leaves the box's extent as it was but swaps its own left and right faces. A
  // normal that was only rotated back to world space, ignoring the sign, would point into the box.
  Box("box", {0, 0, 0}, Quaternion::Identity(), {-1, 1, 1});
  auto hit = Physics::Raycast({{-5, 0, 0}, {1, 0, 0}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.5f, kEps);
  ExpectNear(hit->normal, {-1, 0, 0});
  auto other = Physics::Raycast({{5, 0, 0}, {-1, 0, 0}});
  ASSERT_TRUE(other);
  ExpectNear(other->normal, {1, 0, 0});
}

TEST(PhysicsRaycast, BoxUnderATurnedParent) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->SetPosition({0, 0, 10});
  parent->transform()->SetRotation(Quaternion::AngleAxis(90, Vector3::Up()));
  BoxCollider* b = Box("child", {0, 0, 0}, Quaternion::Identity(), {1, 1, 1});
  b->transform()->SetParent(parent->transform(), false);
  b->transform()->SetLocalPosition({2, 0, 0});  // ends up in world at z = 10 -/+ 2
  // Taken from the transform so that either sense of the parent's turn will do: the centre is at z
  // = 8 or 12, the distance 12.5 or 16.5. A quarter turn leaves the cube's half thickness along z
  // at 0.5.
  Vector3 c = b->transform()->position();
  auto hit = Physics::Raycast({{c.x, c.y, -5}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 + c.z - 0.5f, kEps);
}

TEST(PhysicsRaycast, LayerMasksChooseWhatIsHit) {
  LayerMask::SetLayerName(8, "Ground");
  LayerMask::SetLayerName(9, "Dogs");
  SphereCollider* ground = Sphere("ground", {0, 0, 4}, 1, 8);
  SphereCollider* dog = Sphere("dog", {0, 0, 0}, 1, 9);
  Sphere("ignored", {0, 0, -2}, 1, LayerMask::kIgnoreRaycast);
  // All three spheres lie on this ray, met in the order "ignored", "dog", "ground", so whatever
  // comes back is decided by the mask as well as by distance.
  Ray ray{{0, 0, -10}, {0, 0, 1}};
  EXPECT_EQ(Physics::Raycast(ray)->collider, dog);  // the default skips "Ignore Raycast"
  EXPECT_EQ(Physics::Raycast(ray, 100, LayerMask::GetMask({"Ground"}))->collider, ground);
  EXPECT_EQ(Physics::RaycastAll(ray, 100, LayerMask::GetMask({"Ground", "Dogs"})).size(), 2u);
  EXPECT_EQ(Physics::RaycastAll(ray, 100, LayerMask::kEverything).size(), 3u);
  // A mask of 0 selects no layer at all.
  EXPECT_FALSE(Physics::Raycast(ray, 100, 0));
  // An unknown name adds no bit and does not spoil the known ones.
  EXPECT_EQ(LayerMask::GetMask({"Dogs", "Nope"}), 1 << 9);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(9), "Dogs");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
}

TEST(PhysicsRaycast, RaycastAllIsNearestFirstAndSkipsDisabledColliders) {
  // Created out of distance order, so a list left in creation order would fail the comparison
  // below.
  SphereCollider* mid = Sphere("mid", {0, 0, 2}, 0.5f);
  SphereCollider* nearest = Sphere("near", {0, 0, -2}, 0.5f);
  SphereCollider* farthest = Sphere("far", {0, 0, 6}, 0.5f);
  SphereCollider* off = Sphere("off", {0, 0, 0}, 0.5f);
  off->SetEnabled(false);
  // Here the object is inactive while its collider stays enabled; that too must keep it out of the
  // hits.
  SphereCollider* asleep = Sphere("asleep", {0, 0, 4}, 0.5f);
  asleep->gameObject()->SetActive(false);
  SphereCollider* trigger = Sphere("trigger", {0, 0, 8}, 0.5f);
  // Triggers are reported by ray casts like solid colliders.
  trigger->isTrigger = true;
  auto hits = Physics::RaycastAll({{0, 0, -10}, {0, 0, 1}});
  std::vector<Collider*> order;
  for (const auto& h : hits) order.push_back(h.collider);
  EXPECT_EQ(order, (std::vector<Collider*>{nearest, mid, farthest, trigger}));
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
}

// ---- camera ----

struct CameraTest : ::testing::Test {
  // The pose is off the origin and turned about two axes, so a conversion that forgets the
  // position or the rotation cannot pass. At 1280 x 720 the centre pixel is (640, 360).
  CameraTest() {
    Screen::SetResolution(1280, 720);
    GameObject* go = GameObject::Create("cam");
    go->SetTag("MainCamera");
    go->transform()->SetPosition({1, 2, 3});
    go->transform()->SetRotation(Quaternion::Euler(30, 45, 0));
    camera = go->AddComponent<Camera>();
  }
  Camera* camera;
};

TEST_F(CameraTest, ScreenCentreRayRunsAlongForward) {
  Ray ray = camera->ScreenPointToRay({640, 360, 0});
  Vector3 forward = camera->transform()->forward();
  ExpectNear(ray.direction, forward);
  // The ray begins on the near plane, not at the camera's position.
  ExpectNear(ray.origin, camera->transform()->position() + forward * camera->nearClipPlane);
  EXPECT_NEAR(ray.direction.Magnitude(), 1, kEps);
}

TEST_F(CameraTest, TopEdgeRayIsHalfTheFieldOfViewAboveForward) {
  Ray ray = camera->ScreenPointToRay({640, 720, 0});
  // Both vectors have unit length, so their dot product is the cosine of the angle. The top edge
  // is at tan(half the field of view) above the axis: 30 degrees for the default 60.
  float cosAngle = Vector3::Dot(ray.direction, camera->transform()->forward());
  EXPECT_NEAR(std::acos(cosAngle) * 180 / 3.14159265f, camera->fieldOfView / 2, 1e-2f);
  EXPECT_GT(Vector3::Dot(ray.direction, camera->transform()->up()), 0);
  Ray right = camera->ScreenPointToRay({1280, 360, 0});
  EXPECT_GT(Vector3::Dot(right.direction, camera->transform()->right()), 0);
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
  // z is the depth in front of the camera. The points include two opposite screen corners, and
  // none has depth 0, where WorldToScreenPoint cannot recover a pixel.
  const Vector3 points[] = {{100, 600, 5}, {640, 360, 1}, {0, 0, 20}, {1280, 720, 0.5f}};
  for (Vector3 sp : points) {
    Vector3 world = camera->ScreenToWorldPoint(sp);
    ExpectNear(camera->WorldToScreenPoint(world), sp, 1e-2f);
    // The point lies on the ray through that pixel.
    Ray ray = camera->ScreenPointToRay(sp);
    Vector3 along = world - ray.origin;
    // A zero cross product means the two vectors are parallel, so the point is on the ray's line.
    ExpectNear(Vector3::Cross(along, ray.direction), {0, 0, 0}, 1e-3f);
  }
}

TEST_F(CameraTest, ScreenRayHitsTheColliderUnderThePixel) {
  // Centred 10 units deep under pixel (200, 500). The second ray goes through the opposite part of
  // the screen and passes well clear of a radius of 0.3.
  SphereCollider* target = Sphere("target", camera->ScreenToWorldPoint({200, 500, 10}), 0.3f);
  auto hit = Physics::Raycast(camera->ScreenPointToRay({200, 500, 0}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, target);
  EXPECT_FALSE(Physics::Raycast(camera->ScreenPointToRay({1000, 100, 0})));
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCamera) {
  EXPECT_EQ(Camera::main(), camera);
  // Has no tag, so it is never the main camera, not even as a fallback once the tagged one is
  // disabled.
  GameObject::Create("other")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), camera);
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  camera->SetEnabled(true);
  EXPECT_EQ(Camera::main(), camera);
  // Destroying the object must also take the camera off the enabled list; the pointer is not used
  // after this.
  DestroyImmediate(camera->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ComponentsBesideACameraGetOnPostRender) {
  // Counts its calls: one for each world step when a camera shares the object, none otherwise.
  struct Post : Component {
    int count = 0;
    void OnPostRender() override { ++count; }
  };
  auto* beside = camera->gameObject()->AddComponent<Post>();
  auto* elsewhere = GameObject::Create("x")->AddComponent<Post>();
  World::Get().Step(0.02f);
  World::Get().Step(0.02f);
  EXPECT_EQ(beside->count, 2);
  EXPECT_EQ(elsewhere->count, 0);
}

// ---- 2D ----

TEST(Physics2D, OverlapPointOnCirclesAndBoxes) {
  GameObject* a = GameObject::Create("circle");
  a->transform()->SetPosition({2, 0, 0});
  a->transform()->SetLocalScale({2, 2, 1});
  auto* circle = a->AddComponent<CircleCollider2D>();
  circle->radius = 0.5f;  // 1 after scaling
  GameObject* b = GameObject::Create("box");
  b->transform()->SetPosition({-2, 0, 0});
  auto* box = b->AddComponent<BoxCollider2D>();
  // With the offset the box spans x from -3 to -1 and y from 0.5 to 1.5, so the object's own
  // position (-2, 0) is outside it. The cases probe just inside and just outside these edges.
  box->size = {2, 1};
  box->offset = {0, 1};
  struct Case {
    Vector2 point;
    std::vector<Collider2D*> expected;
  };
  const std::vector<Case> cases = {
      {{2, 0}, {circle}},      {{2.99f, 0}, {circle}}, {{3.01f, 0}, {}},
      {{-2, 1}, {box}},        {{-2.99f, 1.49f}, {box}}, {{-2, 0.49f}, {}},
      {{-2, 1.51f}, {}},       {{0, 0}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Physics2D::OverlapPointAll(c.point), c.expected) << c.point.x << "," << c.point.y;
}

TEST(Physics2D, LayerMaskAndDisabledColliders) {
  GameObject* a = GameObject::Create("a");
  a->SetLayer(5);
  auto* ca = a->AddComponent<CircleCollider2D>();
  GameObject* b = GameObject::Create("b");
  auto* cb = b->AddComponent<BoxCollider2D>();
  // Both default shapes contain the origin, and the result lists them in creation order.
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}), (std::vector<Collider2D*>{ca, cb}));
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}, 1 << 5), (std::vector<Collider2D*>{ca}));
  cb->SetEnabled(false);
  // Mask 1 is layer 0 alone: the circle on layer 5 is left out by the mask, the box by being
  // disabled.
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}, 1), (std::vector<Collider2D*>{}));
}

}  // namespace
}  // namespace engine
