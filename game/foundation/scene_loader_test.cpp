/*
 * Two fixtures test the two ends of the loading-screen events. SceneLoaderTest runs a real
 * SceneLoader on stepped frames and stamps the events and scene switches with game time, so the
 * tests compare moments rather than calls. LoadScreenTest sends the same events by hand to a built
 * loading screen and looks at which panels are active. Both depend on stepping the world, since
 * delays pass only with its frames.
 */
#include "game/foundation/scene_loader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/testing/foundation_test_support.h"
#include "game/foundation/ui_load_screen.h"
#include "game/foundation/used_events.h"

namespace {

// Records the loading-screen events and the scene switches with their game time.
struct SceneLoaderTest : ::testing::Test {
  FoundationTesting::KeptBootFacts bootFacts;  // the match scene's name the tests set
  engine::World& world = engine::World::Get();
  SceneLoader* loader = nullptr;
  std::vector<std::pair<std::string, double>> events;
  // The callbacks are fields because TearDown must hand the same objects to RemoveListener.
  Zelvo::Callback<> onEnable{[this] { events.emplace_back("Enable", engine::Time::GameTime()); }};
  Zelvo::Callback<> onDisable{[this] { events.emplace_back("Disable", engine::Time::GameTime()); }};
  engine::Connection token;

  void SetUp() override {
    // The loader refuses names outside the build, so the scenes used here are registered first.
    for (const char* name : {"Empty", "MainMenu", "Gameplayv7"}) world.AddSceneToBuild(name, nullptr);
    auto* root = engine::GameObject::Create("Game");
    // Keeps the loader alive through the scene switch, as the tests still question it afterwards.
    world.DontDestroyOnLoad(root);
    loader = root->AddComponent<SceneLoader>();
    loader->Initialize({});
    Zelvo::Notifications<>::AddListener(UsedEvents::EnableLoadingScreen, onEnable);
    Zelvo::Notifications<>::AddListener(UsedEvents::DisableLoadingScreen, onDisable);
    token = world.SceneLoaded().Connect([this](const engine::Scene& s) {
      events.emplace_back("Loaded " + s.name(), engine::Time::GameTime());
    });
    world.Step();  // calls come from inside frames
  }
  // The listeners capture this fixture, so they must be off the bus before it is destroyed.
  void TearDown() override {
    token.Disconnect();
    Zelvo::Notifications<>::RemoveListener(UsedEvents::EnableLoadingScreen, onEnable);
    Zelvo::Notifications<>::RemoveListener(UsedEvents::DisableLoadingScreen, onDisable);
  }

  // Gives the first time the event was recorded, or -1 if it never was; game time is not negative,
  // so a check against 0 tells the two apart.
  double TimeOf(const std::string& what) const {
    for (const auto& [name, at] : events)
      if (name == what) return at;
    return -1;
  }
  void RunSeconds(double seconds) {
    // The small tolerance in the loop below keeps rounding in the summed frame times from adding
    // one more frame.
    const double end = engine::Time::GameTime() + seconds;
    while (engine::Time::GameTime() < end - 1e-6) world.Step();
  }
};

TEST_F(SceneLoaderTest, WithoutAMinimumTheLoadAloneSetsTheTimes) {
  // With a minimum of 0 the time condition is met at once, so the load's progress alone ends the
  // wait.
  world.SetBackgroundLoadFrames(6);  // 0.9 reached after six frames
  const double start = engine::Time::GameTime();
  loader->LoadScene(ScenesNames::MainMenu, 0);
  EXPECT_TRUE(loader->IsLoading());
  RunSeconds(2);
  const double enable = TimeOf("Enable") - start;
  const double loaded = TimeOf("Loaded MainMenu") - start;
  // Six frames of loading and one to notice it, at 30 frames a second, give about 0.23 s.
  EXPECT_NEAR(enable, 7.0 / 30, 0.04);
  EXPECT_NEAR(loaded - enable, 0.9, 0.04);
  // One Enable, one Loaded and one Disable: nothing was sent twice.
  EXPECT_EQ(events.size(), 3u);
  // The loader sends Disable from its own handler of the scene-loaded signal, hence in the same
  // frame.
  EXPECT_DOUBLE_EQ(TimeOf("Disable") - start, loaded);
  EXPECT_FALSE(loader->IsLoading());
  EXPECT_EQ(loader->CurrentLoadingSceneName(), "MainMenu");
}

TEST_F(SceneLoaderTest, AQuickLoadWaitsForTheMinimumTime) {
  // The load is ready almost at once, so the time share is what limits the reported progress.
  world.SetBackgroundLoadFrames(1);
  const double start = engine::Time::GameTime();
  loader->LoadScene(ScenesNames::MainMenu, 1.0f);
  RunSeconds(0.5);
  // Half of the 1 s minimum has passed: min(1, 0.5 / 1) is 0.5.
  EXPECT_NEAR(loader->CurrentLoadingProgress(), 0.5f, 0.05f);
  RunSeconds(2);
  EXPECT_NEAR(TimeOf("Enable") - start, 1.0, 0.05);
  // The minimum of 1 s plus the hold of 0.9 s.
  EXPECT_NEAR(TimeOf("Loaded MainMenu") - start, 1.9, 0.05);
}

TEST_F(SceneLoaderTest, TheMatchSceneKeepsTheLoadingScreen) {
  // The name must be set first: the loader compares the arriving scene with it to decide whether
  // to send Disable.
  ASSERT_TRUE(ScenesNames::SetGameplay("Gameplayv7"));
  loader->LoadScene(ScenesNames::Gameplay(), 0);
  RunSeconds(2);
  EXPECT_GE(TimeOf("Loaded Gameplayv7"), 0);
  // Below 0 means that no Disable was recorded.
  EXPECT_LT(TimeOf("Disable"), 0);
}

TEST_F(SceneLoaderTest, UnknownScenesAndSecondRequestsAreRefusedWithALogLine) {
  engine::LogCapture log;
  loader->LoadScene("Nowhere", 0);
  // The name is refused before an engine operation is made, so nothing counts as loading.
  EXPECT_FALSE(loader->IsLoading());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SceneLoader::LoadScene: \"Nowhere\" is not a scene of the build"));

  loader->LoadScene(ScenesNames::MainMenu, 0);
  // No frame has passed since the request above, yet the loader is already busy: the routine
  // creates its operation before its first wait.
  loader->LoadScene(ScenesNames::Empty, 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"Empty\" ignored while \"MainMenu\" is loading"));
  RunSeconds(3);
  EXPECT_GE(TimeOf("Loaded MainMenu"), 0);
  EXPECT_LT(TimeOf("Loaded Empty"), 0);
  // A second routine would have announced the loading screen again.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == "Enable"; }), 1);

  // Once the first load is over, the next one is taken.
  loader->LoadScene(ScenesNames::Empty, 0);
  RunSeconds(3);
  EXPECT_GE(TimeOf("Loaded Empty"), 0);
}

