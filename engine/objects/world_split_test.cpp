// The world as an object: fresh worlds for tests, systems at fixed points
// of the frame, and teardown that never lets a destroyed object be reached.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

// Shared by Mover, Marker and Announcer, and outlives every world, so a test that checks it clears
// it first. TwoRunsOfOneSceneAreBitIdentical, for one, leaves four "destroyed a" entries: two
// worlds with two movers each, the copy bearing its original's name.
std::vector<std::string> g_seen;

// Moves on the physics step, turns on the frame and flips its speed from a routine, so a trace of
// it depends on all three kinds of timing. At speed 1.5, one step of 0.02 s moves it 0.03 along x.
class Mover : public Cloneable<Mover> {
 public:
  float speed = 1.5f;

 protected:
  void Start() override { StartRoutine(Pulse()); }
  void FixedUpdate() override { transform()->SetLocalPosition(transform()->localPosition() + Vector3{speed * Time::DeltaTime(), 0, 0}); }
  void Update() override { transform()->SetLocalRotation(transform()->localRotation() * Quaternion::Euler(0, 10 * Time::DeltaTime(), 0)); }
  void OnDestroy() override { g_seen.push_back("destroyed " + gameObject()->Name()); }

 private:
  Routine Pulse() {
    // The loop has no exit, so the routine still counts in RoutineCount() until its world ends it.
    for (;;) {
      co_await WaitForSeconds{0.25f};
      speed = -speed;
    }
  }
};

// The caller must have made its world current, since Create and World::Get() both go by that. Each
// frame adds four floats, the x and rotation y of a and then of b, so 120 frames give 480.
std::vector<float> RunScene(int frames) {
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Mover>();
  GameObject* b = GameObject::Instantiate(*a, Vector3{0, 1, 0}, Quaternion::Identity());
  b->GetComponent<Mover>()->speed = 0.7f;
  std::vector<float> trace;
  for (int i = 0; i < frames; ++i) {
    // Uneven frames leave a changing remainder in the physics accumulator. The first three give
    // one step each and leave about 0.0133, 0.01 and 0.0067 s.
    World::Get().Step(i % 3 == 0 ? 1 / 30.0f : 1 / 60.0f);
    for (GameObject* go : {a, b}) {
      trace.push_back(go->transform()->position().x);
      trace.push_back(go->transform()->rotation().y);
    }
  }
  return trace;
}

TEST(FreshWorld, IsCurrentWhileItsGuardLivesAndStartsFromZero) {
  World& process = World::Get();
  GameObject* outside = GameObject::Create("outside");
  process.Step(0.5f);
  {
    World world;
    // Declared after the world, so it is destroyed first: the process world is current again
    // before this world's destructor starts.
    auto current = world.MakeCurrent();
    EXPECT_EQ(&World::Get(), &world);
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_EQ(Time::GameTime(), 0);
    GameObject* inside = GameObject::Create("inside");
    EXPECT_EQ(inside->world(), &world);
    EXPECT_EQ(GameObject::Find("outside"), nullptr);
    inside->AddComponent<Mover>();
    world.Step(0.1f);
    EXPECT_EQ(world.RoutineCount(), 1u);
    // The process world's objects belong to it, whichever world is current.
    EXPECT_EQ(outside->world(), &process);
    // Cleared as the last act of the scope, so what is logged next can only come from the world's
    // teardown.
    g_seen.clear();
  }
  // Its objects went with it, hooks and all.
  EXPECT_EQ(g_seen, std::vector<std::string>{"destroyed inside"});
  EXPECT_EQ(&World::Get(), &process);
  EXPECT_EQ(GameObject::Find("outside"), outside);
  // Time reads the current world again: the 0.5 s stepped at the top, without the 0.1 s stepped in
  // the inner world.
  EXPECT_NEAR(Time::GameTime(), 0.5, 1e-6);
}

TEST(FreshWorld, TwoRunsOfOneSceneAreBitIdentical) {
  std::vector<float> first, second;
  {
    World world;
    auto current = world.MakeCurrent();
    first = RunScene(120);
  }
  {
    World world;
    auto current = world.MakeCurrent();
    second = RunScene(120);
  }
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first, second);
  // Two equal traces would prove nothing if no object moved, so the trace must also hold differing
  // values.
  EXPECT_NE(first.front(), first.back());
}

TEST(FreshWorld, HasAPhysicsIndexOfItsOwn) {
  const Ray ray{{0, 0, -5}, {0, 0, 1}};
  GameObject::Create("outside")->AddComponent<SphereCollider>();
  {
    World world;
    auto current = world.MakeCurrent();
    // The outside sphere sits at the origin, on this ray, so a hit here would mean that the two
    // worlds share an index.
    EXPECT_FALSE(Physics::Raycast(ray));
    GameObject* inside = GameObject::Create("inside");
    inside->transform()->SetPosition({0, 0, 2});
    inside->AddComponent<SphereCollider>();
    auto hit = Physics::Raycast(ray);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), inside);
  }
  auto hit = Physics::Raycast(ray);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject()->Name(), "outside");
}

// ---- systems ----

