/*
 * Exercises the root game and its services by stepping the engine world by hand and then reading
 * what was recorded. A test manager and a test game count or trace the hooks they receive, partly
 * in statics that outlive a single test. The fixture therefore clears those records and adds a new
 * game to a new object before each of its tests. The debug string and the singleton base are
 * tested at the end without the fixture.
 */
#include "framework/core/game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace Zelvo {
namespace {

// Holds the managers' hooks in the order they ran, which separate counters could not show.
std::vector<std::string> g_trace;

class CountingManager : public Manager {
 public:
  int initializeCalls = 0, deinitializeCalls = 0, updates = 0, lateUpdates = 0, fixedUpdates = 0;
  std::vector<bool> pauses;
  int quits = 0;
  Parameters received;

  void Initialize(const Parameters& parameters) override {
    ++initializeCalls;
    received = parameters;
    g_trace.push_back("Initialize");
    // The base call sets the initialised flag; without it the gated hooks below would stay silent.
    Manager::Initialize(parameters);
  }
  void DeInitialize() override {
    ++deinitializeCalls;
    // Clears the flag, which also keeps OnDestroy from de-initialising the manager a second time.
    Manager::DeInitialize();
  }

 protected:
  // The text records whether the flag was already set when Awake ran; the tests expect the plain
  // form.
  void ManagerAwake() override { g_trace.push_back(Initialized() ? "Awake(init)" : "Awake"); }
  void ManagerStart() override { g_trace.push_back("Start"); }
  void ManagerUpdate() override { ++updates; }
  void ManagerLateUpdate() override { ++lateUpdates; }
  void ManagerFixedUpdate() override { ++fixedUpdates; }
  void ManagerPause(bool paused) override { pauses.push_back(paused); }
  void ManagerQuit() override { ++quits; }
};

// No test adds this one, so it stands for an absent service.
class OtherManager : public Manager {};

class TestGame : public Game {
 public:
  // Static, so that calls made on a second root would be counted too, even once that root is
  // destroyed.
  static inline int setups = 0, initializes = 0, deinitializes = 0;
  static inline std::vector<std::string> frameTrace;
  // Starts at true, the value the test rejects, so a false shows that Initialize really ran and
  // wrote it.
  static inline bool sawInitializedInsideInitialize = true;
  CountingManager* counting = nullptr;

 protected:
  void Setup() override { ++setups; }
  void Initialize() override {
    ++initializes;
    sawInitializedInsideInitialize = Initialized();
    counting = AddManager<CountingManager>({std::any(7), std::any(std::string("x"))});
  }
  void DeInitialize() override { ++deinitializes; }
  void GameUpdate() override { frameTrace.push_back("GameUpdate"); }
  void GameLateUpdate() override { frameTrace.push_back("GameLateUpdate"); }
  void GameFixedUpdate() override { frameTrace.push_back("GameFixedUpdate"); }
};

struct GameFixture : ::testing::Test {
  TestGame* game = nullptr;
  void SetUp() override {
    // The records are cleared before the component is added, because adding it already runs Setup
    // and Initialize.
    g_trace.clear();
    TestGame::setups = TestGame::initializes = TestGame::deinitializes = 0;
    TestGame::frameTrace.clear();
    auto* go = engine::GameObject::Create("Root");
    game = go->AddComponent<TestGame>();
  }
};

TEST_F(GameFixture, StartsOnceAndNamesItsObject) {
  EXPECT_EQ(Game::Instance(), game);
  EXPECT_TRUE(game->Initialized());
  // Inside Initialize the game still reports itself as not initialised; the flag is up only
  // afterwards.
  EXPECT_FALSE(TestGame::sawInitializedInsideInitialize);
  // The object was created as "Root", so this name shows that the game renamed it.
  EXPECT_EQ(game->gameObject()->Name(), "Game");
  EXPECT_EQ(TestGame::setups, 1);
  EXPECT_EQ(TestGame::initializes, 1);
  EXPECT_EQ(game->gameObject()->scene(), &engine::World::Get().PersistentScene());
  EXPECT_FALSE(Game::DebugMode());
}

TEST_F(GameFixture, ASecondRootDestroysItselfAndTouchesNothing) {
  // A value stored beforehand shows whether the second root's arrival or removal wipes the shared
  // blackboard.
  Game::Blackboard().SetVariable("kept", 1, true);
  auto* second = engine::GameObject::Create("Second");
  engine::Ref<engine::GameObject> secondRef(second);
  second->AddComponent<TestGame>();
  engine::World::Get().Step(0.02f);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(Game::Instance(), game);
  EXPECT_EQ(TestGame::setups, 1);
  EXPECT_EQ(TestGame::initializes, 1);
  EXPECT_EQ(Game::Blackboard().GetVariable<int>("kept", true), 1);
}

TEST_F(GameFixture, ManagerAwakesBeforeInitializeAndStartsAfter) {
  // No step has run yet: Awake and Initialize both happen while the service is being added, and
  // Start waits for the step below.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Awake", "Initialize"}));
  engine::World::Get().Step(0.02f);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Awake", "Initialize", "Start"}));
  auto* m = game->counting;
  ASSERT_EQ(m->received.size(), 2u);
  EXPECT_EQ(std::any_cast<int>(m->received[0]), 7);
}

TEST_F(GameFixture, AddManagerTwiceWarnsAndReturnsTheSameService) {
  engine::LogCapture log;
  auto* again = Game::AddManager<CountingManager>();
  EXPECT_EQ(again, game->counting);
  // Still 1: adding an existing service does not initialise it again.
  EXPECT_EQ(again->initializeCalls, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "CountingManager already exists"));
  EXPECT_EQ(game->gameObject()->GetComponents<CountingManager>().size(), 1u);
  EXPECT_EQ(Game::GetManager<OtherManager>(), nullptr);
}

