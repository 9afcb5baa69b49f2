/*
 * Checks that a throwing hook is logged and stops nothing else, that frame phases follow the
 * execution order, and that walks survive hooks that destroy objects. The test components write
 * each call to g_calls or g_order, and the tests compare those lists after driving the world
 * through Step, SetPaused and Quit. Fragile throws from the hook named in its static throwIn,
 * while LogCapture collects the errors. The lists and throwIn are shared by all tests here, so a
 * test clears them where older entries would spoil its result.
 */
#include "engine/objects/lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

// Written by Fragile, Sturdy and Walked. Tests that count entries clear it just before the step
// they measure.
std::vector<std::string> g_calls;

// Throws from the one hook it is told to, and notes every hook it gets.
class Fragile : public Cloneable<Fragile> {
 public:
  // Static, so it acts on every Fragile at once and outlives the test; each test that sets it
  // clears it at its end.
  static inline std::string throwIn;

 protected:
  void Awake() override { Run("Awake"); }
  void OnEnable() override { Run("OnEnable"); }
  void OnDisable() override { Run("OnDisable"); }
  void Start() override { Run("Start"); }
  void FixedUpdate() override { Run("FixedUpdate"); }
  void Update() override { Run("Update"); }
  void LateUpdate() override { Run("LateUpdate"); }
  void OnDestroy() override { Run("OnDestroy"); }
  void OnApplicationPause(bool) override { Run("OnApplicationPause"); }
  void OnApplicationQuit() override { Run("OnApplicationQuit"); }
  void OnPostRender() override { Run("OnPostRender"); }

 private:
  void Run(const char* hook) {
    // Noted before the throw, so a hook that fails still counts as called.
    g_calls.push_back(std::string("fragile.") + hook);
    if (throwIn == hook) throw std::runtime_error(std::string("broken ") + hook);
  }
};

// Sits after Fragile on the same object and notes its own hooks.
class Sturdy : public Cloneable<Sturdy> {
 protected:
  // A note from this class after Fragile has thrown shows that the caller went on to the next
  // component.
  void Awake() override { g_calls.push_back("sturdy.Awake"); }
  void OnEnable() override { g_calls.push_back("sturdy.OnEnable"); }
  void Update() override { g_calls.push_back("sturdy.Update"); }
};

bool Called(const std::string& call) {
  return std::find(g_calls.begin(), g_calls.end(), call) != g_calls.end();
}

// Every way a component wakes or is enabled: a throwing Awake or OnEnable
// is logged with the object, the type and the hook, and nothing escapes.
struct WakePath {
  const char* name;
  std::function<GameObject*()> run;  // returns the object that holds the Fragile
};

class ThrowingWakeHook : public ::testing::TestWithParam<std::tuple<const char*, WakePath>> {};

TEST_P(ThrowingWakeHook, IsLoggedAndTheCallerGoesOn) {
  const auto& [hook, path] = GetParam();
  Fragile::throwIn = hook;
  LogCapture log;
  GameObject* go = nullptr;
  // The assignment sits inside the macro, so go stays null if the path lets an exception out.
  ASSERT_NO_THROW(go = path.run()) << path.name;
  ASSERT_NE(go, nullptr);
  // For Awake the expected text is "Exception in Awake of holder (Fragile): broken Awake".
  EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("Exception in ") + hook + " of holder (Fragile): broken " + hook))
      << path.name;
  EXPECT_TRUE(Called("sturdy.OnEnable")) << path.name;
  // Drops the notes from waking, so the Update calls found below come from this step.
  g_calls.clear();
  World::Get().Step(0.02f);
  // The failed component itself must go on too: its flags were set before the hook threw, so it
  // counts as awake and enabled and takes part in the frame.
  EXPECT_TRUE(Called("fragile.Update")) << path.name;
  EXPECT_TRUE(Called("sturdy.Update")) << path.name;
  Fragile::throwIn.clear();
}

// Fragile is added first so that Sturdy comes after the failure. With active false the hooks wait
// until the object is activated.
GameObject* Holder(bool active) {
  GameObject* go = GameObject::Create("holder");
  go->SetActive(active);
  go->AddComponent<Fragile>();
  go->AddComponent<Sturdy>();
  return go;
}

