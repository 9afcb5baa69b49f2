/*
 * Runs the game's root inside the engine world and checks what it leaves behind: the components on
 * its object, the static service fields, the recorded analytics calls, the log lines and the
 * stored record. The fixture sets the functions for the upper services and lists two scenes; a
 * test then calls Start, which builds the root and steps the world, before it pauses, quits, loads
 * a scene or raises an event. Log lines and removals share one trail, so their order can be
 * compared by position. Analytics calls pile up in one shared service, so tests that count them
 * clear it first.
 */
#include "game/foundation/main_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "framework/core/string_helper.h"
#include "framework/core/timer_manager.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/analytics/analytics_manager.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/input/input_manager.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/testing/foundation_test_support.h"
#include "platform/analytics_service.h"
#include "platform/build_settings.h"

namespace Comp {
namespace {

using Backend = FoundationTesting::ClockOnlyBackend;

struct MainGameTest : FoundationTesting::FoundationTest {
  engine::World& world = engine::World::Get();
  engine::GameObject* root = nullptr;
  MainGame* game = nullptr;
  std::vector<std::string> trail;  // engine and debug log lines, and the upper layer's removals, in order

  void SetUp() override {
    FoundationTest::SetUp();
    Zelvo::DebugLog::SetSink([this](Zelvo::DebugLog::Kind, std::string_view s) { trail.emplace_back(s); });
    // These have to be in place before BuildRoot, because the root calls them during its start-up.
    // The first adder returns null on purpose, which leaves localNotificationManager empty, while
    // its remover still writes to the trail so that its place at quit can be checked.
    MainGame::SetUpperServices({
        [this]() -> LocalNotificationManager* {
          trail.emplace_back("add LocalNotificationManager");
          return nullptr;
        },
        [this] { trail.emplace_back("remove LocalNotificationManager"); },
        []() -> Net::GameSparksClient* { return Zelvo::Game::AddManager<Backend>(); },
        [this] {
          trail.emplace_back("remove GameSparksManager");
          Zelvo::Game::RemoveManager<Backend>();
        },
    });
    // The order matters: "Empty" gets build index 0 and "MainMenu" index 1, the number the scene
    // test expects to hear.
    world.AddSceneToBuild("Empty", nullptr);
    world.AddSceneToBuild("MainMenu", nullptr);
  }
  void TearDown() override {
    // The sink captures this fixture, so it must be gone before the fixture is.
    Zelvo::DebugLog::SetSink(nullptr);
    FoundationTest::TearDown();
  }
  // The root as the boot scene builds it.
  void Start() {
    game = BuildRoot(DogList::Load("Dogs/DogList"));
    root = game->gameObject();
    world.Step();
  }
  // Counts the calls of that name since the last ClearCalls; each comparison adds 0 or 1.
  int Sent(const std::string& name) const {
    int n = 0;
    for (const auto& c : platform::AnalyticsService::Get().Calls()) n += c.name == name;
    return n;
  }
};

TEST_F(MainGameTest, TheServicesComeUpInTheirOrderWithTheirParameters) {
  // The capture has to exist before Start, since the pool size line checked below is logged while
  // the services come up.
  engine::LogCapture log;
  Start();
  std::vector<std::string> order;
  // The services (and the provider the ads service adds), in the order added.
  for (const auto& c : root->components()) {
    // Through a reference to a polymorphic object typeid gives the dynamic type, so the list holds
    // the concrete class names.
    const auto& component = *c;
    // Components that are neither a service nor the root are left out, so adding one of those to
    // the object does not disturb the comparison.
    if (dynamic_cast<Zelvo::Manager*>(c.get()) || dynamic_cast<MainGame*>(c.get()))
      order.push_back(Zelvo::ClassNameOf(typeid(component)));
  }
  // LocalNotificationManager is absent because its adder returned null, and ClockOnlyBackend
  // stands where the game's own backend client would.
  const std::vector<std::string> expected = {"MainGame",     "TimerManager",     "InputManager",
                                             "LocalizationManager", "DataManager", "SoundManager", "SceneLoader",
                                             "ClockOnlyBackend", "AdsManager", "AdMobProvider", "AnalyticsManager",
                                             "PurchaseManager2"};
  EXPECT_EQ(order, expected);
  // BuildRoot makes the object as "Root"; once start-up has run it carries this name.
  EXPECT_EQ(root->Name(), "Game");
  EXPECT_NE(MainGame::inputManager, nullptr);
  EXPECT_NE(MainGame::i18nManager, nullptr);
  ASSERT_NE(MainGame::dataManager, nullptr);
  EXPECT_EQ(MainGame::dataManager->dogList, game->dogList);
  EXPECT_EQ(MainGame::dataManager->GameData().DogsData.size(), game->dogList->list.size());
  EXPECT_NE(MainGame::sceneLoader, nullptr);
  EXPECT_NE(MainGame::gamesparksManager, nullptr);
  EXPECT_EQ(MainGame::localNotificationManager, nullptr);
  EXPECT_TRUE(log.Contains("SoundManager::Poolsize set to 32"));
  ASSERT_NE(MainGame::analyticsManager, nullptr);
  EXPECT_TRUE(MainGame::analyticsManager->AnalyticsServiceEnabled());
  EXPECT_TRUE(MainGame::analyticsManager->IsMobileDevice());
  ASSERT_NE(MainGame::purchaseManager, nullptr);
  EXPECT_TRUE(MainGame::purchaseManager->MustValidateOnServer());
  const auto& products = MainGame::purchaseManager->Products();
  // Asserted, not expected, because the lines below index up to 5. The product at index i ends in
  // i + 1, so index 5 is coinspack6.
  ASSERT_EQ(products.size(), 6u);
  const std::string package = platform::BuildSettings::Current().storePackageId;
  EXPECT_EQ(products[0].Id, package + ".coinspack1");
  EXPECT_FLOAT_EQ(products[1].Price, 3.99f);
  EXPECT_EQ(products[5].Id, package + ".coinspack6");
  EXPECT_FLOAT_EQ(products[5].Price, 14.99f);
  EXPECT_EQ(engine::Application::SleepTimeout(), -1);
  EXPECT_EQ(engine::Application::TargetFrameRate(), 30);
  EXPECT_TRUE(platform::AnalyticsService::Get().Enabled());
  EXPECT_TRUE(platform::AnalyticsService::Get().DeviceStatsEnabled());
  EXPECT_FALSE(game->RemoteSettingsUpdated());
}

TEST_F(MainGameTest, QuitSavesBetweenTheFirstAndTheSecondGroupOfRemovals) {
  Start();
  MainGame::dataManager->GameData().SoftCurrency = 1234;
  engine::LogCapture log;
  // Drops the start-up lines, so a position found below belongs to the quit.
  trail.clear();
  // SetSink hands back the sink it replaces, which is restored after the quit. Meanwhile engine
  // log lines join the debug log lines in the trail; without that, lines from the two logs could
  // not be put in order.
  auto track = engine::Log::SetSink([this](engine::LogLevel, std::string_view s) { trail.emplace_back(s); });
  world.Quit();
  engine::Log::SetSink(track);
  // A line that is not in the trail gets the trail's size as its position. That is why the first
  // line is asserted to lie below the size before the others are compared with it.
  auto at = [&](const std::string& line) {
    return std::find(trail.begin(), trail.end(), line) - trail.begin();
  };
  ASSERT_LT(at("Korvane::DeInitialize()"), static_cast<long>(trail.size()));
  EXPECT_LT(at("Korvane::DeInitialize()"), at("InputManager::DeInitialize()"));
  EXPECT_LT(at("InputManager::DeInitialize()"), at("Data saved"));
  EXPECT_LT(at("Data saved"), at("remove LocalNotificationManager"));
  EXPECT_LT(at("remove LocalNotificationManager"), at("remove GameSparksManager"));
  // The pointers are turned into flags before the loop starts, so the six lookups all describe the
  // state right after the quit.
  for (bool present : {Zelvo::Game::GetManager<Zelvo::Timer::TimerManager>() != nullptr,
                     Zelvo::Game::GetManager<Zelvo::In::InputManager>() != nullptr,
                     Zelvo::Game::GetManager<Data::DataManager>() != nullptr,
                     Zelvo::Game::GetManager<Zelvo::Sound::SoundManager>() != nullptr,
                     Zelvo::Game::GetManager<SceneLoader>() != nullptr, Zelvo::Game::GetManager<Backend>() != nullptr})
    EXPECT_FALSE(present);
  // The ads, analytics and purchase services are not among the removals at quit, so they can still
  // be found.
  EXPECT_NE(Zelvo::Game::GetManager<Zelvo::Ads::AdsManager>(), nullptr);
  EXPECT_NE(Zelvo::Game::GetManager<Zelvo::Analytics::AnalyticsManager>(), nullptr);
  EXPECT_NE(Zelvo::Game::GetManager<Zelvo::Purchase::PurchaseManager2>(), nullptr);
  // Only the pointer is compared: GetManager no longer finds this service, so a field that is set
  // does not prove that its service is still there.
  EXPECT_NE(MainGame::dataManager, nullptr) << "the fields keep their values";
}

TEST_F(MainGameTest, EachStayInTheForegroundIsOneSessionAndTheFirstSessionOnePerInstall) {
  Start();
  ASSERT_NE(game->FirstSessionAnalytics(), nullptr);
  // The flag is already set once start-up has filed the event, before any pause has sent it.
  EXPECT_TRUE(MainGame::dataManager->GameData().Analytics_FirstSession_Sent);
  auto& board = Zelvo::Game::Blackboard();
  // Set before the first pause, because the first-session event takes its counts from the
  // blackboard when it is reported, not when it is filed.
  board.SetVariable(BlackBoardVariables::BlackBoard_Session_Matches_Started, 3, true);
  board.SetVariable(BlackBoardVariables::BlackBoard_Minigame_Completed, 2, true);
  platform::AnalyticsService::Get().ClearCalls();

  // Each turn is one stay: the pause reports it and the resume opens the next. The total must read
  // 1, 2, 3; if sessions already sent were kept and sent again, it would read 1, 3, 6. The
  // first-session count stays at 1 throughout.
  for (int stay = 1; stay <= 3; ++stay) {
    SCOPED_TRACE(stay);
    world.SetPaused(true);
    world.Step();
    EXPECT_EQ(Sent("Session"), stay) << "one per pause, not one per session so far";
    EXPECT_EQ(Sent("FirstSession"), 1);
    world.SetPaused(false);
    world.Step();
  }
  const auto& calls = platform::AnalyticsService::Get().Calls();
  auto first = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.name == "FirstSession"; });
  // The iterator is dereferenced below, so a missing event has to stop the test here. The
  // completed matches were never put on the blackboard and are reported as 0.
  ASSERT_NE(first, calls.end());
  EXPECT_EQ(first->properties.at("Num_Match_Started").As<std::int64_t>(), 3);
  EXPECT_EQ(first->properties.at("Num_Minigame_Completed").As<std::int64_t>(), 2);
  EXPECT_EQ(first->properties.at("Num_Match_Completed").As<std::int64_t>(), 0);
  EXPECT_TRUE(first->properties.at("TotalTime").Is<std::string>());

