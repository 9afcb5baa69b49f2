/*
 * Checks which hooks the world calls, in what order and how often, by stepping it through frames
 * of chosen length. Recorder writes its hooks to the shared g_events, and a test steps the world,
 * calls Take() and compares the list; Counter keeps counts instead and can be copied, which the
 * Instantiate tests need. Take() empties the log, so a check sees only what happened since the
 * last one. Frame lengths matter: a physics step is due once 0.02 s have gathered, so of two 0.01
 * s frames only the second has a FixedUpdate. The tests rely on starting in a new world, with its
 * frame count, build list and accumulator at zero.
 */
#include "engine/objects/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"

namespace engine {
namespace {

std::vector<std::string> g_events;

// Writes "<label>.<Hook>" for every hook the world calls.
class Recorder : public Component {
 public:
  // The label tells several recorders in one test apart; with the default, entries read "R.Awake"
  // and so on.
  explicit Recorder(std::string label = "R") : label_(std::move(label)) {}
  // The callbacks let a test act from inside a hook, while the engine is still looping over its
  // objects. Each runs after its hook is logged, so the hook's own entry comes before whatever the
  // callback causes.
  std::function<void()> onUpdate;
  std::function<void()> onAwake;
  std::function<void()> onDestroy;

 protected:
  void Awake() override {
    Note("Awake");
    if (onAwake) onAwake();
  }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDestroy() override {
    Note("OnDestroy");
    if (onDestroy) onDestroy();
  }

 private:
  void Note(const char* hook) { g_events.push_back(label_ + "." + hook); }
  std::string label_;
};

// Cloneable, so Instantiate can copy it. The hook counts start at zero in a copy, which lets a
// test tell the copy's own Awake from one its original had.
class Counter : public Cloneable<Counter> {
 public:
  Counter() = default;
  // A copy keeps its data, not the original's hook counts.
  Counter(const Counter& o) : Cloneable(o), value(o.value) {}
  int awakes = 0, enables = 0, starts = 0, updates = 0;
  int value = 0;

 protected:
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
};

// Returns the events so far and leaves the log empty; called without using the result, it just
// drops the hooks of the set-up.
std::vector<std::string> Take() { return std::exchange(g_events, {}); }

// Each test reads only the hooks of its own frames: those the objects of
// the test before heard as its world went are dropped.
struct EventTrail : ::testing::Test {
  void SetUp() override { g_events.clear(); }
};
using WorldApplication = EventTrail;
using WorldDestroy = EventTrail;
using WorldFrame = EventTrail;
using WorldInstantiate = EventTrail;
using WorldLifecycle = EventTrail;
using WorldQueries = EventTrail;
using WorldScenes = EventTrail;

using Events = std::vector<std::string>;

// The second frame brings the accumulator to 0.02 s, which is why FixedUpdate appears there and
// not in the first. It also runs ahead of Update in the frame.
TEST_F(WorldLifecycle, AwakeAndOnEnableRunInsideAddComponentStartIsDeferred) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (Events{"R.Awake", "R.OnEnable"}));
  World::Get().Step(0.01f);  // too short for a physics step
  EXPECT_EQ(Take(), (Events{"R.Start", "R.Update", "R.LateUpdate"}));
  World::Get().Step(0.01f);
  EXPECT_EQ(Take(), (Events{"R.FixedUpdate", "R.Update", "R.LateUpdate"}));
}

TEST_F(WorldLifecycle, ComponentAddedDuringUpdateStartsAfterThatCallAndBeforeItsFirstUpdate) {
  GameObject* go = GameObject::Create("a");
  auto* host = go->AddComponent<Recorder>("Host");
  World::Get().Step(0.01f);
  Take();
  bool added = false;
  host->onUpdate = [&] {
    // The host is updated again in the second frame, so the flag keeps it from adding another
    // component then.
    if (added) return;
    added = true;
    go->AddComponent<Recorder>("New");
    // Marks the point where AddComponent has returned, so the order of New's hooks can be checked
    // against it.
    g_events.push_back("returned");
  };
  World::Get().Step(0.01f);
  Events e = Take();
  // Gives the position of an entry, or the size of the list if it is missing.
  auto at = [&](const std::string& s) { return std::find(e.begin(), e.end(), s) - e.begin(); };
  EXPECT_LT(at("New.OnEnable"), at("returned"));
  EXPECT_LT(at("returned"), at("New.Start"));
  // A missing New.Start would be placed at the end and satisfy the comparison above, so its
  // presence has to be checked separately.
  ASSERT_NE(at("New.Start"), static_cast<long>(e.size()));
  // It never gets an Update before its Start.
  World::Get().Step(0.01f);
  e = Take();
  EXPECT_NE(std::find(e.begin(), e.end(), "New.Update"), e.end());
}