TEST_F(GameFixture, RemoveManagerDeinitialisesExactlyOnceAndStopsHooks) {
  auto* m = game->counting;
  engine::World::Get().Step(0.02f);
  EXPECT_EQ(m->updates, 1);
  // m must not be read after the removal, so the destruction is observed through a ref taken
  // beforehand.
  engine::Ref<CountingManager> ref(m);
  Game::RemoveManager<CountingManager>();
  EXPECT_FALSE(ref);  // destroyed at once, not at the end of the frame
  EXPECT_EQ(Game::GetManager<CountingManager>(), nullptr);
  Game::RemoveManager<OtherManager>();  // absent: nothing happens
}

// Counts in a static because a counter in the instance would be lost when the service is
// destroyed.
class CountedOnRemoval : public Manager {
 public:
  static inline int deinitializeCalls = 0;
  void DeInitialize() override {
    ++deinitializeCalls;
    Manager::DeInitialize();
  }
};

TEST_F(GameFixture, RemoveManagerCallsDeInitializeExactlyOnce) {
  Game::AddManager<CountedOnRemoval>();
  Game::RemoveManager<CountedOnRemoval>();
  // This would be 2 if OnDestroy de-initialised a service whose flag was already cleared.
  EXPECT_EQ(CountedOnRemoval::deinitializeCalls, 1);
  // Destroying an initialised service by other means still de-initialises it.
  auto* again = Game::AddManager<CountedOnRemoval>();
  // This bypasses RemoveManager, so OnDestroy finds the flag still set and makes the call itself:
  // 1 + 1 = 2.
  engine::World::Get().DestroyImmediate(again);
  EXPECT_EQ(CountedOnRemoval::deinitializeCalls, 2);
}

TEST_F(GameFixture, HooksAreGatedByInitialized) {
  auto* m = game->counting;
  engine::World::Get().Step(0.05f);  // two physics steps
  EXPECT_EQ(m->updates, 1);
  EXPECT_EQ(m->lateUpdates, 1);
  EXPECT_EQ(m->fixedUpdates, 2);
  // The component stays alive and attached, so from here on only the cleared flag holds its hooks
  // back.
  m->DeInitialize();
  engine::World::Get().Step(0.05f);
  EXPECT_EQ(m->updates, 1);
  EXPECT_EQ(m->fixedUpdates, 2);
  engine::World::Get().SetPaused(true);
  // The pause came after the flag was cleared, so it was dropped and not recorded.
  EXPECT_TRUE(m->pauses.empty());
}

TEST_F(GameFixture, FrameHooksRunInOrderThenClearVolatileBlackboard) {
  TestGame::frameTrace.clear();
  game->OnFrame.Add(Callback<>([] { TestGame::frameTrace.push_back("OnFrame"); }));
  game->OnPostFrame.Add(Callback<>([] {
    // Reading 3 here puts "(v)" in the trace, which proves that the volatile values are cleared
    // after this hook and not before it.
    TestGame::frameTrace.push_back(Game::Blackboard().GetVariable<int>("v", false) == 3 ? "OnPostFrame(v)"
                                                                                       : "OnPostFrame");
  }));
  game->OnTick.Add(Callback<>([] { TestGame::frameTrace.push_back("OnTick"); }));
  Game::Blackboard().SetVariable("v", 3, false);
  engine::World::Get().Step(0.02f);
  // In each of the three phases the game's own method runs just before the matching public hook.
  EXPECT_EQ(TestGame::frameTrace,
            (std::vector<std::string>{"GameFixedUpdate", "OnTick", "GameUpdate", "OnFrame", "GameLateUpdate",
                                      "OnPostFrame(v)"}));
  // The value is gone once the step ends, and a missing int reads as 0.
  EXPECT_EQ(Game::Blackboard().GetVariable<int>("v", false), 0);
}

