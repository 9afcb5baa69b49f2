/*
 * Checks how transforms compose, re-parent, order and find their children, and that cached world
 * poses match freshly computed ones after changes above them. The cache tests share one pattern:
 * read poses so that they are cached, change a node, then compare with ExpectFresh, which
 * recomputes from the local poses and demands equal bits. One test does this from inside a
 * component's Update, to destroy a branch in the middle of a frame.
 */
#include "engine/objects/game_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

// For poses that went through a rotation or an inverse, where rounding can keep them from being
// exact.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

Transform* Make(const char* name, Transform* parent = nullptr) {
  Transform* t = GameObject::Create(name)->transform();
  // Passing false keeps the new object's local pose, so the child starts out exactly on its
  // parent.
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
  // The child's (1, 0, 0) is doubled by the root's scale to (2, 0, 0), then turned and shifted by
  // 10 on x.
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
  // The negative scale must survive the division by the parent's scale: -1 / 1 stays -1.
  b->SetLocalScale({1, -1, 1});
  b->SetParent(a);
  ExpectNear(b->position(), {1, 2, 3});
  ExpectNear(b->lossyScale(), {1, -1, 1});
  b->SetParent(nullptr);
  ExpectNear(b->position(), {1, 2, 3});
  // The move to the root made the local pose equal to the world one, (1, 2, 3); this time that
  // local pose is carried over as it is.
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
  // The object's own switch stays on and only the inherited state goes off, which is why leaving
  // the parent makes it active again.
  t->SetParent(off);
  EXPECT_FALSE(t->gameObject()->activeInHierarchy());
  t->SetParent(nullptr);
  EXPECT_TRUE(t->gameObject()->activeInHierarchy());
}

// The world pose worked out afresh from the local poses, the same
// arithmetic in the same order: a cached pose must match it bit for bit.
Vector3 FreshPosition(const Transform* t) {
  // TransformPoint works from local poses and reads no cached one, so it can serve as the
  // reference.
  return t->parent() ? t->parent()->TransformPoint(t->localPosition()) : t->localPosition();
}
// Climbs by itself instead of calling the parent's rotation(), which could return a cached value.
Quaternion FreshRotation(const Transform* t) {
  return t->parent() ? FreshRotation(t->parent()) * t->localRotation() : t->localRotation();
}
void ExpectFresh(const Transform* t) {
  SCOPED_TRACE(t->gameObject()->Name());
  // Comparing also reads, and so fills the caches: a parented node checked here is cached when the
  // next change comes.
  const Vector3 p = FreshPosition(t), cached = t->position();
  EXPECT_EQ(cached.x, p.x);
  EXPECT_EQ(cached.y, p.y);
  EXPECT_EQ(cached.z, p.z);
  const Quaternion q = FreshRotation(t), r = t->rotation();
  EXPECT_EQ(r.x, q.x);
  EXPECT_EQ(r.y, q.y);
  EXPECT_EQ(r.z, q.z);
  EXPECT_EQ(r.w, q.w);
}

// A chain root > a > b > c and a side branch a > s: each step changes one
// node, then one node is read, so some of the chain is cached and some is
// not when the next change comes; every pose must then be as if afresh.
TEST(Transforms, CachedWorldPosesFollowEveryChangeAbove) {
  Transform* root = Make("root");
  Transform* a = Make("a", root);
  Transform* b = Make("b", a);
  Transform* c = Make("c", b);
  Transform* s = Make("s", a);
  a->SetLocalPosition({1, 2, 3});
  b->SetLocalPosition({0, 0, 2});
  b->SetLocalRotation(Quaternion::AngleAxis(30, Vector3::Right()));
  c->SetLocalPosition({0.5f, 0, 0});
  s->SetLocalPosition({-1, 0, 0});
  struct Step {
    const char* what;
    std::function<void()> change;
    Transform* read;
  };
  // The world-space steps may round when they find the local pose; that does not matter, since the
  // reference starts from the local pose they stored.
  const Step steps[] = {
      {"move the root, read the leaf", [&] { root->SetPosition({10, 0, -4}); }, c},
      {"turn a, read the side branch", [&] { a->SetLocalRotation(Quaternion::AngleAxis(77, Vector3::Up())); }, s},
      {"scale a, read the middle", [&] { a->SetLocalScale({2, 0.5f, 3}); }, b},
      {"turn the root, read nothing", [&] { root->SetRotation(Quaternion::AngleAxis(-40, Vector3::Forward())); }, nullptr},
      {"move b in world space, read the leaf", [&] { b->SetPosition({3, 3, 3}); }, c},
      {"turn b in world space, read b", [&] { b->SetRotation(Quaternion::AngleAxis(15, Vector3::Up())); }, b},
      {"move the leaf, read a", [&] { c->SetLocalPosition({0, 1, 0}); }, a},
      {"move the root again, read the leaf", [&] { root->SetLocalPosition({-2, 5, 1}); }, c},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Reading c caches the rotations of a, b and c but the position of c alone, so the checks that
    // follow meet a mix of cached and stale nodes.
    if (step.read) (void)step.read->position(), (void)step.read->rotation();
    for (const Transform* t : {root, a, b, c, s}) ExpectFresh(t);
  }
}