// The test sets throwIn before it calls run, so these functions work with a Fragile that is
// already set to throw.
const WakePath kWakePaths[] = {
    {"AddComponent", [] { return Holder(true); }},
    {"first SetActive", [] {
       GameObject* go = Holder(false);
       go->SetActive(true);
       return go;
     }},
    {"activation of the parent", [] {
       GameObject* parent = GameObject::Create("parent");
       parent->SetActive(false);
       GameObject* go = Holder(true);
       go->transform()->SetParent(parent->transform());
       parent->SetActive(true);
       return go;
     }},
    {"Instantiate", [] {
       // The template wakes without trouble; its copy wakes inside Instantiate.
       const std::string hook = std::exchange(Fragile::throwIn, "");
       GameObject* tpl = Holder(true);
       Fragile::throwIn = hook;
       // Removes the template's notes; otherwise its sturdy.OnEnable would satisfy the test even
       // if the copy never got that far.
       g_calls.clear();
       // The expected log text says "holder", so the copy has to carry the template's name.
       return GameObject::Instantiate(*tpl);
     }},
};

// Two hooks times four paths make eight tests.
INSTANTIATE_TEST_SUITE_P(Paths, ThrowingWakeHook,
                         ::testing::Combine(::testing::Values("Awake", "OnEnable"), ::testing::ValuesIn(kWakePaths)),
                         [](const auto& info) {
                           std::string n = std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names: "first SetActive" with Awake becomes "Awake_first_SetActive".
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

TEST(GuardedHooks, ThrowingEnableAndDisableThroughTheSwitchAreLogged) {
  // Built before throwIn is set, so waking succeeds and only the switch meets a throwing hook.
  GameObject* go = Holder(true);
  auto* fragile = go->GetComponent<Fragile>();
  LogCapture log;
  Fragile::throwIn = "OnDisable";
  ASSERT_NO_THROW(fragile->SetEnabled(false));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Exception in OnDisable of holder (Fragile)"));
  Fragile::throwIn = "OnEnable";
  ASSERT_NO_THROW(fragile->SetEnabled(true));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Exception in OnEnable of holder (Fragile)"));
  // The exception does not undo the switch: the component stays enabled although its OnEnable
  // failed.
  EXPECT_TRUE(fragile->IsActiveAndEnabled());
  Fragile::throwIn.clear();
}

TEST(GuardedHooks, ThrowingFrameHooksAreLoggedAndTheFrameGoesOn) {
  for (const char* hook : {"Start", "FixedUpdate", "Update", "LateUpdate", "OnPostRender"}) {
    // A new holder each round, because Start runs only once in a component's life.
    GameObject* go = Holder(true);
    // Needed for the OnPostRender round: that hook reaches components on a camera's own object.
    go->AddComponent<Camera>();
    Fragile::throwIn = hook;
    LogCapture log;
    g_calls.clear();
    // This one step has to reach all five hooks, FixedUpdate included.
    World::Get().Step(0.02f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("Exception in ") + hook + " of holder (Fragile)")) << hook;
    EXPECT_TRUE(Called("sturdy.Update")) << hook;
    Fragile::throwIn.clear();
    // Leaves no holder behind whose calls could stand in for those of the next round.
    DestroyImmediate(go);
  }
}

TEST(GuardedHooks, ThrowingTeardownHooksStillDestroyTheWholeTree) {
  for (const char* hook : {"OnDisable", "OnDestroy"}) {
    GameObject* parent = Holder(true);
    GameObject* child = Holder(true);
    child->transform()->SetParent(parent->transform());
    // These turn false once their objects are destroyed, so they can be tested afterwards, when
    // the raw pointers no longer can.
    Ref<GameObject> parentRef(parent), childRef(child);
    Fragile::throwIn = hook;
    LogCapture log;
    g_calls.clear();
    Destroy(parent);
    // The results are read only after this step, by which time both objects must be gone.
    ASSERT_NO_THROW(World::Get().Step(0.02f));
    // One call for the parent and one for the child. In the OnDisable round this shows that
    // OnDestroy still follows a failed OnDisable.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "fragile.OnDestroy"), 2) << hook;
    // Just one hook throws per round, so two objects give exactly two errors.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u) << hook;
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    Fragile::throwIn.clear();
  }
}

TEST(GuardedHooks, ThrowingPauseAndQuitReachEveryComponent) {
  Holder(true);
  Holder(true);
  LogCapture log;
  Fragile::throwIn = "OnApplicationPause";
  World::Get().SetPaused(true);
  // One error from each holder. The count is exact, so any other live Fragile would break it.
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  Fragile::throwIn = "OnApplicationQuit";
  g_calls.clear();
  World::Get().Quit();
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "fragile.OnApplicationQuit"), 2);
  // The same capture is still counting: two errors from the pause and two from the quit.
  EXPECT_EQ(log.Count(LogLevel::Error), 4u);
  Fragile::throwIn.clear();
}

// ---- execution order ----

std::vector<std::string> g_order;

