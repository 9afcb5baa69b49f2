/*
 * Exercises the pool in a live world: taking, returning, skipping unusable entries and rebuilding.
 * Each test builds a PoolScene, whose constructor steps the world once so that Start has filled
 * the pool. Order matters in the checks, because the pool searches its idle list from the front.
 */
#include "framework/core/object_dinamic_pool.h"

#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "framework/core/notifications.h"

namespace Zelvo {
namespace {

// An empty component for the templated take to look up on a copy.
class Marker : public engine::Cloneable<Marker> {};

struct PoolScene {
  engine::GameObject* prefab = engine::GameObject::Create("Player");
  engine::GameObject* holder = engine::GameObject::Create("Pool");
  ObjectDinamicPool* pool = nullptr;

  explicit PoolScene(int initial) {
    prefab->AddComponent<Marker>();
    prefab->SetActive(false);
    pool = holder->AddComponent<ObjectDinamicPool>();
    // Both settings must be in place before the step below, since Start reads them.
    pool->objectToPool = prefab;
    pool->initialNumberOfObjectsToPool = initial;
    engine::World::Get().Step();  // Start makes the copies
  }
  int Children() const { return holder->transform()->childCount(); }
};

TEST(ObjectDinamicPool, StartsWithIdleCopiesAsChildrenAtTheParkingPosition) {
  PoolScene s(2);
  ASSERT_EQ(s.Children(), 2);
  auto idle = s.pool->IdleObjects();
  ASSERT_EQ(idle.size(), 2u);
  for (auto* go : idle) {
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(go->transform()->parent(), s.holder->transform());
    EXPECT_EQ(go->transform()->position(), engine::Vector3(100, 0, 0));
  }
}

TEST(ObjectDinamicPool, TakesInCreationOrderThenMakesNewCopies) {
  PoolScene s(2);
  // Noted before the takes, which remove the entries from the list.
  auto idle = s.pool->IdleObjects();
  engine::GameObject* first = s.pool->InstantiateObjectFromPool({1, 2, 3});
  engine::GameObject* second = s.pool->InstantiateObjectFromPool({4, 5, 6});
  engine::GameObject* third = s.pool->InstantiateObjectFromPool({7, 8, 9});
  EXPECT_EQ(first, idle[0]);
  EXPECT_EQ(second, idle[1]);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(s.pool->ObjectToInstantiate(), third);
  // Two initial copies and the one made on demand; taken copies keep the pool as parent.
  EXPECT_EQ(s.Children(), 3);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(first->transform()->position(), engine::Vector3(1, 2, 3));
  EXPECT_TRUE(s.pool->IdleObjects().empty());
  // Given back (switched off first), they queue in the order of return.
  for (auto* go : {third, first, second}) {
    go->SetActive(false);
    s.pool->ReturnObjectToPool(go);
  }
  EXPECT_EQ(s.pool->IdleObjects(), (std::vector<engine::GameObject*>{third, first, second}));
  // Takes `third`, the first in the queue; its Marker was copied from the prefab.
  EXPECT_NE(s.pool->InstantiateObjectFromPool<Marker>({0, 0, 0}), nullptr);
}

TEST(ObjectDinamicPool, ReturnedObjectStillOnIsNotTaken) {
  PoolScene s(1);
  engine::GameObject* a = s.pool->InstantiateObjectFromPool({0, 0, 0});
  s.pool->ReturnObjectToPool(a);  // not switched off
  engine::GameObject* b = s.pool->InstantiateObjectFromPool({0, 0, 0});
  EXPECT_NE(a, b);
  // `a` is still on, so the take passed it over and made `b`; it keeps its entry until removed.
  EXPECT_EQ(s.pool->IdleObjects(), std::vector<engine::GameObject*>{a});
  s.pool->RemoveObjectFromPool(a);
  EXPECT_TRUE(s.pool->IdleObjects().empty());
}

TEST(ObjectDinamicPool, DestroyedEntriesAreSkipped) {
  PoolScene s(2);
  auto idle = s.pool->IdleObjects();
  // Leaves an entry in the list whose reference now yields null.
  engine::DestroyImmediate(idle[0]);
  EXPECT_EQ(s.pool->InstantiateObjectFromPool({0, 0, 0}), idle[1]);
}

TEST(ObjectDinamicPool, ResetEventRebuildsOneFrameLater) {
  PoolScene s(2);
  engine::GameObject* out = s.pool->InstantiateObjectFromPool({0, 0, 0});
  // A Ref turns null when its object is destroyed, so it can be compared after the rebuild, unlike
  // the raw pointer.
  engine::Ref<engine::GameObject> outRef = out;
  Notifications<>::Invoke("ResetObjectsPool");
  EXPECT_TRUE(s.pool->IdleObjects().empty());
  // A take before the next frame makes a new copy, which the rebuild destroys.
  engine::Ref<engine::GameObject> early = s.pool->InstantiateObjectFromPool({0, 0, 0});
  // The copy taken, the one dropped from the idle list, and the early one.
  EXPECT_EQ(s.Children(), 3);
  engine::World::Get().Step();
  EXPECT_EQ(s.pool->childrenNumber, 3);
  EXPECT_EQ(outRef, nullptr);
  EXPECT_EQ(early, nullptr);
  EXPECT_EQ(s.Children(), 2);
  EXPECT_EQ(s.pool->IdleObjects().size(), 2u);
}

TEST(ObjectDinamicPool, DisabledPoolDoesNotHearTheEvent) {
  PoolScene s(1);
  s.pool->SetEnabled(false);
  Notifications<>::Invoke("ResetObjectsPool");
  // A heard event would have emptied the list at once, so no step is needed.
  EXPECT_EQ(s.pool->IdleObjects().size(), 1u);
}

}  // namespace
}  // namespace Zelvo
