/*
 * Checks the lending rule from both ends: a fixed pool that runs dry once its copies are switched
 * on, and an empty pool that grows on the first request.
 */
#include "framework/core/game_object_pool.h"

#include <gtest/gtest.h>

#include "engine/objects/world.h"

namespace Utilities {
namespace {

TEST(GameObjectPool, HandsOutInactiveCopies) {
  engine::GameObject* prefab = engine::GameObject::Create("Bone");
  GameObjectPool pool(prefab, 2, false);
  EXPECT_EQ(pool.Size(), 2u);
  engine::GameObject* a = pool.GetObject();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(pool.GetObject(), a);  // still off: the same copy again
  a->SetActive(true);
  // With a switched on, the scan passes it and reaches the second copy.
  engine::GameObject* b = pool.GetObject({1, 2, 3}, engine::Quaternion::Identity());
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_EQ(b->transform()->position(), engine::Vector3(1, 2, 3));
  b->SetActive(true);
  EXPECT_EQ(pool.GetObject(), nullptr);  // cannot grow
}

TEST(GameObjectPool, GrowsWithTheTemplatesActiveFlag) {
  engine::GameObject* prefab = engine::GameObject::Create("Bone");
  // A minimum of 0 makes no copies up front, so the first request has to take the growing path.
  GameObjectPool pool(prefab, 0, true);
  engine::GameObject* a = pool.GetObject();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(pool.Size(), 1u);
  // A copy under a switched-off parent counts as inactive.
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  // a keeps its own flag on; the parent's being off is enough for a to be lent again instead of
  // the pool growing.
  a->transform()->SetParent(parent->transform());
  parent->SetActive(false);
  EXPECT_EQ(pool.GetObject(), a);
}

}  // namespace
}  // namespace Utilities