// The order is a template argument, so each value makes a separate component type with its own
// kExecutionOrder, and GetComponent can tell them apart.
template <int Order>
class Ordered : public Cloneable<Ordered<Order>> {
 public:
  static constexpr int kExecutionOrder = Order;
  explicit Ordered(std::string label = "") : label_(std::move(label)) {}

 protected:
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnPostRender() override { Note("OnPostRender"); }
  void OnApplicationPause(bool) override { Note("OnApplicationPause"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }

 private:
  // An entry reads "Update:plain1"; OrderOf relies on this form.
  void Note(const char* hook) { g_order.push_back(std::string(hook) + ":" + label_); }
  std::string label_;
};

using Input = Ordered<ExecutionOrder::Input>;
using Ai = Ordered<ExecutionOrder::AI>;
using Movement = Ordered<ExecutionOrder::Movement>;
using Plain = Ordered<ExecutionOrder::Default>;
using Animator = Ordered<ExecutionOrder::Animator>;
using Rendering = Ordered<ExecutionOrder::Rendering>;

// Each test reads only the hooks of its own frames.
struct ExecutionOrderTest : ::testing::Test {
  void SetUp() override { g_order.clear(); }
};

// Returns the labels of one hook in call order. Searching with rfind from position 0 can match
// only at the start of an entry, so "Update" does not pick up "FixedUpdate:ai" or "LateUpdate:ai".
// For "Update:ai" the cut falls after the colon and leaves "ai".
std::vector<std::string> OrderOf(const std::string& hook) {
  std::vector<std::string> labels;
  for (const std::string& e : g_order)
    if (e.rfind(hook + ":", 0) == 0) labels.push_back(e.substr(hook.size() + 1));
  return labels;
}

TEST_F(ExecutionOrderTest, EveryPhaseRunsLowerOrdersFirstAndKeepsTheAddOrderAmongEquals) {
  // Added out of order, on one object and across objects.
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Camera>();
  a->AddComponent<Rendering>("render");
  a->AddComponent<Plain>("plain1");
  a->AddComponent<Movement>("move");
  GameObject* b = GameObject::Create("b");
  b->AddComponent<Plain>("plain2");
  b->AddComponent<Animator>("anim");
  b->AddComponent<Input>("input");
  a->AddComponent<Ai>("ai");
  a->AddComponent<Plain>("plain3");
  // Sorted by order, not by object: plain2 on b comes between plain1 and plain3 on a because it
  // was added between them.
  const std::vector<std::string> all{"input", "ai", "move", "plain1", "plain2", "plain3", "anim", "render"};

  // One step, one pause and one quit: the exact comparison below also requires that each component
  // gets each of these hooks once.
  World::Get().Step(0.02f);
  World::Get().SetPaused(true);
  World::Get().Quit();
  for (const char* hook : {"Start", "FixedUpdate", "Update", "LateUpdate", "OnApplicationPause", "OnApplicationQuit"})
    EXPECT_EQ(OrderOf(hook), all) << hook;
  // Post-render reaches the camera's own object, in order too.
  EXPECT_EQ(OrderOf("OnPostRender"), (std::vector<std::string>{"ai", "move", "plain1", "plain3", "render"}));
}

TEST_F(ExecutionOrderTest, ACopyKeepsItsTypesOrder) {
  GameObject* tpl = GameObject::Create("tpl");
  tpl->AddComponent<Rendering>("render");
  tpl->AddComponent<Input>("input");
  EXPECT_EQ(tpl->GetComponent<Rendering>()->executionOrder(), ExecutionOrder::Rendering);
  GameObject* copy = GameObject::Instantiate(*tpl);
  EXPECT_EQ(copy->GetComponent<Input>()->executionOrder(), ExecutionOrder::Input);
  World::Get().Step(0.01f);
  // The template is live and updates as well, so each label appears twice. Both inputs run before
  // either render, although each object added its render first.
  EXPECT_EQ(OrderOf("Update"), (std::vector<std::string>{"input", "input", "render", "render"}));
}

// Adds a component of a lower order during its own (late) Update.
struct Spawner : Component {
  // Runs late, so the place of Input in the Update phase has already passed when the new component
  // is added.
  static constexpr int kExecutionOrder = ExecutionOrder::Rendering;
  bool done = false;
  void Update() override {
    // Adds on the first Update only; later calls find done already true.
    if (std::exchange(done, true)) return;
    gameObject()->AddComponent<Input>("late-input");
  }
};

TEST_F(ExecutionOrderTest, AComponentAddedDuringAPhaseStartsBeforeItsFirstUpdate) {
  GameObject::Create("s")->AddComponent<Spawner>();
  World::Get().Step(0.01f);
  // Start is reached within the very step that added the component.
  EXPECT_EQ(OrderOf("Start"), (std::vector<std::string>{"late-input"}));
  // The running phase does not turn back for a lower order, so the first Update has to wait for
  // the next step.
  EXPECT_TRUE(OrderOf("Update").empty());
  g_order.clear();
  World::Get().Step(0.01f);
  EXPECT_EQ(OrderOf("Update"), (std::vector<std::string>{"late-input"}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Notes its hooks under its label; runs `onDisable` when disabled and has a
// method "Hit" that runs `onHit`.
struct Walked : Component {
  std::string label;
  // Both may stay unset; calling an empty std::function would throw, hence the tests before the
  // calls.
  std::function<void()> onDisable, onHit;
  void Awake() override {
    RegisterMethod("Hit", [this] {
      // The label is read when the message arrives, so a test can set it after AddComponent, when
      // Awake has already registered the method.
      g_calls.push_back(label + ".Hit");
      if (onHit) onHit();
    });
  }
  void OnDisable() override {
    g_calls.push_back(label + ".OnDisable");
    if (onDisable) onDisable();
  }
  void Update() override { g_calls.push_back(label + ".Update"); }
};

// A walk over an object's children or components names each by id before
// it calls the first: one that a hook destroys on the way is not reached
// through the walk, the others are reached once, with few of them and with
// more than the walk keeps in place.
class WalkThatDestroys : public ::testing::TestWithParam<int> {};

TEST_P(WalkThatDestroys, DeactivatingAParentPassesOverAChildTheFirstOneDestroyed) {
  const int n = GetParam();
  GameObject* parent = GameObject::Create("parent");
  std::vector<Walked*> kids;
  for (int i = 0; i < n; ++i) {
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    kids.push_back(child->AddComponent<Walked>());
    kids.back()->label = "k" + std::to_string(i);
  }
  GameObject* last = kids.back()->gameObject();
  // The first child destroys the last while the parent's walk is still under way, after the walk
  // has taken its ids.
  kids.front()->onDisable = [last] { DestroyImmediate(last); };
  g_calls.clear();
  parent->SetActive(false);
  // The last one was disabled as it was destroyed, and not again by the walk.
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "k" + std::to_string(i) + ".OnDisable"), 1) << i;
  // The remaining children are already disabled, so OnDisable does not run again and the first
  // child's function does not touch its pointer to the destroyed one.
  DestroyImmediate(parent);
}

TEST_P(WalkThatDestroys, AMessagePassesOverAComponentTheFirstReceiverDestroyed) {
  const int n = GetParam();
  GameObject* go = GameObject::Create("many");
  std::vector<Walked*> parts;
  for (int i = 0; i < n; ++i) {
    parts.push_back(go->AddComponent<Walked>());
    parts.back()->label = "c" + std::to_string(i);
  }
  Walked* victim = parts.back();
  // Runs in the middle of SendMessage, before the victim's turn has come.
  parts.front()->onHit = [victim] { DestroyImmediate(victim); };
  g_calls.clear();
  go->SendMessage("Hit");
  // Leaves out the last index, the victim: with 3 components c0 and c1 get one Hit each, and c2
  // gets none.
  for (int i = 0; i + 1 < n; ++i)
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c" + std::to_string(i) + ".Hit"), 1) << i;
  EXPECT_FALSE(Called("c" + std::to_string(n - 1) + ".Hit"));
  DestroyImmediate(go);
}

// IdSnapshot keeps up to 16 ids in place, so 3 stay there and 40 go to its vector.
INSTANTIATE_TEST_SUITE_P(FewAndMany, WalkThatDestroys, ::testing::Values(3, 40));

// The only component of its order leaves the frame's phases and comes back
// in a later frame: it updates again, in its place among the orders.
TEST_F(ExecutionOrderTest, TheOnlyComponentOfAnOrderComesBackInItsPlace) {
  GameObject* go = GameObject::Create("back");
  auto* input = go->AddComponent<Input>("input");
  go->AddComponent<Plain>("plain");
  World::Get().Step(0.01f);
  // No other component here has the order of Input, so this leaves that order empty.
  input->SetEnabled(false);
  World::Get().Step(0.01f);
  World::Get().Step(0.01f);
  // Keeps only the frame after the return, so earlier updates cannot hide a wrong place.
  g_order.clear();
  input->SetEnabled(true);
  World::Get().Step(0.01f);
  // Simply appending the returning component would put plain before input.
  EXPECT_EQ(OrderOf("Update"), (std::vector<std::string>{"input", "plain"}));
  DestroyImmediate(go);
}

}  // namespace
}  // namespace engine