TEST_F(WorldLifecycle, InactiveObjectDefersAwakeUntilFirstActivation) {
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  go->AddComponent<Recorder>();
  // Long enough for two physics steps, yet an inactive object gets none of the hooks. It also
  // leaves the accumulator empty, so the 0.01 s frame at the end of the test has no FixedUpdate.
  World::Get().Step(0.04f);
  EXPECT_TRUE(Take().empty());
  go->SetActive(true);
  EXPECT_EQ(Take(), (Events{"R.Awake", "R.OnEnable"}));
  go->SetActive(false);
  go->SetActive(true);
  // Awake belongs to the first activation only; later ones bring just the OnDisable and OnEnable
  // pair.
  EXPECT_EQ(Take(), (Events{"R.OnDisable", "R.OnEnable"}));
  World::Get().Step(0.01f);
  EXPECT_EQ(Take(), (Events{"R.Start", "R.Update", "R.LateUpdate"}));
}

// A child is active only if it and its parent both are. Switching the parent off disables the
// child without touching its own flag, and once the child's flag is off too, switching the parent
// back on wakes nothing.
TEST_F(WorldLifecycle, ParentActivationReachesChildren) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c");
  child->transform()->SetParent(parent->transform());
  child->AddComponent<Recorder>("C");
  Take();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(Take(), (Events{"C.OnDisable"}));
  // The child is already disabled through its parent, so this changes its flag without calling a
  // hook.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_TRUE(Take().empty());
  child->SetActive(true);
  EXPECT_EQ(Take(), (Events{"C.OnEnable"}));
}

// Enabling calls OnEnable at once but leaves Start for the next frame. Start then runs a single
// time, however often the component is switched off and on afterwards.
TEST_F(WorldLifecycle, DisabledComponentGetsNoUpdatesAndStartsWhenEnabled) {
  GameObject* go = GameObject::Create("a");
  auto* c = go->AddComponent<Counter>();
  c->SetEnabled(false);
  World::Get().Step(0.02f);
  EXPECT_EQ(c->starts, 0);
  EXPECT_EQ(c->updates, 0);
  EXPECT_FALSE(c->IsActiveAndEnabled());
  c->SetEnabled(true);
  // The first OnEnable came from AddComponent, before the component was switched off.
  EXPECT_EQ(c->enables, 2);
  EXPECT_EQ(c->starts, 0);
  World::Get().Step(0.02f);
  EXPECT_EQ(c->starts, 1);
  EXPECT_EQ(c->updates, 1);
  c->SetEnabled(false);
  c->SetEnabled(true);
  World::Get().Step(0.02f);
  EXPECT_EQ(c->starts, 1);
  EXPECT_EQ(c->awakes, 1);
}

// Physics steps per frame from a 0.02 s accumulator.
class FixedStepCase : public ::testing::TestWithParam<std::pair<std::vector<float>, std::vector<int>>> {
  void SetUp() override { g_events.clear(); }
};

TEST_P(FixedStepCase, CountsPhysicsStepsPerFrame) {
  const auto& [frames, steps] = GetParam();
  GameObject::Create("a")->AddComponent<Recorder>();
  // A frame of no length gets Start out of the way and adds nothing to the accumulator, so the
  // counts below begin from zero.
  World::Get().Step(0);  // Start
  Take();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    World::Get().Step(frames[i]);
    Events e = Take();
    EXPECT_EQ(std::count(e.begin(), e.end(), "R.FixedUpdate"), steps[i]) << "frame " << i;
  }
}

// Each case pairs frame lengths with the physics steps they should give; what is left after a
// frame carries over. Two frames of 0.05 s give 2 steps with 0.01 s left, then 0.06 s gives 3.
// Three of 1/30 s give 1 with about 0.0133 s left, then 2 with 0.0067 s left, then 2. In the last
// case a third of a second holds 16 whole steps of 0.02 s, where the full 2 s would hold 100.
INSTANTIATE_TEST_SUITE_P(
    Frames, FixedStepCase,
    ::testing::Values(
        std::pair{std::vector<float>{0.02f, 0.02f, 0.02f}, std::vector<int>{1, 1, 1}},
        std::pair{std::vector<float>{0.05f, 0.05f}, std::vector<int>{2, 3}},
        std::pair{std::vector<float>{1 / 30.0f, 1 / 30.0f, 1 / 30.0f}, std::vector<int>{1, 2, 2}},
        std::pair{std::vector<float>{0.01f, 0.01f, 0.01f, 0.01f}, std::vector<int>{0, 1, 0, 1}},
        std::pair{std::vector<float>{0.1f, 0.06f}, std::vector<int>{5, 3}},
        std::pair{std::vector<float>{1 / 60.0f, 1 / 60.0f, 1 / 60.0f, 1 / 60.0f, 1 / 60.0f,
                                     1 / 60.0f},
                  std::vector<int>{0, 1, 1, 1, 1, 1}},
        // A stall only catches up a third of a second.
        std::pair{std::vector<float>{2.0f}, std::vector<int>{16}}));

