#include "engine/objects/game_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

Transform* Make(const char* name, Transform* parent = nullptr) {
  Transform* t = GameObject::Create(name)->transform();
  if (parent) t->SetParent(parent, false);
  return t;
}

TEST(Transforms, WorldPoseComposesThroughParents) {
  Transform* root = Make("root");
  root->SetPosition({10, 0, 0});
  root->SetRotation(Quaternion::AngleAxis(90, Vector3::Up()));
  root->SetLocalScale({2, 2, 2});
  Transform* child = Make("child", root);
  child->SetLocalPosition({1, 0, 0});
  Vector3 expected = root->rotation() * Vector3{2, 0, 0} + Vector3{10, 0, 0};
  ExpectNear(child->position(), expected);
  ExpectNear(child->lossyScale(), {2, 2, 2});
  ExpectNear(root->InverseTransformPoint(child->position()), {1, 0, 0});
  child->SetPosition({0, 5, 0});
  ExpectNear(child->position(), {0, 5, 0});
  ExpectNear(child->forward(), root->forward());
}

TEST(Transforms, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
  Transform* a = Make("a");
  a->SetPosition({5, 0, 0});
  a->SetRotation(Quaternion::AngleAxis(45, Vector3::Up()));
  Transform* b = Make("b");
  b->SetPosition({1, 2, 3});
  b->SetLocalScale({1, -1, 1});
  b->SetParent(a);
  ExpectNear(b->position(), {1, 2, 3});
  ExpectNear(b->lossyScale(), {1, -1, 1});
  b->SetParent(nullptr);
  ExpectNear(b->position(), {1, 2, 3});
  b->SetParent(a, false);
  ExpectNear(b->localPosition(), {1, 2, 3});
}

TEST(Transforms, ChildrenKeepTheirOrderAndAreFoundByPath) {
  Transform* root = Make("root");
  Transform* x = Make("x", root);
  Transform* y = Make("y", root);
  Transform* z = Make("z", y);
  EXPECT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->GetChild(0), x);
  EXPECT_EQ(root->GetChild(2), nullptr);
  EXPECT_EQ(root->GetChild(-1), nullptr);
  EXPECT_EQ(root->Find("y/z"), z);
  EXPECT_EQ(root->Find("y/q"), nullptr);
  EXPECT_EQ(z->root(), root);
  y->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), y);
  EXPECT_EQ(x->GetSiblingIndex(), 1);
  y->SetAsLastSibling();
  EXPECT_EQ(y->GetSiblingIndex(), 1);
  Destroy(x->gameObject());
  EXPECT_EQ(root->Find("x"), nullptr);  // already gone for lookups
}

TEST(Transforms, AnObjectCannotBecomeItsOwnDescendant) {
  Transform* a = Make("a");
  Transform* b = Make("b", a);
  LogCapture log;
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(Transforms, ReparentingUnderAnInactiveParentDeactivates) {
  Transform* off = Make("off");
  off->gameObject()->SetActive(false);
  Transform* t = Make("t");
  t->SetParent(off);
  EXPECT_FALSE(t->gameObject()->activeInHierarchy());
  t->SetParent(nullptr);
  EXPECT_TRUE(t->gameObject()->activeInHierarchy());
}

TEST(GameObjects, TagsAndLayers) {
  GameObject* go = GameObject::Create();
  EXPECT_EQ(go->Name(), "New Game Object");
  EXPECT_EQ(go->tag(), "Untagged");
  go->SetTag("Player");
  EXPECT_TRUE(go->CompareTag("Player"));
  EXPECT_FALSE(go->CompareTag("player"));
  go->SetLayer(8);
  EXPECT_EQ(go->layer(), 8);
}

}  // namespace
}  // namespace engine
