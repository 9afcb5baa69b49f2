// Capsule and plane colliders in the index (their shapes' tests are in
// physics_shapes_test.cpp).

#include <gtest/gtest.h>

#include "engine/math/vector.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"

namespace engine {
namespace {

TEST(CapsuleAndPlaneColliders, RaysFindThemThroughTheIndex) {
  GameObject* dog = GameObject::Create("shower surface");
  dog->transform()->SetPosition({0, 1, 0});
  auto* cylinder = dog->AddComponent<CapsuleCollider>();
  cylinder->SetRadius(1);
  cylinder->SetHeight(4);
  GameObject* floor = GameObject::Create("floor");
  auto* plane = floor->AddComponent<PlaneCollider>();
  plane->SetSize({4, 4});
  floor->transform()->SetLocalScale({2, 1, 2});  // 8 x 8

  auto hit = Physics::Raycast({{-5, 1, 0}, {1, 0, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, cylinder);
  EXPECT_NEAR(hit->point.x, -1, 1e-4f);
  auto ground = Physics::Raycast({{3.5f, 5, 3.5f}, {0, -1, 0}});
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->collider, plane);
  EXPECT_NEAR(ground->point.y, 0, 1e-5f);
  EXPECT_FALSE(Physics::Raycast({{4.5f, 5, 0}, {0, -1, 0}}));  // past the plane's edge

  // Height shorter than two radii is a sphere; a bad direction is refused.
  cylinder->SetHeight(1);
  EXPECT_EQ(cylinder->Shape().half.x, 0);
  cylinder->SetDirection(3);
  EXPECT_EQ(cylinder->direction(), 1);
}

}  // namespace
}  // namespace engine