TEST_F(WorldFrame, TimeScaleScalesGameTimeAndPhysicsButNotUnscaledTime) {
  auto* r = GameObject::Create("a")->AddComponent<Recorder>();
  (void)r;
  World::Get().Step(0);
  Take();
  // Differences are checked rather than totals, so the test does not depend on the time already
  // run.
  const double t0 = Time::GameTime(), u0 = Time::UnscaledTime();
  Time::SetTimeScale(0.5f);
  World::Get().Step(0.08f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.04f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.08f);
  EXPECT_NEAR(Time::GameTime() - t0, 0.04, 1e-6);
  EXPECT_NEAR(Time::UnscaledTime() - u0, 0.08, 1e-6);
  Events e = Take();
  // The accumulator takes scaled time: 0.08 s at half scale is 0.04 s, two steps instead of four.
  EXPECT_EQ(std::count(e.begin(), e.end(), "R.FixedUpdate"), 2);
  Time::SetTimeScale(0);
  // At scale 0 no physics step falls due however long the frame is, but Update still runs once.
  World::Get().Step(0.5f);
  e = Take();
  EXPECT_EQ(std::count(e.begin(), e.end(), "R.FixedUpdate"), 0);
  EXPECT_EQ(std::count(e.begin(), e.end(), "R.Update"), 1);
  Time::SetTimeScale(1);
}

// Such a length must count as zero before it is added up: a single NaN or infinity would spoil the
// clocks for good, and a negative one would turn them back. The frame itself still runs, so Update
// is called.
TEST_F(WorldFrame, ANegativeOrNonFiniteFrameLengthIsAFrameOfNoTime) {
  GameObject::Create("a")->AddComponent<Recorder>();
  World::Get().Step(0.02f);
  Take();
  const double t0 = Time::GameTime(), u0 = Time::UnscaledTime();
  for (float bad : {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    World::Get().Step(bad);
    Events e = Take();
    EXPECT_EQ(std::count(e.begin(), e.end(), "R.Update"), 1) << bad;
    EXPECT_EQ(std::count(e.begin(), e.end(), "R.FixedUpdate"), 0) << bad;
    EXPECT_EQ(Time::DeltaTime(), 0) << bad;
  }
  // Compared exactly, since a frame of no time must add nothing at all, not merely very little.
  EXPECT_EQ(Time::GameTime(), t0);
  EXPECT_EQ(Time::UnscaledTime(), u0);
  World::Get().Step(0.02f);
  EXPECT_NEAR(Time::GameTime() - t0, 0.02, 1e-6);
}

// The same call has two meanings: 0.02 s inside FixedUpdate, however long the frame, and the whole
// 0.05 s in Update. The flag that tells them apart must be off again after the frame.
TEST_F(WorldFrame, DeltaTimeReadsTheFixedStepInsideFixedUpdate) {
  struct Probe : Component {
    float fixedDelta = -1, updateDelta = -1;
    bool inFixed = false;
    void FixedUpdate() override {
      fixedDelta = Time::DeltaTime();
      inFixed = Time::InFixedTimeStep();
    }
    void Update() override { updateDelta = Time::DeltaTime(); }
  };
  auto* p = GameObject::Create("a")->AddComponent<Probe>();
  World::Get().Step(0.05f);
  EXPECT_FLOAT_EQ(p->fixedDelta, 0.02f);
  EXPECT_TRUE(p->inFixed);
  EXPECT_FLOAT_EQ(p->updateDelta, 0.05f);
  EXPECT_FALSE(Time::InFixedTimeStep());
}

TEST_F(WorldFrame, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
  };
  GameObject* go = GameObject::Create("bad");
  go->AddComponent<Thrower>();
  // Added after the thrower on the same object, so its update shows that the exception cost only
  // the hook that threw.
  auto* after = go->AddComponent<Counter>();
  LogCapture log;
  World::Get().Step(0.02f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
  EXPECT_EQ(after->updates, 1);
}

// ---- destroying ----

TEST_F(WorldDestroy, DestroyIsDeferredToTheEndOfTheFrame) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  Ref<GameObject> ref(go);
  Ref<Recorder> cref(r);
  World::Get().Step(0.01f);
  Take();
  Destroy(go);
  EXPECT_TRUE(ref);
  EXPECT_TRUE(go->IsDestroyRequested());
  EXPECT_TRUE(Take().empty());
  World::Get().Step(0.01f);
  // The object still takes part in the frame it was destroyed in... the
  // destroy was requested between frames, so it is carried out at the end of
  // the next frame.
  EXPECT_EQ(Take(), (Events{"R.FixedUpdate", "R.Update", "R.LateUpdate", "R.OnDisable",
                            "R.OnDestroy"}));
  EXPECT_TRUE(ref == nullptr);
  EXPECT_TRUE(cref == nullptr);
  EXPECT_FALSE(Object::IsAlive(ref.Id()));
  EXPECT_EQ(GameObject::Find("a"), nullptr);
}