  // Saved on the way to the background: the next start files no first session.
  const auto stored = Zelvo::StringHelper::Load<Data::GameData>(Zelvo::PlayerPrefs::GetString(Data::DataManager::GameDataKey));
  EXPECT_TRUE(stored.Analytics_FirstSession_Sent);
}

TEST_F(MainGameTest, TheFirstSessionIsFiledOncePerInstallThoughTheNewPlayerResetFollows) {
  Start();
  ASSERT_NE(game->FirstSessionAnalytics(), nullptr);
  // Sign-in finds a new backend player: the record starts over.
  MainGame::dataManager->GameData().HardReset(*game->dogList);
  // Set after the reset and just before the quit, so finding 4 in the event shows that quitting
  // fills in the counts afresh.
  Zelvo::Game::Blackboard().SetVariable(BlackBoardVariables::BlackBoard_Session_Matches_Started, 4, true);
  platform::AnalyticsService::Get().ClearCalls();
  world.Quit();

  // Quitting reports it with its counts, as a pause would.
  const auto& calls = platform::AnalyticsService::Get().Calls();
  auto first = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.name == "FirstSession"; });
  ASSERT_NE(first, calls.end());
  EXPECT_EQ(first->properties.at("Num_Match_Started").As<std::int64_t>(), 4);
  // And the next start of this installation files none.
  const auto stored = Zelvo::StringHelper::Load<Data::GameData>(Zelvo::PlayerPrefs::GetString(Data::DataManager::GameDataKey));
  EXPECT_TRUE(stored.Analytics_FirstSession_Sent);
}