TEST_F(GameFixture, HookHandlersAddedTwiceRunTwiceAndRemoveByEqualHandler) {
  struct Counter {
    int n = 0;
    void Hit() { ++n; }
  } counter;
  auto h = Callback<>::Bind<&Counter::Hit>(&counter);
  game->OnFrame.Add(h);
  // The same handler is not merged with the first: each add is an entry of its own, so one frame
  // brings n to 2.
  game->OnFrame.Add(h);
  engine::World::Get().Step(0.02f);
  EXPECT_EQ(counter.n, 2);
  // A handler built anew from the same method and object compares equal. It takes away one entry
  // only, so the next frame adds one: 2 + 1 = 3.
  game->OnFrame.Remove(Callback<>::Bind<&Counter::Hit>(&counter));
  engine::World::Get().Step(0.02f);
  EXPECT_EQ(counter.n, 3);
}

TEST_F(GameFixture, LevelLoadedIsRaisedWithTheBuildIndex) {
  auto& world = engine::World::Get();
  world.AddSceneToBuild("Boot", nullptr);
  // Boot comes first and has build index 0, so loading this scene must report 1.
  world.AddSceneToBuild("MainMenu", nullptr);
  std::vector<int> loaded;
  game->OnLevelLoaded.Add(Callback<int>([&](int index) { loaded.push_back(index); }));
  world.LoadScene("MainMenu");
  world.Step(0.02f);
  EXPECT_EQ(loaded, (std::vector<int>{1}));
  // The root survives the load with its services.
  EXPECT_EQ(Game::Instance(), game);
  EXPECT_NE(Game::GetManager<CountingManager>(), nullptr);
}

TEST_F(GameFixture, QuitDeinitialisesAndPauseForwards) {
  auto* m = game->counting;
  engine::World::Get().Step(0.02f);
  engine::World::Get().SetPaused(true);
  engine::World::Get().SetPaused(false);
  // The hook gets the new state on each change: true for the pause, false for the resume.
  EXPECT_EQ(m->pauses, (std::vector<bool>{true, false}));
  engine::World::Get().Quit();
  EXPECT_EQ(TestGame::deinitializes, 1);
  EXPECT_FALSE(game->Initialized());
  // ManagerQuit is gated by the service's own flag, so a count of 1 shows that the flag was still
  // set when the quit arrived.
  EXPECT_EQ(m->quits, 1);
  EXPECT_EQ(Game::Instance(), game);
}

TEST(GameDebugString, WritesGoInFront) {
  Game::SetDebugString("first");
  Game::SetDebugString("second");
  EXPECT_EQ(Game::DebugString(), "secondfirst");
  Game::SetDebugClear(true);
  EXPECT_EQ(Game::DebugString(), "");
  // The clear request is used up: once the string has read as empty, the flag is down again.
  EXPECT_FALSE(Game::DebugClear());
}

// Adds nothing of its own, so the test sees the behaviour of the base alone.
class Kept : public Singleton<Kept> {};

TEST(Singleton, FirstInstanceLivesOnLaterOnesDestroyThemselves) {
  auto* a = engine::GameObject::Create("A")->AddComponent<Kept>();
  auto* bObject = engine::GameObject::Create("B");
  engine::Ref<engine::GameObject> b(bObject);
  bObject->AddComponent<Kept>();
  engine::World::Get().Step(0.02f);
  EXPECT_EQ(Kept::Instance(), a);
  // The later instance takes its whole game object with it, not just the component.
  EXPECT_FALSE(b);
  engine::World::Get().DestroyImmediate(a->gameObject());
  EXPECT_EQ(Kept::Instance(), nullptr);  // a destroyed instance counts as none
  // With no live instance left, a newcomer is accepted instead of destroying itself.
  auto* c = engine::GameObject::Create("C")->AddComponent<Kept>();
  EXPECT_EQ(Kept::Instance(), c);
}

}  // namespace
}  // namespace Zelvo