// A request made in the middle of Update still lets the object finish its frame, LateUpdate
// included, before OnDisable and OnDestroy.
TEST_F(WorldDestroy, DestroyRequestedInUpdateRunsAfterLateUpdate) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  World::Get().Step(0.01f);
  Take();
  r->onUpdate = [go] { Destroy(go); };
  World::Get().Step(0.01f);
  EXPECT_EQ(Take(), (Events{"R.FixedUpdate", "R.Update", "R.LateUpdate", "R.OnDisable",
                            "R.OnDestroy"}));
}

TEST_F(WorldDestroy, DelayedDestroyHappensOnTheFirstFrameAtOrPastTheDelay) {
  GameObject* go = GameObject::Create("a");
  Ref<GameObject> ref(go);
  World::Get().Step(0.1f);
  // The game time is 0.1 s here, so the destroy is due at 0.4 s. The next two frames reach 0.2 and
  // 0.3 s and leave the object alive; the third reaches 0.4 s.
  Destroy(go, 0.3f);
  for (int frame = 1; frame <= 2; ++frame) {
    World::Get().Step(0.1f);
    EXPECT_TRUE(ref) << "frame " << frame;
  }
  World::Get().Step(0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(WorldDestroy, DestroyImmediateIsImmediateAndTakesChildren) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c");
  child->transform()->SetParent(parent->transform());
  parent->AddComponent<Recorder>("P");
  child->AddComponent<Recorder>("C");
  Ref<GameObject> childRef(child);
  World::Get().Step(0.01f);
  Take();
  DestroyImmediate(parent);
  EXPECT_FALSE(childRef);
  // Only the presence of both hooks is checked, so this test does not fix the order of parent and
  // child.
  Events e = Take();
  EXPECT_NE(std::find(e.begin(), e.end(), "C.OnDestroy"), e.end());
  EXPECT_NE(std::find(e.begin(), e.end(), "P.OnDestroy"), e.end());
  World::Get().Step(0.01f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(WorldDestroy, DestroyingAComponentKeepsTheObject) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  auto* keep = go->AddComponent<Counter>();
  World::Get().Step(0.01f);
  Take();
  Destroy(r);
  EXPECT_EQ(go->GetComponent<Recorder>(), r);  // until the end of the frame
  World::Get().Step(0.01f);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(go->GetComponent<Counter>(), keep);
  EXPECT_TRUE(Object::IsAlive(go));
  World::Get().Step(0.01f);
  // One update for each of the three frames: losing its neighbour costs the component no frame.
  EXPECT_EQ(keep->updates, 3);
}

// The recorder never had its Awake, so teardown must not call OnDisable or OnDestroy on it.
TEST_F(WorldDestroy, NeverActivatedObjectGetsNoOnDestroy) {
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  go->AddComponent<Recorder>();
  Destroy(go);
  World::Get().Step(0.01f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(WorldDestroy, DestroyRequestedFromOnDestroyIsCarriedOutInTheSameFrame) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  Ref<GameObject> bref(b);
  auto* r = a->AddComponent<Recorder>("A");
  b->AddComponent<Recorder>("B");
  // This request arrives while the deferred destroys are being carried out. It has to be picked up
  // in the same pass, since the test runs just one frame.
  r->onDestroy = [b] { Destroy(b); };
  Destroy(a);
  World::Get().Step(0.01f);
  EXPECT_FALSE(bref);
}

// An id must go stale with its object, so that a handle kept from before cannot reach whichever
// object takes the slot next. Hence the old handle must differ from one to b, even if both used
// the same slot.
TEST_F(WorldDestroy, ADestroyedSlotReusedByANewObjectDoesNotReviveOldHandles) {
  GameObject* a = GameObject::Create("a");
  Ref<GameObject> old(a);
  ObjectId oldId = a->Id();
  DestroyImmediate(a);
  GameObject* b = GameObject::Create("b");
  EXPECT_FALSE(old);
  EXPECT_FALSE(Object::IsAlive(oldId));
  EXPECT_EQ(Object::Resolve(oldId), nullptr);
  EXPECT_TRUE(Object::IsAlive(b->Id()));
  EXPECT_FALSE(old == Ref<GameObject>(b));
  EXPECT_TRUE(Ref<GameObject>() == nullptr);
}

// ---- scenes ----

TEST_F(WorldScenes, BuildListAndUnknownNames) {
  World& w = World::Get();
  EXPECT_EQ(w.AddSceneToBuild("Boot", {}), 0);
  EXPECT_EQ(w.AddSceneToBuild("Home", {}), 1);
  EXPECT_EQ(w.SceneCountInBuild(), 2);
  EXPECT_EQ(w.SceneNameAt(1), "Home");
  EXPECT_EQ(w.SceneNameAt(2), "");
  EXPECT_EQ(w.BuildIndexOf("Boot"), 0);
  EXPECT_EQ(w.BuildIndexOf("Nowhere"), -1);
  // Both failed loads below are meant to log an error, one for an unknown name and one for an
  // index past the two scenes in the list. A refused load also leaves the active scene as it was.
  LogCapture log;
  EXPECT_FALSE(w.LoadScene("Nowhere"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Nowhere"));
  EXPECT_FALSE(w.LoadScene(7));
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_EQ(w.ActiveScene().name(), "Untitled");
}

TEST_F(WorldScenes, LoadReplacesSceneObjectsAndKeepsSurvivors) {
  World& w = World::Get();
  int built = 0;
  w.AddSceneToBuild("Boot", {});
  // The builder holds a reference to the local count, so it may run only while this test does.
  w.AddSceneToBuild("Home", [&](Scene& s) {
    ++built;
    EXPECT_EQ(s.name(), "Home");
    GameObject::Create("home-root")->AddComponent<Recorder>("H");
  });
  std::vector<std::pair<std::string, int>> loaded;
  Connection connection =
      w.SceneLoaded().Connect([&](const Scene& s) { loaded.emplace_back(s.name(), s.buildIndex()); });

  GameObject* parent = GameObject::Create("old-parent");
  GameObject* child = GameObject::Create("old-child");
  child->transform()->SetParent(parent->transform());
  GameObject* grandChild = GameObject::Create("old-grandchild");
  grandChild->transform()->SetParent(child->transform());
  parent->AddComponent<Recorder>("Old");
  GameObject* keeper = GameObject::Create("keeper");
  GameObject* keeperChild = GameObject::Create("keeper-child");
  keeperChild->transform()->SetParent(keeper->transform());
  // Called on the root alone, yet its child has to move to the persistent scene with it, as the
  // checks after the load show.
  DontDestroyOnLoad(keeper);
  Ref<GameObject> parentRef(parent), childRef(child), grandRef(grandChild), keeperRef(keeper),
      keeperChildRef(keeperChild);

  World::Get().Step(0.01f);
  Take();
  // True means only that the load was accepted; the old objects live on until the end of the next
  // frame.
  ASSERT_TRUE(w.LoadScene("Home"));
  EXPECT_EQ(built, 0);  // carried out on the next frame
  EXPECT_TRUE(parentRef);
  World::Get().Step(0.01f);
  EXPECT_EQ(built, 1);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(grandRef);
  EXPECT_TRUE(keeperRef);
  EXPECT_TRUE(keeperChildRef);
  // The signal carries the new scene, and its index is 1 because Boot was added to the build list
  // first.
  EXPECT_EQ(loaded, (std::vector<std::pair<std::string, int>>{{"Home", 1}}));
  EXPECT_EQ(w.ActiveScene().name(), "Home");
  EXPECT_EQ(w.ActiveScene().buildIndex(), 1);
  EXPECT_TRUE(w.ActiveScene().isLoaded());
  GameObject* home = GameObject::Find("home-root");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->scene(), &w.ActiveScene());
  EXPECT_EQ(keeper->scene(), &w.PersistentScene());
  EXPECT_EQ(keeperChild->scene(), &w.PersistentScene());
  Events e = Take();
  EXPECT_NE(std::find(e.begin(), e.end(), "Old.OnDestroy"), e.end());
  EXPECT_NE(std::find(e.begin(), e.end(), "H.Awake"), e.end());

  // Reload by index: the new scene's objects die, the survivor stays.
  Ref<GameObject> homeRef(home);
  // Loading the scene that is already active is a full reload: its objects are destroyed and the
  // builder runs a second time.
  ASSERT_TRUE(w.LoadScene(1));
  World::Get().Step(0.01f);
  EXPECT_FALSE(homeRef);
  EXPECT_TRUE(keeperRef);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(loaded.size(), 2u);
}

// The request comes from Update, but the old object still gets its LateUpdate before it is torn
// down. The new scene is built within the same frame, so its root can be found right after Step
// returns.
TEST_F(WorldScenes, LoadRequestedDuringAFrameHappensAtItsEnd) {
  World& w = World::Get();
  w.AddSceneToBuild("Next", [](Scene&) { GameObject::Create("next-root"); });
  GameObject* go = GameObject::Create("old");
  auto* r = go->AddComponent<Recorder>();
  World::Get().Step(0.01f);
  Take();
  r->onUpdate = [&] { w.LoadScene("Next"); };
  World::Get().Step(0.01f);
  EXPECT_EQ(Take(), (Events{"R.FixedUpdate", "R.Update", "R.LateUpdate", "R.OnDisable",
                            "R.OnDestroy"}));
  EXPECT_NE(GameObject::Find("next-root"), nullptr);
}

// Moving a branch under a survivor must change the scene of its whole subtree, or the leaf would
// die with the old scene. Detaching the leaf later makes it a root of the persistent scene and
// does not send it back to the active one.
TEST_F(WorldScenes, ObjectsMovedUnderASurvivorFollowItsScene) {
  World& w = World::Get();
  w.AddSceneToBuild("Next", {});
  GameObject* keeper = GameObject::Create("keeper");
  DontDestroyOnLoad(keeper);
  GameObject* branch = GameObject::Create("branch");
  GameObject* leaf = GameObject::Create("leaf");
  leaf->transform()->SetParent(branch->transform());
  branch->transform()->SetParent(keeper->transform());
  EXPECT_EQ(branch->scene(), &w.PersistentScene());
  EXPECT_EQ(leaf->scene(), &w.PersistentScene());
  w.LoadScene("Next");
  World::Get().Step(0.01f);
  ASSERT_TRUE(Object::IsAlive(leaf->Id()));
  leaf->transform()->SetParent(nullptr);
  EXPECT_EQ(leaf->scene(), &w.PersistentScene());
}

// ---- instantiate ----

TEST_F(WorldInstantiate, CopiesTheTreeWithComponentsAndWakesTheCopy) {
  GameObject* original = GameObject::Create("tpl");
  original->SetTag("Dog");
  original->SetLayer(5);
  auto* c = original->AddComponent<Counter>();
  // Set on the live component after its Awake, so the copy must take its data from the object as
  // it is now, not from its defaults.
  c->value = 42;
  GameObject* child = GameObject::Create("part");
  child->transform()->SetParent(original->transform());
  child->transform()->SetLocalPosition({0, 1, 0});
  child->AddComponent<Counter>()->value = 7;

  GameObject* copy =
      GameObject::Instantiate(*original, {10, 0, 0}, Quaternion::Identity());
  ASSERT_NE(copy, original);
  EXPECT_EQ(copy->Name(), "tpl");
  EXPECT_EQ(copy->tag(), "Dog");
  EXPECT_EQ(copy->layer(), 5);
  auto* cc = copy->GetComponent<Counter>();
  ASSERT_NE(cc, nullptr);
  EXPECT_NE(cc, c);
  EXPECT_EQ(cc->value, 42);
  // The original has had one Awake as well, but that count is not copied, so this one is the
  // copy's own.
  EXPECT_EQ(cc->awakes, 1);
  EXPECT_EQ(cc->enables, 1);
  EXPECT_EQ(cc->starts, 0);
  ASSERT_EQ(copy->transform()->childCount(), 1);
  Transform* part = copy->transform()->Find("part");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->gameObject()->GetComponent<Counter>()->value, 7);
  // The copy's root is placed at (10, 0, 0) and the child keeps its local (0, 1, 0), which puts it
  // at (10, 1, 0).
  EXPECT_FLOAT_EQ(part->position().x, 10);
  EXPECT_FLOAT_EQ(part->position().y, 1);
  World::Get().Step(0.01f);
  EXPECT_EQ(cc->starts, 1);
}

// The copy must be under its parent before its Awake runs. The parent's x of 100 plus the
// template's local 1 gives 101; an Awake run too early, or a value merely copied from the
// original, would show 1.
TEST_F(WorldInstantiate, UnderAParentTheTemplatePoseIsLocal) {
  struct PoseAtAwake : Cloneable<PoseAtAwake> {
    Vector3 seen;
    void Awake() override { seen = transform()->position(); }
  };
  GameObject* original = GameObject::Create("tpl");
  original->transform()->SetLocalPosition({1, 2, 3});
  GameObject* parent = GameObject::Create("list");
  parent->transform()->SetPosition({100, 0, 0});
  original->SetActive(false);
  original->AddComponent<PoseAtAwake>();
  original->SetActive(true);
  GameObject* copy = GameObject::Instantiate(*original, parent->transform());
  EXPECT_FLOAT_EQ(copy->GetComponent<PoseAtAwake>()->seen.x, 101);
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  Vector3 local = copy->transform()->localPosition();
  EXPECT_FLOAT_EQ(local.x, 1);
  EXPECT_FLOAT_EQ(local.y, 2);
  EXPECT_FLOAT_EQ(local.z, 3);
  EXPECT_FLOAT_EQ(copy->transform()->position().x, 101);
}

// The copy takes over the inactive state, so its Awake waits for its own first activation, even
// though the original has already had one.
TEST_F(WorldInstantiate, AnInactiveTemplateGivesAnInactiveCopy) {
  GameObject* original = GameObject::Create("tpl");
  original->AddComponent<Counter>();
  original->SetActive(false);
  GameObject* copy = GameObject::Instantiate(*original);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->GetComponent<Counter>()->awakes, 0);
  copy->SetActive(true);
  EXPECT_EQ(copy->GetComponent<Counter>()->awakes, 1);
}

// ---- queries ----

TEST_F(WorldQueries, FindSkipsInactiveAndDestroyRequestedObjects) {
  GameObject* a = GameObject::Create("target");
  a->SetActive(false);
  EXPECT_EQ(GameObject::Find("target"), nullptr);
  a->SetActive(true);
  EXPECT_EQ(GameObject::Find("target"), a);
  Destroy(a);
  EXPECT_EQ(GameObject::Find("target"), nullptr);
}

TEST_F(WorldQueries, FindObjectsOfTypeHonoursIncludeInactive) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* ca = a->AddComponent<Counter>();
  auto* cb = b->AddComponent<Counter>();
  b->SetActive(false);
  EXPECT_EQ(World::Get().FindObjectsOfType<Counter>(), (std::vector<Counter*>{ca}));
  // The order is part of the check: the results follow the order of creation.
  EXPECT_EQ(World::Get().FindObjectsOfType<Counter>(true), (std::vector<Counter*>{ca, cb}));
  EXPECT_EQ(World::Get().FindObjectOfType<Counter>(), ca);
}

// The object list holds both, but a child is reached through its parent and so is no root of the
// scene.
TEST_F(WorldQueries, SceneRootsListOnlyTopLevelObjects) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  b->transform()->SetParent(a->transform());
  EXPECT_EQ(World::Get().ActiveScene().GetRootGameObjects(), (std::vector<GameObject*>{a}));
}

