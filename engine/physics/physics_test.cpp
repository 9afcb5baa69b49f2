/*
 * Builds small scenes with GoogleTest and checks what physics queries, colliders, rigid bodies and
 * cameras report about them. Two helpers create an object with one collider in the current world.
 * The tests then cast rays or overlap spheres and compare hits with positions worked out by hand.
 * The index tests repeat a query after each change to the scene, so a stale entry shows up as a
 * wrong hit or miss. Exact hit counts depend on no foreign colliders being left in the current
 * world when a test starts.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

// Absolute tolerance in world units, meant for distances of a few units. The camera round trips
// pass looser values, because their errors are in pixels or build up over several projections.
constexpr float kEps = 1e-4f;

void ExpectNear(Vector3 actual, Vector3 expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// Layer and position are set before the collider is added, while the radius is set afterwards. A
// test that wants to see the index follow a move must therefore move the object again after this
// returns.
SphereCollider* Sphere(const std::string& name, Vector3 position, float radius, int layer = 0) {
  GameObject* go = GameObject::Create(name);
  go->SetLayer(layer);
  go->transform()->SetPosition(position);
  auto* s = go->AddComponent<SphereCollider>();
  s->SetRadius(radius);
  return s;
}

BoxCollider* Box(const std::string& name, Vector3 position, Quaternion rotation, Vector3 scale) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetPosition(position);
  go->transform()->SetRotation(rotation);
  go->transform()->SetLocalScale(scale);
  return go->AddComponent<BoxCollider>();
}

// Starts 5 units before the origin, so a surface at z = -1 is hit at distance 4 and one at z =
// -0.5 at 4.5.
const Ray kAlongZ{{0, 0, -5}, {0, 0, 1}};

TEST(PhysicsRaycast, SphereHitGivesDistancePointNormalAndObject) {
  SphereCollider* s = Sphere("ball", {0, 0, 0}, 0.5f);
  // The scale doubles the radius to 1, which puts the front of the ball at z = -1 and the hit at 5
  // - 1 = 4.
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
  s->SetCenter({1, 0, 0});
  s->transform()->SetRotation(Quaternion::AngleAxis(90, Vector3::Up()));
  // The world centre is read from the transform, so the test holds whichever way a positive
  // quarter turn goes: the offset of 1 along x ends up at z = 1 or z = -1, and the expected
  // distance follows from c.z.
  Vector3 c = s->transform()->TransformPoint(s->center());
  auto hit = Physics::Raycast({{c.x, c.y, -5}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 + c.z - 0.5f, kEps);
  // A centre that ignored the rotation would sit at {1, 0, 0}, right on this ray. The turned one
  // is 1 unit away in z, beyond the radius of 0.5.
  EXPECT_FALSE(Physics::Raycast({{-5, 0, 0}, {1, 0, 0}}));
}

TEST(PhysicsRaycast, MissesAndDistanceLimit) {
  Sphere("ball", {0, 0, 0}, 1);
  struct Case {
    Ray ray;
    float maxDistance;
    bool hits;
  };
  // The near surface is exactly 4 units away, so the second row pins the limit as inclusive and
  // the third shows that 3.9 falls short. The last row comes from the other side, to show that the
  // sign of the direction does not matter.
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
  EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}));
  EXPECT_FALSE(Physics::Raycast({{10, 0, 0}, {0, 1, 0}}));
  // Something beyond is still found.
  SphereCollider* far = Sphere("far", {0, 0, 5}, 1);
  // The ray leaves the first ball at z = 1 without reporting that exit, and goes on to the front
  // of the far ball at z = 4.
  auto hit = Physics::Raycast({{0, 0, 0}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, far);
}

TEST(PhysicsRaycast, TurnedAndStretchedBox) {
  // Turned a quarter about y and stretched along its own x: it spans z in
  // [-1, 1] and x in [-0.5, 0.5].
  BoxCollider* b = Box("box", {0, 0, 0}, Quaternion::AngleAxis(90, Vector3::Up()), {2, 1, 1});
  // The long half-extent of 1 faces this ray, hence 5 - 1 = 4. Along x the short one of 0.5 does,
  // hence 4.5 below. Swapping the two would mean the rotation was lost.
  auto alongZ = Physics::Raycast(kAlongZ);
  ASSERT_TRUE(alongZ);
  EXPECT_EQ(alongZ->collider, b);
  EXPECT_NEAR(alongZ->distance, 4, kEps);
  ExpectNear(alongZ->normal, {0, 0, -1});
  auto alongX = Physics::Raycast({{-5, 0, 0}, {1, 0, 0}});
  ASSERT_TRUE(alongX);
  EXPECT_NEAR(alongX->distance, 4.5f, kEps);
  ExpectNear(alongX->normal, {-1, 0, 0});
  ExpectNear(alongX->point, {-0.5f, 0, 0});
  // z = 0.9 is within the turned length but would be outside an unturned box, which ends at z =
  // 0.5. The top is at y = 0.5, so the distance is 5 - 0.5 = 4.5. At z = 1.1 the ray passes the
  // end.
  auto down = Physics::Raycast({{0, 5, 0.9f}, {0, -1, 0}});
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->distance, 4.5f, kEps);
  ExpectNear(down->normal, {0, 1, 0});
  EXPECT_FALSE(Physics::Raycast({{0, 5, 1.1f}, {0, -1, 0}}));
}

TEST(PhysicsRaycast, BoxTurnedAnEighthHitsAFaceAtAnAngle) {
  Box("box", {0, 0, 0}, Quaternion::AngleAxis(45, Vector3::Up()), {1, 1, 1});
  // A unit square turned 45 degrees reaches sqrt(0.5), about 0.707, along x and z. Its front faces
  // recede one unit in z per unit in x, so at x = 0.2 the surface is at z = -0.507 and the
  // distance is 4.493. A ray at x = 0.72 passes the corner.
  const float halfDiagonal = std::sqrt(0.5f);
  auto hit = Physics::Raycast({{0.2f, 0, -5}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 - (halfDiagonal - 0.2f), kEps);
  EXPECT_NEAR(hit->normal.z, -halfDiagonal, kEps);
  EXPECT_NEAR(std::fabs(hit->normal.x), halfDiagonal, kEps);
  EXPECT_GT(hit->normal.x, 0);  // the face turned towards +x
  EXPECT_FALSE(Physics::Raycast({{0.72f, 0, -5}, {0, 0, 1}}));
}

TEST(PhysicsRaycast, MirroredBoxNormalsStillPointOutwards) {
  // A negative scale flips the local x axis, so a normal carried to world space without care for
  // the sign would point into the box. Both sides are tried, and each normal must face back along
  // its ray.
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
  // Passing false keeps the local pose, so the child takes on the parent's turn and position. The
  // turned cube still reaches 0.5 along z, and the expected distance uses the centre read back
  // from the transform: 12.5 for a centre at z = 8, 16.5 for one at z = 12.
  b->transform()->SetParent(parent->transform(), false);
  b->transform()->SetLocalPosition({2, 0, 0});  // ends up in world at z = 10 -/+ 2
  Vector3 c = b->transform()->position();
  auto hit = Physics::Raycast({{c.x, c.y, -5}, {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 + c.z - 0.5f, kEps);
}

TEST(PhysicsRaycast, LayerMasksChooseWhatIsHit) {
  LayerMask::SetLayerName(8, "Ground");
  LayerMask::SetLayerName(9, "Dogs");
  // The three balls lie in a row on the ray, with "ignored" nearest, then the dog, then the
  // ground. Whichever one a mask leaves out, the next one behind it must be returned.
  SphereCollider* ground = Sphere("ground", {0, 0, 4}, 1, 8);
  SphereCollider* dog = Sphere("dog", {0, 0, 0}, 1, 9);
  Sphere("ignored", {0, 0, -2}, 1, LayerMask::kIgnoreRaycast);
  Ray ray{{0, 0, -10}, {0, 0, 1}};
  EXPECT_EQ(Physics::Raycast(ray)->collider, dog);  // the default skips "Ignore Raycast"
  EXPECT_EQ(Physics::Raycast(ray, 100, LayerMask::GetMask({"Ground"}))->collider, ground);
  EXPECT_EQ(Physics::RaycastAll(ray, 100, LayerMask::GetMask({"Ground", "Dogs"})).size(), 2u);
  EXPECT_EQ(Physics::RaycastAll(ray, 100, LayerMask::kEverything).size(), 3u);
  // An empty mask selects no layer, so nothing is hit although three balls are in the way.
  EXPECT_FALSE(Physics::Raycast(ray, 100, 0));
  // A name that no layer has adds no bit and does not spoil the rest of the mask.
  EXPECT_EQ(LayerMask::GetMask({"Dogs", "Nope"}), 1 << 9);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(9), "Dogs");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
}

TEST(PhysicsRaycast, RaycastAllIsNearestFirstAndSkipsDisabledColliders) {
  // Made out of distance order, so a result in creation order would fail. From z = -10 the
  // expected hits are at 7.5, 11.5, 15.5 and 17.5. The switched-off balls would come in between,
  // at 9.5 and 13.5.
  SphereCollider* mid = Sphere("mid", {0, 0, 2}, 0.5f);
  SphereCollider* nearest = Sphere("near", {0, 0, -2}, 0.5f);
  SphereCollider* farthest = Sphere("far", {0, 0, 6}, 0.5f);
  SphereCollider* off = Sphere("off", {0, 0, 0}, 0.5f);
  off->SetEnabled(false);
  SphereCollider* asleep = Sphere("asleep", {0, 0, 4}, 0.5f);
  asleep->gameObject()->SetActive(false);
  SphereCollider* trigger = Sphere("trigger", {0, 0, 8}, 0.5f);
  // A trigger still counts as a hit for rays.
  trigger->SetIsTrigger(true);
  auto hits = Physics::RaycastAll({{0, 0, -10}, {0, 0, 1}});
  std::vector<Collider*> order;
  for (const auto& h : hits) order.push_back(h.collider);
  EXPECT_EQ(order, (std::vector<Collider*>{nearest, mid, farthest, trigger}));
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
}

// ---- the index follows the scene ----

const Ray kDownAtOrigin{{0, 5, 0}, {0, -1, 0}};
// Starts at y = 5, so a sphere of world radius r resting at y = 0 is hit from above at distance 5
// - r.
Ray DownAt(float x, float z = 0) { return {{x, 5, z}, {0, -1, 0}}; }

TEST(PhysicsIndex, FollowsMovesOfTheObjectAndOfItsParents) {
  GameObject* root = GameObject::Create("root");
  SphereCollider* s = Sphere("ball", {0, 0, 0}, 0.5f);
  s->transform()->SetParent(root->transform());
  // Asking before the first move matters: an answer or bounds kept from the old pose would show up
  // in the checks that follow.
  EXPECT_TRUE(Physics::Raycast(kDownAtOrigin));
  root->transform()->SetPosition({10, 0, 0});  // the parent carries the child
  EXPECT_FALSE(Physics::Raycast(kDownAtOrigin));
  EXPECT_EQ(Physics::Raycast(DownAt(10))->collider, s);
  // The parent's scale reaches the child's radius, 0.5 * 4 = 2, so the top is at y = 2 and the
  // distance is 5 - 2 = 3.
  root->transform()->SetLocalScale({4, 4, 4});  // radius 2 now
  EXPECT_NEAR(Physics::Raycast(DownAt(10))->distance, 3, kEps);
  s->transform()->SetLocalPosition({1, 0, 0});  // 4 units along x at that scale
  EXPECT_EQ(Physics::Raycast(DownAt(14))->collider, s);
  // Re-parented keeping its world pose; then only the new parent moves it.
  GameObject* other = GameObject::Create("other");
  other->transform()->SetPosition({-50, 0, 0});
  // The ball stays at x = 14 when it changes parent, which makes its offset from the new one 64.
  // Moving that parent from -50 to -60 then carries it to x = 4.
  s->transform()->SetParent(other->transform(), true);
  other->transform()->SetPosition({-60, 0, 0});
  EXPECT_EQ(Physics::Raycast(DownAt(4))->collider, s);
  // The former parent no longer carries the ball, so this move must leave it at x = 4.
  root->transform()->SetPosition({0, 0, 0});
  EXPECT_FALSE(Physics::Raycast(DownAt(14)));
  EXPECT_EQ(Physics::Raycast(DownAt(4))->collider, s);
}

TEST(PhysicsIndex, AColliderAddedUnderAMovedParentFollowsLaterMoves) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(root->transform());
  root->transform()->SetPosition({1, 0, 0});  // marks the branch before it has a collider
  auto* s = child->AddComponent<SphereCollider>();
  // World x is the sum of both positions, 2 + 5 = 7 after the next line. Parent and child are
  // moved in turn, so neither move may leave the other's later change unnoticed.
  child->transform()->SetLocalPosition({5, 0, 0});
  root->transform()->SetPosition({2, 0, 0});
  EXPECT_EQ(Physics::Raycast(DownAt(7))->collider, s);
  child->transform()->SetLocalPosition({6, 0, 0});
  EXPECT_EQ(Physics::Raycast(DownAt(8))->collider, s);
  EXPECT_FALSE(Physics::Raycast(DownAt(7)));
}

// A move skips branches without colliders; what has one below it, however
// deep, and wherever it was moved to, still follows.
TEST(PhysicsIndex, DeepCollidersFollowTheirBranchThroughReparentingSwitchesAndDestroys) {
  GameObject* root = GameObject::Create("root");
  GameObject* bones = GameObject::Create("bones");  // a deep branch without colliders
  bones->transform()->SetParent(root->transform());
  // Walks down the chain, hanging each new bone under the last, so the ball ends up seven objects
  // below the root.
  Transform* tip = bones->transform();
  for (int i = 0; i < 6; ++i) {
    GameObject* bone = GameObject::Create("bone");
    bone->transform()->SetParent(tip);
    tip = bone->transform();
  }
  SphereCollider* s = Sphere("ball", {0, 0, 0}, 0.5f);
  s->transform()->SetParent(tip);
  root->transform()->SetPosition({10, 0, 0});
  EXPECT_EQ(Physics::Raycast(DownAt(10))->collider, s);
  // The root moves while the collider is off. Switching it on again must place it at the current
  // pose, x = 20, not at the one it had when it was switched off.
  s->SetEnabled(false);
  root->transform()->SetPosition({20, 0, 0});
  EXPECT_FALSE(Physics::Raycast(DownAt(20)));
  s->SetEnabled(true);
  EXPECT_EQ(Physics::Raycast(DownAt(20))->collider, s);
  // The bones' branch moves under another parent: it carries the ball.
  GameObject* other = GameObject::Create("other");
  // Keeping local poses drops the whole branch onto the new parent's origin, so the ball follows
  // it to x = -5. The next move of the old root must have no effect on it.
  bones->transform()->SetParent(other->transform(), false);
  other->transform()->SetPosition({-5, 0, 0});
  EXPECT_EQ(Physics::Raycast(DownAt(-5))->collider, s);
  root->transform()->SetPosition({30, 0, 0});
  EXPECT_EQ(Physics::Raycast(DownAt(-5))->collider, s);
  // Destroyed with its branch: the parents move on and nothing is found.
  DestroyImmediate(bones);
  other->transform()->SetPosition({-6, 0, 0});
  EXPECT_FALSE(Physics::Raycast(DownAt(-6)));
  // With the bones gone, the remaining parent has no collider below it. One attached now has to
  // make its moves count again, or the ball would stay at the origin rather than go to x = -7.
  SphereCollider* later = Sphere("later", {0, 0, 0}, 0.5f);
  later->transform()->SetParent(other->transform(), false);
  other->transform()->SetPosition({-7, 0, 0});
  EXPECT_EQ(Physics::Raycast(DownAt(-7))->collider, later);
}

TEST(PhysicsIndex, ShapeLayerAndSwitchChangesReachTheIndex) {
  SphereCollider* s = Sphere("ball", {0, 0, 0}, 0.5f);
  // Passes 0.9 above the origin, over a ball of radius 0.5 but through one of radius 1, so the
  // same ray tells the two shapes apart.
  const Ray grazing{{-5, 0.9f, 0}, {1, 0, 0}};
  EXPECT_FALSE(Physics::Raycast(grazing));
  s->SetRadius(1);
  EXPECT_TRUE(Physics::Raycast(grazing));
  s->SetCenter({0, 5, 0});
  EXPECT_FALSE(Physics::Raycast(grazing));
  s->SetCenter({0, 0, 0});
  s->gameObject()->SetLayer(9);
  EXPECT_FALSE(Physics::Raycast(grazing, 100, 1 << 0));
  EXPECT_TRUE(Physics::Raycast(grazing, 100, 1 << 9));
  s->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(grazing, 100, LayerMask::kEverything));
  s->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast(grazing, 100, LayerMask::kEverything));
  GameObject* parent = GameObject::Create("parent");
  s->transform()->SetParent(parent->transform());
  // Only the parent is switched. The child's own state does not change, yet its collider must
  // leave the index and come back with the parent.
  parent->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(grazing, 100, LayerMask::kEverything));
  parent->SetActive(true);
  EXPECT_TRUE(Physics::Raycast(grazing, 100, LayerMask::kEverything));

  BoxCollider* b = Box("box", {20, 0, 0}, Quaternion::Identity(), {1, 1, 1});
  EXPECT_FALSE(Physics::Raycast(DownAt(20.8f)));
  // Doubling the width moves the side face from x = 20.5 to x = 21, which brings the ray at 20.8
  // onto the box.
  b->SetSize({2, 1, 1});
  EXPECT_TRUE(Physics::Raycast(DownAt(20.8f)));

  Destroy(s->gameObject());  // at the end of the frame: found until then
  EXPECT_TRUE(Physics::Raycast(grazing, 100, LayerMask::kEverything));
  // The step carries out the pending destroy. Until it runs, queries still return the collider, so
  // callers can meet objects already marked for removal.
  World::Get().Step(0.02f);
  EXPECT_FALSE(Physics::Raycast(grazing, 100, LayerMask::kEverything));
  // Removes just the collider component; its object lives on, but queries must no longer find the
  // box.
  DestroyImmediate(b);
  EXPECT_FALSE(Physics::Raycast(DownAt(20.8f)));
}

TEST(PhysicsIndex, CopiesOfATemplateAreIndexedOnTheirOwn) {
  SphereCollider* s = Sphere("template", {0, 0, 0}, 1);
  GameObject* copy = GameObject::Instantiate(*s->gameObject(), {10, 0, 0}, Quaternion::Identity());
  auto* cs = copy->GetComponent<SphereCollider>();
  ASSERT_NE(cs, s);
  EXPECT_EQ(cs->radius(), 1);
  // The copy must have its own entry at its own pose. Sharing one with the template would return
  // the wrong collider here, or lose the template once the copy is destroyed below.
  EXPECT_EQ(Physics::Raycast(DownAt(10))->collider, cs);
  EXPECT_EQ(Physics::Raycast(kDownAtOrigin)->collider, s);
  DestroyImmediate(copy);
  EXPECT_FALSE(Physics::Raycast(DownAt(10)));
  EXPECT_EQ(Physics::Raycast(kDownAtOrigin)->collider, s);
}

// Cells sit on whole coordinates and are 0.9 wide, which leaves a gap of 0.1 between neighbours.
// They are stored row by row, so the cell at (x, z) has index x * 100 + z.
TEST(PhysicsIndex, AFieldOfTenThousandMarkersAnswersPerCell) {
  constexpr int kSide = 100;
  const int marker = 10;
  std::vector<BoxCollider*> cells;
  for (int x = 0; x < kSide; ++x) {
    for (int z = 0; z < kSide; ++z) {
      BoxCollider* b = Box("cell", {float(x), 0, float(z)}, Quaternion::Identity(), {1, 1, 1});
      b->SetSize({0.9f, 0.1f, 0.9f});
      b->gameObject()->SetLayer(marker);
      cells.push_back(b);
    }
  }
  SphereCollider* dog = Sphere("dog", {37.2f, 0.5f, 61.7f}, 0.3f);  // on the default layer
  const int mask = 1 << marker;
  // Each probe lies within 0.45 of a cell centre on both axes, so rounding gives the cell. For
  // example {12.3, 45.6} rounds to (12, 46), which is index 1246. Two of the probes lie on the
  // edge of the field.
  const std::pair<float, float> probes[] = {{0, 0}, {12.3f, 45.6f}, {99.4f, 0.6f}, {37.2f, 61.7f}};
  for (auto [x, z] : probes) {
    auto hit = Physics::Raycast({{x, 2, z}, {0, -1, 0}}, 5, mask);
    ASSERT_TRUE(hit) << x << "," << z;
    EXPECT_EQ(hit->collider, cells[std::size_t(std::lround(x)) * kSide + std::size_t(std::lround(z))]);
    // The slabs are 0.1 thick, so their tops are at y = 0.05 and the distance is 2 - 0.05 = 1.95.
    EXPECT_NEAR(hit->distance, 1.95f, kEps);
  }
  // Without the mask the dog wins: its top is at y = 0.8, only 1.2 below the start.
  EXPECT_EQ(Physics::Raycast({{37.2f, 2, 61.7f}, {0, -1, 0}}, 5)->collider, dog);  // nearer, any layer
  EXPECT_FALSE(Physics::Raycast({{37.5f, 2, 61.5f}, {0, -1, 0}}, 5, mask));       // between cells
  // Runs without a limit through the middle of the slabs at z = 37, crossing every x in turn, so
  // the hits must come back in order of x.
  auto row = Physics::RaycastAll({{-5, 0, 37}, {1, 0, 0}}, Physics::kInfinity, mask);
  ASSERT_EQ(row.size(), std::size_t{kSide});
  for (int x = 0; x < kSide; ++x) EXPECT_EQ(row[std::size_t(x)].collider, cells[std::size_t(x) * kSide + 37]);
  Collider* found[16];
  // The nearest neighbouring faces are 0.55 from the centre, out of reach at radius 0.5. At radius
  // 1 the diagonal neighbours count too, with corners at about 0.78, which gives 3 * 3 = 9. The
  // next ring starts at 1.55.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({50, 0, 50}, 0.5f, found, mask), 1);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({50, 0, 50}, 1.0f, found, mask), 9);
}

// ---- overlaps, closest points, bodies ----

TEST(PhysicsOverlap, FillsTheCallersBufferInCreationOrder) {
  std::vector<SphereCollider*> balls;
  // Made far to near, so creation order is not distance order.
  for (int i = 0; i < 5; ++i) balls.push_back(Sphere("b", {float(4 - i) * 0.3f, 0, 0}, 0.2f));
  SphereCollider* elsewhere = Sphere("elsewhere", {100, 0, 0}, 0.2f);
  // Filled with a ball far outside the queries, so a slot that was not written can be told from
  // one that was.
  Collider* three[3] = {elsewhere, elsewhere, elsewhere};
  // All five balls match but just three fit. The count is what was written, not what matched, and
  // the slots go to the oldest balls, not the nearest: balls[0] is the farthest, at x = 1.2.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 5, three), 3);
  EXPECT_EQ((std::vector<Collider*>(three, three + 3)), (std::vector<Collider*>{balls[0], balls[1], balls[2]}));
  Collider* eight[8];
  std::fill(eight, eight + 8, elsewhere);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 5, eight), 5);
  EXPECT_EQ(eight[4], balls[4]);
  EXPECT_EQ(eight[5], elsewhere);  // past the count: untouched
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 5, std::span<Collider*>{}), 0);
  // Touching counts: ball 4 (at 0, radius 0.2) and a query reaching 0.2 from it.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({-0.5f, 0, 0}, 0.3f, three), 1);
  EXPECT_EQ(three[0], balls[4]);
  // The two radii add up to 0.5, so moving the query from 0.5 to 0.51 away is enough to part them.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({-0.51f, 0, 0}, 0.3f, three), 0);
}

TEST(PhysicsOverlap, HandsBackTheShapesTheIndexHolds) {
  SphereCollider* ball = Sphere("ball", {1, 0, 0}, 0.5f);
  BoxCollider* box = Box("box", {-1, 0, 0}, Quaternion::Euler(0, 30, 0), {2, 1, 1});
  ball->transform()->SetPosition({0.5f, 0, 0});  // the index follows the move
  std::array<Collider*, 4> found{};
  // Runs parallel to the found colliders: shapes[i] describes found[i] in world space, with the
  // move above already applied.
  std::array<WorldShape, 4> shapes{};
  ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2, found, shapes), 2);
  EXPECT_EQ(found[0], ball);
  EXPECT_EQ(found[1], box);
  ExpectNear(shapes[0].center, {0.5f, 0, 0});
  EXPECT_FLOAT_EQ(shapes[0].radius, 0.5f);
  EXPECT_EQ(shapes[1].kind, ShapeKind::Box);
  ExpectNear(shapes[1].half, box->Shape().half);
  ExpectNear(shapes[1].axis[0], box->Shape().axis[0]);
  // Fewer shape slots than result slots: refused.
  LogCapture log;
  std::array<WorldShape, 1> few{};
  // Two colliders match, but the call returns 0 and logs one error rather than cutting the result
  // down to the single shape slot. A caller can rely on having a shape for each collider it gets.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2, found, few), 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(PhysicsOverlap, MasksTriggersAndTurnedBoxes) {
  SphereCollider* trigger = Sphere("trigger", {0, 0, 0}, 1, 3);
  trigger->SetIsTrigger(true);
  // Turned an eighth: its corner reaches x = 1.414 on the far side.
  BoxCollider* box = Box("box", {5, 0, 0}, Quaternion::AngleAxis(45, Vector3::Up()), {2, 2, 2});
  Collider* slot[4];
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.5f, slot), 1);
  EXPECT_EQ(slot[0], trigger);  // triggers are found
  // The trigger is on layer 3, so a mask of layer 0 alone filters it out. The remaining checks use
  // the same mask to look at the box by itself.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.5f, slot, 1 << 0), 0);
  // The near corner is at x = 3.586 and the query centre 0.25 before it, so a radius of 0.3
  // reaches it. An unturned box would end at x = 4, out of reach.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({5 - 1.414f - 0.25f, 0, 0}, 0.3f, slot, 1 << 0), 1);
  EXPECT_EQ(slot[0], box);
  // Inside the box's world bounds but off its turned faces.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({5 - 1.2f, 0, 1.2f}, 0.3f, slot, 1 << 0), 0);
}

TEST(PhysicsColliders, ClosestPointOnSpheresAndBoxes) {
  SphereCollider* s = Sphere("ball", {0, 0, 0}, 0.5f);
  s->transform()->SetLocalScale({2, 2, 2});
  ExpectNear(s->ClosestPoint({5, 0, 0}), {1, 0, 0});
  ExpectNear(s->ClosestPoint({0.3f, 0.2f, 0}), {0.3f, 0.2f, 0});  // inside: itself
  BoxCollider* b = Box("box", {10, 0, 0}, Quaternion::AngleAxis(90, Vector3::Up()), {2, 1, 1});
  // Spans z in [-1, 1] and x in [9.5, 10.5].
  ExpectNear(b->ClosestPoint({10, 0, 5}), {10, 0, 1});
  // The point is clamped on each of the box's axes separately: x = 13 goes to 10.5, y = 3 to 0.5,
  // and z = 0 stays. The result is on an edge.
  ExpectNear(b->ClosestPoint({13, 3, 0}), {10.5f, 0.5f, 0});
  ExpectNear(b->ClosestPoint({10.1f, 0, 0.2f}), {10.1f, 0, 0.2f});
  const Bounds bounds = b->bounds();
  ExpectNear(bounds.min(), {9.5f, -0.5f, -1});
  ExpectNear(bounds.max(), {10.5f, 0.5f, 1});
}

TEST(PhysicsColliders, TagAndAttachedBody) {
  GameObject* dog = GameObject::Create("dog");
  dog->SetTag("Player");
  auto* body = dog->AddComponent<Rigidbody>();
  // The nose has no body of its own, so its collider must find the one on its parent. The search
  // skips a disabled body and depends on the current parent, as the switches and the detaching
  // below show.
  GameObject* nose = GameObject::Create("nose");
  nose->transform()->SetParent(dog->transform());
  auto* front = nose->AddComponent<SphereCollider>();
  auto* own = dog->AddComponent<SphereCollider>();
  EXPECT_EQ(own->tag(), "Player");
  EXPECT_TRUE(own->CompareTag("Player"));
  EXPECT_FALSE(front->CompareTag("Player"));  // the tag is the collider's own object's
  EXPECT_EQ(front->attachedRigidbody(), body);
  EXPECT_EQ(own->attachedRigidbody(), body);
  body->SetEnabled(false);
  EXPECT_EQ(front->attachedRigidbody(), nullptr);
  body->SetEnabled(true);
  EXPECT_EQ(front->attachedRigidbody(), body);
  nose->transform()->SetParent(nullptr);
  EXPECT_EQ(front->attachedRigidbody(), nullptr);
  DestroyImmediate(body);
  EXPECT_EQ(own->attachedRigidbody(), nullptr);
  // Has neither object nor transform, so the accessors and the ray test have to answer with empty
  // results instead of reaching through a missing owner.
  SphereCollider loose;  // on no object
  EXPECT_EQ(loose.tag(), "");
  EXPECT_EQ(loose.attachedRigidbody(), nullptr);
  EXPECT_FALSE(loose.Raycast(kAlongZ, 100));
}

TEST(PhysicsQueries, NumbersThatAreNotFiniteAreRefusedWithALogLine) {
  SphereCollider* ball = Sphere("ball", {0, 0, 0}, 1);
  LogCapture log;
  EXPECT_FALSE(Physics::Raycast({{NAN, 0, 0}, {1, 0, 0}}));
  EXPECT_TRUE(Physics::RaycastAll({{-5, 0, 0}, {INFINITY, 0, 0}}).empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  // A zero direction is finite, so it gives no hit but adds no log line. The total further down
  // depends on that.
  EXPECT_FALSE(Physics::Raycast({{-5, 0, 0}, {0, 0, 0}}));  // no direction: nothing, quietly
  Collider* slot[2];
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, NAN, slot), 0);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, -1, slot), 0);
  EXPECT_EQ(Physics2D::OverlapPointAll({NAN, 0}).size(), 0u);
  // A refused radius leaves the old value of 1 in place. The two overlap calls, the 2D query and
  // these two setters log once each, which brings the earlier 2 errors to 7.
  ball->SetRadius(-2);
  ball->SetRadius(NAN);
  EXPECT_EQ(ball->radius(), 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 7u);
  // A collider posed at NaN is never found and hides nothing.
  Sphere("lost", {NAN, 0, 0}, 1);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.5f, slot), 1);
  EXPECT_EQ(slot[0], ball);
  EXPECT_EQ(Physics::RaycastAll({{0, 0, -5}, {0, 0, 1}}).size(), 1u);
}

TEST(PhysicsQueries, TheNearestOfEquallyNearHitsIsTheOlderCollider) {
  // Both spheres have the same surface, so distance cannot decide. Creation order does, which
  // keeps the answer stable from one query to the next.
  SphereCollider* first = Sphere("first", {0, 0, 0}, 1);
  SphereCollider* second = Sphere("second", {0, 0, 0}, 1);
  EXPECT_EQ(Physics::Raycast(kAlongZ)->collider, first);
  auto all = Physics::RaycastAll(kAlongZ);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].collider, second);
  // A ray that does not start at unit length is measured in world units.
  auto hit = Physics::Raycast({{0, 0, -5}, {0, 0, 3}}, 4.5f);
  // Counted in multiples of the direction, the surface would be at 4 / 3. The expected 4 shows
  // that both the limit and the reported distance are in world units, whatever the length of the
  // direction.
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4, kEps);
}

TEST(PhysicsRigidbody, MassIsCheckedAndTheStepMovesNothing) {
  GameObject* dog = GameObject::Create("dog");
  auto* body = dog->AddComponent<Rigidbody>();
  dog->AddComponent<SphereCollider>();
  LogCapture log;
  // Zero and negative masses are each refused with a log line, and the body keeps its mass of 1.
  body->SetMass(0);
  body->SetMass(-3);
  EXPECT_EQ(body->mass(), 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  body->SetMass(12.5f);
  EXPECT_EQ(body->mass(), 12.5f);
  body->velocity = {3, 0, 0};
  body->angularVelocity = {0, 1, 0};
  // Five steps make 0.1 seconds, in which a velocity of 3 would have moved the dog by 0.3 if the
  // step applied it.
  for (int i = 0; i < 5; ++i) World::Get().Step(0.02f);
  ExpectNear(dog->transform()->position(), {0, 0, 0});
  ExpectNear(body->velocity, {3, 0, 0});  // the game zeroes it; the engine leaves it
}

// ---- camera ----

struct CameraTest : ::testing::Test {
  // The pixel coordinates in the tests rest on this resolution, with the centre at {640, 360}. The
  // camera stands off the origin and is turned on two axes, so mixed-up axes or a forgotten
  // position cannot cancel out. The tag is what lets Camera::main() find it.
  CameraTest() {
    Screen::SetResolution(1280, 720);
    GameObject* go = GameObject::Create("cam");
    go->SetTag("MainCamera");
    go->transform()->SetPosition({1, 2, 3});
    go->transform()->SetRotation(Quaternion::Euler(30, 45, 0));
    camera = go->AddComponent<Camera>();
  }
  // Set by the constructor. One test destroys the camera's object, after which this pointer must
  // not be used.
  Camera* camera;
};

TEST_F(CameraTest, ScreenCentreRayRunsAlongForward) {
  Ray ray = camera->ScreenPointToRay({640, 360, 0});
  Vector3 forward = camera->transform()->forward();
  ExpectNear(ray.direction, forward);
  // Rays start on the near plane rather than at the camera. At the screen centre that point is
  // straight ahead, at the near distance along forward.
  ExpectNear(ray.origin, camera->transform()->position() + forward * camera->nearClipPlane);
  EXPECT_NEAR(ray.direction.Magnitude(), 1, kEps);
}

TEST_F(CameraTest, TopEdgeRayIsHalfTheFieldOfViewAboveForward) {
  Ray ray = camera->ScreenPointToRay({640, 720, 0});
  float cosAngle = Vector3::Dot(ray.direction, camera->transform()->forward());
  // The field of view is the full vertical angle in degrees, so the top edge is half of it away
  // from forward. The dot product with up then tells the top from the bottom, since the angle is
  // the same for both.
  EXPECT_NEAR(std::acos(cosAngle) * 180 / 3.14159265f, camera->fieldOfView / 2, 1e-2f);
  EXPECT_GT(Vector3::Dot(ray.direction, camera->transform()->up()), 0);
  Ray right = camera->ScreenPointToRay({1280, 360, 0});
  EXPECT_GT(Vector3::Dot(right.direction, camera->transform()->right()), 0);
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
  const Vector3 points[] = {{100, 600, 5}, {640, 360, 1}, {0, 0, 20}, {1280, 720, 0.5f}};
  for (Vector3 sp : points) {
    Vector3 world = camera->ScreenToWorldPoint(sp);
    ExpectNear(camera->WorldToScreenPoint(world), sp, 1e-2f);
    // The point lies on the ray through that pixel.
    Ray ray = camera->ScreenPointToRay(sp);
    Vector3 along = world - ray.origin;
    // The direction has unit length, so the size of this cross product is the point's distance
    // from the ray's line. It says nothing about which side of the origin the point is on.
    ExpectNear(Vector3::Cross(along, ray.direction), {0, 0, 0}, 1e-3f);
  }
}

TEST_F(CameraTest, ScreenRayHitsTheColliderUnderThePixel) {
  // Placed under the pixel by one conversion and found through the other, so the two must agree.
  // The second ray goes through a pixel far from it and must miss.
  SphereCollider* target = Sphere("target", camera->ScreenToWorldPoint({200, 500, 10}), 0.3f);
  auto hit = Physics::Raycast(camera->ScreenPointToRay({200, 500, 0}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, target);
  EXPECT_FALSE(Physics::Raycast(camera->ScreenPointToRay({1000, 100, 0})));
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCamera) {
  EXPECT_EQ(Camera::main(), camera);
  GameObject::Create("other")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), camera);
  // An enabled camera without the tag is still in the scene, yet it does not stand in for the main
  // one; callers must be ready for null.
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  camera->SetEnabled(true);
  EXPECT_EQ(Camera::main(), camera);
  DestroyImmediate(camera->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ComponentsBesideACameraGetOnPostRender) {
  struct Post : Component {
    int count = 0;
    void OnPostRender() override { ++count; }
  };
  auto* beside = camera->gameObject()->AddComponent<Post>();
  // Its object has no camera, so its count must stay 0 while the one beside the camera is called
  // once per step.
  auto* elsewhere = GameObject::Create("x")->AddComponent<Post>();
  World::Get().Step(0.02f);
  World::Get().Step(0.02f);
  EXPECT_EQ(beside->count, 2);
  EXPECT_EQ(elsewhere->count, 0);
}

TEST_F(CameraTest, ComponentsWithNoOnPostRenderOfTheirOwnArePassedOverAfterTheirFirstFrame) {
  struct Plain : Component {};
  struct Post : Component {
    int count = 0;
    void OnPostRender() override { ++count; }
  };
  auto* plain = camera->gameObject()->AddComponent<Plain>();
  // The answer starts as true even for a type with no handler of its own, and turns false after a
  // frame has run. It is therefore a hint to skip later calls, not a statement about the type from
  // the start.
  EXPECT_TRUE(plain->MayPostRender());
  World::Get().Step(0.02f);
  EXPECT_FALSE(plain->MayPostRender());
  EXPECT_FALSE(camera->MayPostRender());
  // Added once its neighbours are already being passed over, so the skipping must be kept per
  // component. Its own answer must stay true, or it would be called just for its first frame.
  auto* post = camera->gameObject()->AddComponent<Post>();  // one that has, added later
  World::Get().Step(0.02f);
  World::Get().Step(0.02f);
  EXPECT_EQ(post->count, 2);
  EXPECT_TRUE(post->MayPostRender());
}

// ---- 2D ----

TEST(Physics2D, OverlapPointOnCirclesAndBoxes) {
  GameObject* a = GameObject::Create("circle");
  a->transform()->SetPosition({2, 0, 0});
  a->transform()->SetLocalScale({2, 2, 1});
  auto* circle = a->AddComponent<CircleCollider2D>();
  circle->SetRadius(0.5f);  // 1 after scaling
  GameObject* b = GameObject::Create("box");
  b->transform()->SetPosition({-2, 0, 0});
  auto* box = b->AddComponent<BoxCollider2D>();
  box->SetSize({2, 1});
  // The box covers x from -3 to -1 and, with the offset, y from 0.5 to 1.5. The cases below step
  // just inside and just outside those edges; the circle, of radius 1 about x = 2, is probed the
  // same way at x = 3.
  box->SetOffset({0, 1});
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
  // Both default shapes cover the origin, and the results come in creation order.
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}), (std::vector<Collider2D*>{ca, cb}));
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}, 1 << 5), (std::vector<Collider2D*>{ca}));
  cb->SetEnabled(false);
  // Mask 1 is layer 0, where the box is. The box is off and the circle is on layer 5, so nothing
  // is left.
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}, 1), (std::vector<Collider2D*>{}));
}

TEST(PhysicsIndex, AColliderLeavesTheIndexOfItsOwnWorldWhicheverIsCurrent) {
  World other;
  SphereCollider* here = Sphere("here", {0, 0, 0}, 1);
  SphereCollider* there = nullptr;
  {
    // The other world is current for as long as this object lives. The end of the block brings the
    // previous one back, which is why each switch has a scope of its own.
    auto current = other.MakeCurrent();
    there = Sphere("there", {0, 0, 0}, 2);
  }
  EXPECT_EQ(Physics::Raycast(kDownAtOrigin)->collider, here);
  {
    auto current = other.MakeCurrent();
    EXPECT_EQ(Physics::Raycast(kDownAtOrigin)->collider, there);
    // Switched off and destroyed while the other world is current.
    here->SetEnabled(false);
  }
  EXPECT_FALSE(Physics::Raycast(kDownAtOrigin));
  here->SetEnabled(true);
  {
    auto current = other.MakeCurrent();
    // The new radius puts the top at y = 3, so the distance is 5 - 3 = 2. The ball in the first
    // world, with radius 1, would give 4.
    there->SetRadius(3);
    EXPECT_NEAR(Physics::Raycast(kDownAtOrigin)->distance, 2, kEps);
    // The object belongs to the first world although the other is current. Its index must take the
    // move, and the other world's must not change.
    here->transform()->SetPosition({10, 0, 0});  // moved in its own world's index
    EXPECT_EQ(Physics::Raycast(kDownAtOrigin)->collider, there);
  }
  EXPECT_FALSE(Physics::Raycast(kDownAtOrigin));
  EXPECT_EQ(Physics::Raycast(DownAt(10))->collider, here);
  {
    auto current = other.MakeCurrent();
    DestroyImmediate(here->gameObject());
    EXPECT_EQ(Physics::Raycast(kDownAtOrigin)->collider, there);
  }
  EXPECT_FALSE(Physics::Raycast(kDownAtOrigin));
}

TEST(Physics2D, TheIndexFollowsMovesSizesLayersAndSwitches) {
  GameObject* go = GameObject::Create("flat");
  auto* c = go->AddComponent<CircleCollider2D>();
  const std::vector<Collider2D*> just{c}, none;
  EXPECT_EQ(Physics2D::OverlapPointAll({0.4f, 0}), just);
  // The z of 5 is there to show that a 2D query looks at x and y only.
  go->transform()->SetPosition({10, 0, 5});
  EXPECT_EQ(Physics2D::OverlapPointAll({0.4f, 0}), none);
  EXPECT_EQ(Physics2D::OverlapPointAll({10.4f, 0}), just);  // depth does not matter
  EXPECT_EQ(Physics2D::OverlapPointAll({11.5f, 0}), none);
  // The point at x = 11.5 is 1.5 from the centre, outside the default circle but inside radius 2.
  // The offset then lifts the centre to {10, 3}, and the point at y = 4.5 is again 1.5 away.
  c->SetRadius(2);
  EXPECT_EQ(Physics2D::OverlapPointAll({11.5f, 0}), just);
  c->SetOffset({0, 3});
  EXPECT_EQ(Physics2D::OverlapPointAll({10, 4.5f}), just);
  go->SetLayer(5);
  EXPECT_EQ(Physics2D::OverlapPointAll({10, 4.5f}, 1 << 0), none);
  EXPECT_EQ(Physics2D::OverlapPointAll({10, 4.5f}, 1 << 5), just);
  go->SetActive(false);
  EXPECT_EQ(Physics2D::OverlapPointAll({10, 4.5f}, 1 << 5), none);
  go->SetActive(true);
  EXPECT_EQ(Physics2D::OverlapPointAll({10, 4.5f}, 1 << 5), just);
  // 2D colliders are not in the 3D queries, nor 3D ones in the 2D query.
  EXPECT_FALSE(Physics::Raycast({{10, 4.5f, -5}, {0, 0, 1}}, 100, LayerMask::kEverything));
  // This 3D ball covers the queried point, so the empty result shows that the two kinds of
  // collider are kept apart even with a mask of all layers.
  Sphere("ball", {0, 0, 0}, 1);
  EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}, LayerMask::kEverything), none);
}

}  // namespace
}  // namespace engine
