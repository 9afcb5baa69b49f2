/*
 * Checks the pool through its public calls, first with plain objects and then with scene objects:
 * the order of handing out, growth, switching on and off, the clean-up of idle objects and the
 * choice by weight. The scene tests create their templates in the shared engine world, and those
 * that destroy objects step that world before they ask whether the objects are gone.
 */
#include "framework/core/pool_objects.h"

#include <gtest/gtest.h>

#include "engine/objects/world.h"

namespace Zelvo {
namespace {

struct Bullet {
  int shots = 0;
};

TEST(PoolObjects, PlainObjectsFirstInFirstOut) {
  PoolObjects<Bullet> pool(2, false);
  pool.Init();
  ASSERT_EQ(pool.Items().size(), 2u);
  auto a = pool.GetObject(true);
  auto b = pool.GetObject(true);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(pool.GetObject(true), nullptr);
  a->shots = 3;
  // The pool gets a copy of the shared pointer, so the count of 3 read back shows that the same
  // object returns.
  pool.ReleaseObject(a);
  EXPECT_EQ(pool.GetObject(false)->shots, 3);
}

TEST(PoolObjects, EmptyPoolThatMayGrowAddsTen) {
  // The constructor raises the minimum of -4 to 0, so Init adds nothing and the first request
  // finds the pool empty.
  PoolObjects<Bullet> pool(-4, true);
  pool.Init();
  EXPECT_TRUE(pool.Items().empty());
  EXPECT_NE(pool.GetObject(false), nullptr);
  // The request added 10 objects and handed one out, which leaves 9.
  EXPECT_EQ(pool.Items().size(), 9u);
}

TEST(PoolObjects, SceneObjectsAreSwitchedOnlyWhenAsked) {
  engine::GameObject* prefab = engine::GameObject::Create("Stick");
  PoolObjects<engine::GameObject> pool(2, prefab, false);
  pool.Init();
  engine::GameObject* a = pool.GetObject(false);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->activeSelf());
  engine::GameObject* b = pool.GetObject(true);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(pool.GetObject(true), nullptr);
  // Released: back to the root, switched off.
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  b->transform()->SetParent(parent->transform());
  pool.ReleaseObject(b);
  EXPECT_EQ(b->transform()->parent(), nullptr);
  EXPECT_FALSE(b->activeSelf());
  engine::Ref<engine::GameObject> held = b;
  pool.DeInit();
  // Only b was released, so there is one slot; DeInit empties it but does not remove it.
  ASSERT_EQ(pool.Items().size(), 1u);
  EXPECT_EQ(pool.Items()[0], nullptr);
  engine::World::Get().Step();
  EXPECT_EQ(held, nullptr);
}

TEST(PoolObjects, IdleSceneObjectsDestroyedMeanwhileAreSkipped) {
  engine::GameObject* prefab = engine::GameObject::Create("Stick");
  PoolObjects<engine::GameObject> pool(3, prefab, false);
  pool.Init();
  // The first two go with a scene load, say; the pool still lists them.
  engine::Destroy(pool.Items()[0].Get());
  engine::Destroy(pool.Items()[1].Get());
  // GetObject drops the two dead slots at the front and then takes this one, which leaves the list
  // empty.
  engine::GameObject* third = pool.Items()[2].Get();
  engine::World::Get().Step();
  EXPECT_EQ(pool.GetObject(true), third);
  EXPECT_TRUE(third->activeSelf());
  EXPECT_EQ(pool.GetObject(true), nullptr);
  EXPECT_TRUE(pool.Items().empty());
}

TEST(PoolObjects, TemplatesAreChosenByWeight) {
  RandomHelper::Seed(17);
  engine::GameObject* red = engine::GameObject::Create("Red");
  engine::GameObject* blue = engine::GameObject::Create("Blue");
  PoolObjects<engine::GameObject> even(2000, {red, blue}, false);
  EXPECT_EQ(even.Weights(), (std::vector<float>{0.5f, 0.5f}));
  even.Init();
  int reds = 0;
  for (const auto& go : even.Items()) reds += go->Name() == "Red";
  // The standard deviation of this share is about 0.011 for 2000 draws, so 0.05 leaves wide room.
  EXPECT_NEAR(reds / 2000.0, 0.5, 0.05);
  PoolObjects<engine::GameObject> weighted(0, {red, blue}, {1, 3}, false);
  EXPECT_EQ(weighted.Weights(), (std::vector<float>{0.25f, 0.75f}));
  // A sum of 0 cannot be scaled, so the constructor logs and falls back to weights of 1, each 1 /
  // 2 = 0.5.
  PoolObjects<engine::GameObject> broken(0, {red, blue}, {0, 0}, false);
  EXPECT_EQ(broken.Weights(), (std::vector<float>{0.5f, 0.5f}));
}

}  // namespace
}  // namespace Zelvo