TEST_F(WorldApplication, PauseAndQuitReachEveryActiveComponent) {
  struct App : Component {
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
  };
  auto* app = GameObject::Create("a")->AddComponent<App>();
  World::Get().SetPaused(true);
  EXPECT_TRUE(World::Get().IsPaused());
  World::Get().SetPaused(false);
  World::Get().Quit();
  // The second call must not repeat the hook, which is why "quit" is expected only once.
  World::Get().Quit();
  EXPECT_EQ(app->seen, (std::vector<std::string>{"pause", "resume", "quit"}));
  EXPECT_TRUE(World::Get().QuitRequested());
  // Quit was requested before Run began, so it returns without running a frame.
  EXPECT_EQ(World::Get().Run({}), 0);
}

TEST_F(WorldApplication, RunStopsAtTheFrameLimit) {
  auto* c = GameObject::Create("a")->AddComponent<Counter>();
  RunOptions options;
  // With realTime left off, the four frames run without sleeping in between.
  options.maxFrames = 4;
  EXPECT_EQ(World::Get().Run(options), 4);
  EXPECT_EQ(c->updates, 4);
  EXPECT_EQ(Time::FrameCount(), 4);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(WorldDestroy, OnDestroyMayDestroyASiblingImmediately) {
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  a->transform()->SetParent(root->transform());
  b->transform()->SetParent(root->transform());
  auto* ra = a->AddComponent<Recorder>("A");
  b->AddComponent<Recorder>("B");
  // The sibling is destroyed by a nested call while the outer one is still working through the
  // same tree. Whichever of them gets to B, it must hear OnDestroy only once.
  ra->onDestroy = [b] { DestroyImmediate(b); };
  Ref<GameObject> rootRef(root), bRef(b);
  Take();
  DestroyImmediate(root);
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(bRef);
  Events e = Take();
  EXPECT_EQ(std::count(e.begin(), e.end(), "B.OnDestroy"), 1);
}

// The hook destroys an object whose camera belongs to the list the frame is going through, so that
// pass must cope with losing an entry. The second frame then checks that just one camera is left.
TEST_F(WorldFrame, PostRenderMayDestroyAnotherCameraImmediately) {
  struct Killer : Component {
    GameObject* victim = nullptr;
    void OnPostRender() override {
      // The pointer is cleared before the destroy, so the next frame's call finds null and not an
      // object that is gone.
      if (victim) DestroyImmediate(std::exchange(victim, nullptr));
    }
  };
  GameObject* first = GameObject::Create("first");
  first->AddComponent<Camera>();
  auto* killer = first->AddComponent<Killer>();
  GameObject* second = GameObject::Create("second");
  second->AddComponent<Camera>();
  killer->victim = second;
  Ref<GameObject> secondRef(second);
  World::Get().Step(0.02f);
  EXPECT_FALSE(secondRef);
  World::Get().Step(0.02f);
  EXPECT_EQ(Camera::allCameras().size(), 1u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The nested call names the very object being torn down. It must neither start the teardown over
// nor make it skip the second component, so each hook is expected once.
TEST_F(WorldDestroy, OnDestroyMayDestroyItsOwnObjectImmediately) {
  GameObject* go = GameObject::Create("self");
  auto* first = go->AddComponent<Recorder>("First");
  go->AddComponent<Recorder>("Second");
  first->onDestroy = [go] { DestroyImmediate(go); };
  Ref<GameObject> ref(go);
  Take();
  Destroy(go);
  World::Get().Step(0.01f);
  EXPECT_FALSE(ref);
  Events e = Take();
  EXPECT_EQ(std::count(e.begin(), e.end(), "First.OnDestroy"), 1);
  EXPECT_EQ(std::count(e.begin(), e.end(), "Second.OnDestroy"), 1);
}

// Here the nested call goes up the tree: destroying the parent takes in the child, whose own
// teardown is only partly done. C1 must not hear OnDestroy again, while C2 and P must still hear
// it.
TEST_F(WorldDestroy, OnDestroyOfAChildMayDestroyItsParentImmediately) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  parent->AddComponent<Recorder>("P");
  auto* first = child->AddComponent<Recorder>("C1");
  child->AddComponent<Recorder>("C2");
  first->onDestroy = [parent] { DestroyImmediate(parent); };
  Ref<GameObject> parentRef(parent);
  Take();
  Destroy(child);
  World::Get().Step(0.01f);
  EXPECT_FALSE(parentRef);
  Events e = Take();
  for (const char* hook : {"P.OnDestroy", "C1.OnDestroy", "C2.OnDestroy"})
    EXPECT_EQ(std::count(e.begin(), e.end(), hook), 1) << hook;
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(WorldScenes, ObjectsCreatedWhileTheOldSceneIsTornDownBelongToTheNewOne) {
  World& w = World::Get();
  w.AddSceneToBuild("Next", {});
  GameObject* old = GameObject::Create("old");
  auto* r = old->AddComponent<Recorder>();
  GameObject* spawned = nullptr;
  // Creates an object in the middle of the scene change, when the old scene is going and its
  // objects are being destroyed.
  r->onDestroy = [&] { spawned = GameObject::Create("lazy-singleton"); };
  w.LoadScene("Next");
  World::Get().Step(0.01f);
  ASSERT_NE(spawned, nullptr);
  Ref<GameObject> ref(spawned);
  EXPECT_TRUE(ref);
  // Belonging to the new scene keeps the object from being swept away with the old one.
  EXPECT_EQ(spawned->scene(), &w.ActiveScene());
  EXPECT_EQ(w.ActiveScene().GetRootGameObjects(), (std::vector<GameObject*>{spawned}));
  // A second load shows that it is an ordinary member of that scene: it goes when the scene is
  // replaced and does not linger as a survivor.
  w.LoadScene("Next");
  World::Get().Step(0.01f);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace engine
