#pragma once
// The one test rig of the home scene as the game builds it, on the backend in
// this process, for the tests of the screens on it and of the tutorials over
// it: a world of its own, a fresh data folder (made with the rig) with the
// store restarted into it, the device clock fixed, and a player who signed in
// by device and adopted the free first dog; then the home scene loaded
// through the scene loader as the game loads it. HomeSceneFixture (home_fixture.h) is this rig
// as a GoogleTest fixture that opens the home in SetUp.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/testing/data_folder.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "framework/services/input/input_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/demo/shelter_demo.h"
#include "platform/store.h"

namespace HomeTesting {

class HomeRig {
 public:
  static constexpr std::int64_t kStartMs = 1798380000000;  // 2026-12-27 14:00 UTC

  // Set before Open. The backend's clock (none: its own); more changes to the
  // services' options; what runs once the services do; the account past the
  // gift tutorial, its tabs open.
  std::shared_ptr<server::ManualClock> serverClock;
  std::function<void(Net::GameServices::Options&)> configure;
  std::function<void()> servicesStarted;
  bool pastTheGift = false;

  // The device's clock at utcMs, offsetMinutes east of UTC. A step that
  // fails is a fatal failure of the test.
  void Open(std::int64_t utcMs, int offsetMinutes) {
    // The preference store and the store's ledger take the folder in use.
    Zelvo::PlayerPrefs::DeleteAll();
    platform::Store::Get().Restart();
    clock = std::make_shared<engine::ManualClock>(utcMs, offsetMinutes);
    engine::Time::SetClock(clock);
    run.out = &out;
    run.clock = clock;
    run.configure = [this](Net::GameServices::Options& options) {
      if (configure) configure(options);
      if (serverClock) options.backend.clock = serverClock;
    };
    ASSERT_TRUE(HomeDemo::StartServices(run)) << out.str();
    if (servicesStarted) servicesStarted();
    ASSERT_TRUE(HomeDemo::SignIn(run)) << out.str();
    ASSERT_TRUE(HomeDemo::EnsureAdoptedDog(run)) << out.str();
    if (pastTheGift) {
      ASSERT_TRUE(HomeDemo::PastTheGift(run)) << out.str();
    }
  }
  void Close() {
    HomeDemo::Finish(run);
    platform::Store::Get().Restart();
    Zelvo::PlayerPrefs::DeleteAll();
    engine::Time::SetClock(nullptr);
  }
  HUD_MainMenu* OpenHome() {
    EXPECT_TRUE(HomeDemo::OpenHome(run)) << out.str();
    return run.home.screen;
  }

  Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }
  Net::GameSparksManager& Online() { return run.services->Manager(); }
  server::BackendService& Backend() { return run.services->Backend()->Service(); }
  engine::GameObject* Root() { return run.home.root; }
  void Settle() { ShelterDemo::Settle(run); }
  // The backend's balances, read again.
  void ReadBack() {
    Online().RefreshPlayerData({});
    Settle();
  }
  bool Shown(std::string_view path) {
    const engine::GameObject* go = engine::tree::Find(Root(), path);
    return go && engine::UiDriver::IsShown(go);
  }
  std::string TextAt(std::string_view path) {
    const engine::Text* t = engine::tree::Find<engine::Text>(Root(), path);
    return t ? t->text : "(none)";
  }
  void Click(std::string_view path) {
    engine::Button* button = engine::tree::Find<engine::Button>(Root(), path);
    ASSERT_TRUE(button) << path;
    ASSERT_TRUE(engine::UiDriver::Click(button)) << path;
    Settle();
  }
  // A finger down anywhere, as the input service raises it.
  void Touch() {
    Zelvo::Raise(Zelvo::In::InputManager::kTouchStartEvent, std::make_shared<Zelvo::In::TouchEx>(0, 10.0f, 10.0f));
    run.Frames(1);
  }
  // Bones and cards by the developers' grant on a test account, read back.
  void Grant(int bones, const std::string& card = "", int cards = 0) {
    ASSERT_TRUE(Backend().SetTestAccount(Online().PlayerID(), true));
    if (bones > 0) Online().Grant_SoftCoins(bones, {});
    if (cards > 0) Online().Grant_Card(card, cards);
    Settle();
    Backend().SetTestAccount(Online().PlayerID(), false);
    ReadBack();
  }

  // The data folder outlives the world, whose objects may still write to it.
  engine::ScopedDataFolder dataFolder{"home_test_"};
  const std::filesystem::path& folder = dataFolder.path();
  engine::World world;
  engine::World::Current current = world.MakeCurrent();
  std::shared_ptr<engine::ManualClock> clock;
  std::ostringstream out;
  HomeDemo::Run run;
};

}  // namespace HomeTesting