TEST(WorldSystems, PhysicsStepAndPostRenderSystemsRunAtTheirPlaceInTheFrame) {
  struct Marker : Component {
    void FixedUpdate() override { g_seen.push_back("fixed"); }
    void Update() override { g_seen.push_back("update"); }
    void LateUpdate() override { g_seen.push_back("late"); }
    void OnPostRender() override { g_seen.push_back("post-render"); }
  };
  World world;
  auto current = world.MakeCurrent();
  GameObject* eye = GameObject::Create("eye");
  eye->AddComponent<Marker>();
  auto* camera = eye->AddComponent<Camera>();
  Connection physics = world.PhysicsStepped().Connect([] { g_seen.push_back("physics step"); });
  Connection painter = world.PostRender().Connect([] { g_seen.push_back("painter"); });
  g_seen.clear();
  world.Step(0.02f);
  // A frame of 0.02 s holds exactly one physics step, so each entry appears once.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"fixed", "physics step", "update", "late", "post-render", "painter"}));
  camera->SetEnabled(false);
  g_seen.clear();
  world.Step(0.01f);
  // 0.01 s is too short for a physics step, so both "fixed" and "physics step" are missing. The
  // disabled camera gives no post-render hook, while the connected painter runs without it.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"update", "late", "painter"}));
  EXPECT_TRUE(Camera::allCameras().empty());
}

// ---- teardown ----

class Announcer : public Component {
 public:
  Signal<>* onGone = nullptr;
  void Hear() { g_seen.push_back("heard by " + gameObject()->Name()); }

 protected:
  void OnDestroy() override {
    g_seen.push_back("OnDestroy " + gameObject()->Name());
    if (onGone) onGone->Raise();
  }
};

// Both announcers listen to the signal that each raises from its OnDestroy. The root goes first
// and both still hear it; when the child follows, the root is already torn down and must be
// skipped, though nothing here removed its delegate.
TEST(WorldTeardown, AnOnDestroyNeverReachesAnObjectOfTheTreeDestroyedBeforeIt) {
  Signal<> gone;
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(root->transform());
  for (GameObject* go : {root, child}) {
    auto* a = go->AddComponent<Announcer>();
    a->onGone = &gone;
    gone.Add(Delegate<>::Bind<&Announcer::Hear>(a));  // by identity: no connection cuts it
  }
  g_seen.clear();
  DestroyImmediate(root);  // with ASan, a call into a freed listener would fail here
  EXPECT_EQ(g_seen, (std::vector<std::string>{"OnDestroy root", "heard by root", "heard by child", "OnDestroy child",
                                              "heard by child"}));
}

// The hook meddles from OnDisable, while its tree is already being torn down. Both SetParent calls
// must fail with one logged error each, and the outsider must stay a root and survive.
TEST(WorldTeardown, ATreeBeingDestroyedKeepsItsShapeAndWakesNothingNew) {
  struct Meddler : Component {
    GameObject* outsider = nullptr;
    void OnDisable() override {
      outsider->transform()->SetParent(transform());  // refused: this tree is going
      transform()->SetParent(nullptr);                 // refused too
      gameObject()->AddComponent<Announcer>();         // never woken
    }
  };
  GameObject* parent = GameObject::Create("parent");
  GameObject* go = GameObject::Create("meddler");
  go->transform()->SetParent(parent->transform());
  GameObject* outsider = GameObject::Create("outsider");
  go->AddComponent<Meddler>()->outsider = outsider;
  LogCapture log;
  g_seen.clear();
  DestroyImmediate(parent);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  // The Announcer added during teardown was never woken, so it gets no OnDestroy either and logs
  // nothing.
  EXPECT_TRUE(g_seen.empty());
  ASSERT_TRUE(Object::IsAlive(outsider));
  EXPECT_EQ(outsider->transform()->parent(), nullptr);
  World::Get().Step(0.01f);
  EXPECT_EQ(World::Get().AllObjects(), std::vector<GameObject*>{outsider});
}

// The count is static so that it can be read after the components are gone; it is never reset, so
// the test below relies on being its only user.
struct Count : Component {
  static inline int destroyed = 0;
  void OnDestroy() override { ++destroyed; }
};

TEST(WorldTeardown, SceneUnloadTearsEveryRootDownOnceAndFreesItsObjects) {
  World world;
  auto current = world.MakeCurrent();
  // A scene without a builder creates nothing, so the object count after the load must be zero.
  world.AddSceneToBuild("Next", nullptr);
  for (int i = 0; i < 50; ++i) {
    GameObject* root = GameObject::Create("root");
    root->AddComponent<Count>();
    for (int j = 0; j < 3; ++j) {
      GameObject* leaf = GameObject::Create("leaf");
      leaf->transform()->SetParent(root->transform());
      leaf->AddComponent<Count>();
    }
  }
  EXPECT_EQ(world.Objects().ObjectCount(), 200u);
  world.LoadScene("Next");
  world.Step(0.01f);
  // 50 roots with 3 leaves each make 200 objects with one Count apiece. A leaf torn down both with
  // its root and by itself would push the total higher.
  EXPECT_EQ(Count::destroyed, 200);
  EXPECT_EQ(world.Objects().ObjectCount(), 0u);
}

}  // namespace
}  // namespace engine