TEST_F(SceneLoaderTest, TheMatchSceneNameTakesOnlyScenesOfTheBuild) {
  engine::LogCapture log;
  EXPECT_FALSE(ScenesNames::SetGameplay("Gameplayv5"));
  // A refusal leaves the held name as it was, here still empty.
  EXPECT_EQ(ScenesNames::Gameplay(), "");
  EXPECT_TRUE(ScenesNames::SetGameplay("Gameplayv7"));
  EXPECT_FALSE(ScenesNames::SetGameplay(""));
  EXPECT_EQ(ScenesNames::Gameplay(), "Gameplayv7");
  // One line for the unknown name and one for the empty name; the accepted name logs no error.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

// A panel that shows and hides at once.
class InstantPanel : public PanelFade {
 public:
  // Lets a test tell a panel that was left alone from one that was told to hide while already
  // hidden.
  int disables = 0;
  void Enable(Zelvo::Callback<>) override { gameObject()->SetActive(true); }
  void Disable() override {
    ++disables;
    gameObject()->SetActive(false);
  }
  bool PanelEnabled() const override { return gameObject()->activeSelf(); }
};

struct LoadScreenTest : ::testing::Test {
  InstantPanel* black = nullptr;
  InstantPanel* loading = nullptr;
  engine::GameObject* screen = nullptr;
  // The loading screen as the game builds it, its panels showing at once.
  void SetUp() override {
    UI_LoadScreen* ui = BuildLoadingScreen(PanelOf<InstantPanel>(), DogList::Load("Dogs/DogList"));
    screen = ui->gameObject();
    // The casts hold because the panels were built from InstantPanel just above.
    black = static_cast<InstantPanel*>(ui->blackFadePanel.Get());
    loading = static_cast<InstantPanel*>(ui->loadingScreenPanel.Get());
    engine::World::Get().Step(0.05f);
  }
  // Fixed steps of 0.05 s make the delay countable: four frames are 0.2 s.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::World::Get().Step(0.05f);
  }
};

TEST_F(LoadScreenTest, TheLoadingPanelFollowsTheBlackFadeAfterAFifthOfASecond) {
  Zelvo::Notifications<>::Invoke(UsedEvents::EnableLoadingScreen);
  EXPECT_TRUE(black->gameObject()->activeSelf());
  EXPECT_FALSE(loading->gameObject()->activeSelf());
  // 3 x 0.05 = 0.15 s, still short of the 0.2 s delay; the next frame reaches it.
  Frames(3);
  EXPECT_FALSE(loading->gameObject()->activeSelf());
  Frames(1);
  EXPECT_TRUE(loading->gameObject()->activeSelf());

  engine::LogCapture log;
  Zelvo::Notifications<>::Invoke(UsedEvents::DisableLoadingScreen);
  // Hiding has no delay: both panels are off without a frame in between.
  EXPECT_FALSE(black->gameObject()->activeSelf());
  EXPECT_FALSE(loading->gameObject()->activeSelf());
  EXPECT_TRUE(log.Contains("Received DisableLoadingScreen"));
  EXPECT_TRUE(log.Contains("loadingScreenPanel.DisableLoadingScreen"));
  EXPECT_TRUE(log.Contains("blackFadePanelDisableLoadingScreen"));
}

// Disable does not cancel the delayed show already under way, so the loading panel appears after
// the black fade has gone.
TEST_F(LoadScreenTest, AnEarlyDisableHidesTheBlackFadeAndTheLoadingPanelStillComes) {
  Zelvo::Notifications<>::Invoke(UsedEvents::EnableLoadingScreen);
  Frames(1);
  Zelvo::Notifications<>::Invoke(UsedEvents::DisableLoadingScreen);
  EXPECT_FALSE(black->gameObject()->activeSelf());
  EXPECT_EQ(loading->disables, 0);  // not active yet: left alone
  // With the frame before, 5 x 0.05 = 0.25 s, past the delay.
  Frames(4);
  EXPECT_TRUE(loading->gameObject()->activeSelf());
}

TEST_F(LoadScreenTest, ADestroyedScreenStopsListening) {
  // Destroys the screen at once rather than at a frame's end, so the event below meets no live
  // listener.
  engine::DestroyImmediate(screen);
  Zelvo::Notifications<>::Invoke(UsedEvents::EnableLoadingScreen);  // must not reach freed panels
  SUCCEED();
}

}  // namespace