TEST_F(MainGameTest, ALoadedSceneIsRecordedAndAnnounced) {
  Start();
  std::vector<int> heard;
  auto heardLevel = Zelvo::Notifications<int>::Connect(MainGame::kOnLevelLoadedEvent,
                                                       Zelvo::Callback<int>([&](int i) { heard.push_back(i); }));
  // "MainMenu" is the second scene listed, so listeners must hear 1 exactly once and the
  // blackboard must hold the same index.
  world.LoadScene("MainMenu");
  world.Step();
  EXPECT_EQ(heard, std::vector<int>{1});
  EXPECT_EQ(Zelvo::Game::Blackboard().GetVariable<int>("loadedlevel", true), 1);
}

TEST_F(MainGameTest, TheMenuAndLoadingMusicPlayOnTheirEvents) {
  Start();
  // Guards the comparison at the end, which reads the clip through this pointer.
  ASSERT_NE(game->menuMusic, nullptr);
  Zelvo::Notifications<>::Invoke("PlayMenuMusic");
  world.Step();
  ASSERT_NE(MainGame::soundManager->MusicSource(), nullptr);
  // Compares the clip itself, so another track playing would not pass.
  EXPECT_EQ(MainGame::soundManager->MusicSource()->clip, game->menuMusic->audio);
}

}  // namespace
}  // namespace Comp