TEST(Transforms, AReparentedBranchFollowsItsNewParentOnly) {
  Transform* oldParent = Make("old");
  Transform* newParent = Make("new");
  oldParent->SetPosition({5, 0, 0});
  newParent->SetPosition({0, 0, 7});
  newParent->SetRotation(Quaternion::AngleAxis(90, Vector3::Up()));
  Transform* branch = Make("branch", oldParent);
  Transform* leaf = Make("leaf", branch);
  branch->SetLocalPosition({1, 0, 0});
  leaf->SetLocalPosition({0, 0, 1});
  ExpectFresh(leaf);  // cached under the old parent
  for (bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "world pose kept" : "local pose kept");
    // In the first pass this is already so and the call returns at once; in the second it brings
    // the branch back from the new parent.
    branch->SetParent(oldParent, false);
    (void)leaf->position();
    branch->SetParent(newParent, stays);
    ExpectFresh(branch);
    ExpectFresh(leaf);
    const Vector3 before = leaf->position();
    oldParent->SetPosition({-9, 9, -9});
    EXPECT_EQ(leaf->position().x, before.x);
    newParent->SetLocalPosition(newParent->localPosition() + Vector3{0, 1, 0});
    ExpectFresh(leaf);
    // The new parent is turned about the up axis only, so raising it by 1 raises the leaf by 1.
    EXPECT_NE(leaf->position().y, before.y);
  }
  branch->SetParent(nullptr);
  ExpectFresh(leaf);
  newParent->SetPosition({100, 0, 0});
  ExpectFresh(leaf);
}

// Destroyed in a frame, a child leaves its parent at once: its pose is its
// own from then on, while the branches left behind still follow the parent.
TEST(Transforms, ABranchDestroyedMidFrameNoLongerFollowsItsParent) {
  class Mover : public Component {
   public:
    Transform* parent = nullptr;
    Transform* doomed = nullptr;
    Transform* doomedLeaf = nullptr;
    Transform* kept = nullptr;
    bool checked = false;

   protected:
    void Update() override {
      // Once is enough, and a later update would use transforms that have been destroyed.
      if (checked) return;
      parent->SetPosition({1, 1, 1});
      // Caches poses in both branches under the parent, so that the destroy has something to make
      // stale.
      ExpectFresh(doomedLeaf);
      ExpectFresh(kept);
      DestroyImmediate(doomed->gameObject());
      ExpectFresh(doomed);
      ExpectFresh(doomedLeaf);
      parent->SetPosition({4, 0, 0});
      parent->SetRotation(Quaternion::AngleAxis(60, Vector3::Up()));
      ExpectFresh(doomed);
      ExpectFresh(doomedLeaf);
      ExpectFresh(kept);
      // ExpectFresh would hold under the parent as well, so this is what shows the link is cut:
      // still attached, a local x of 0 would read as 4, the parent's x.
      EXPECT_EQ(doomed->position().x, doomed->localPosition().x);
      checked = true;
    }
  };
  Transform* parent = Make("parent");
  Transform* doomed = Make("doomed", parent);
  Transform* doomedLeaf = Make("doomed leaf", doomed);
  Transform* kept = Make("kept", parent);
  doomed->SetLocalPosition({0, 2, 0});
  doomedLeaf->SetLocalPosition({0, 0, 3});
  kept->SetLocalPosition({2, 0, 0});
  Mover* mover = GameObject::Create("mover")->AddComponent<Mover>();
  mover->parent = parent;
  mover->doomed = doomed;
  mover->doomedLeaf = doomedLeaf;
  mover->kept = kept;
  World::Get().Step(0.01f);
  // The checks inside Update count for nothing unless it ran to its end.
  EXPECT_TRUE(mover->checked);
  EXPECT_EQ(parent->childCount(), 1);
  ExpectFresh(kept);
}

TEST(GameObjects, TagsAndLayers) {
  GameObject* go = GameObject::Create();
  EXPECT_EQ(go->Name(), "New Game Object");
  EXPECT_EQ(go->tag(), "Untagged");
  go->SetTag("Player");
  EXPECT_TRUE(go->CompareTag("Player"));
  // Tags compare by exact text, so case matters.
  EXPECT_FALSE(go->CompareTag("player"));
  go->SetLayer(8);
  EXPECT_EQ(go->layer(), 8);
}

}  // namespace
}  // namespace engine
