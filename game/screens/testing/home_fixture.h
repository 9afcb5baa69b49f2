#pragma once
// The home scene as the game builds it, on the backend in this process, for
// the tests of the screens on it and of the tutorials over it: a signed-in
// player with the first dog adopted, the clocks fixed, a fresh data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "engine/app/application.h"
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

class HomeSceneFixture : public ::testing::Test {
 protected:
  static constexpr std::int64_t kStartMs = 1798380000000;  // 2026-12-27 14:00 UTC

  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("home_rig_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder_);
    engine::Application::SetDataPath(folder_);
    Zelvo::PlayerPrefs::DeleteAll();
    platform::Store::Get().Restart();
    clock_ = std::make_shared<engine::ManualClock>(kStartMs, 60);
    engine::Time::SetClock(clock_);
    run_.out = &out_;
    run_.clock = clock_;
    run_.configure = [this](Net::GameServices::Options& options) {
      Configure(options);
      options.backend.clock = serverClock_;
    };
    ASSERT_TRUE(HomeDemo::StartServices(run_)) << out_.str();
    ServicesStarted();
    ASSERT_TRUE(HomeDemo::SignIn(run_)) << out_.str();
    ASSERT_TRUE(HomeDemo::EnsureAdoptedDog(run_)) << out_.str();
    if (pastTheGift_) {
      ASSERT_TRUE(HomeDemo::PastTheGift(run_)) << out_.str();
    }
    ASSERT_TRUE(HomeDemo::OpenHome(run_)) << out_.str();
  }
  void TearDown() override {
    HomeDemo::Finish(run_);
    platform::Store::Get().Restart();
    Zelvo::PlayerPrefs::DeleteAll();
    engine::Time::SetClock(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // What a derived fixture adds to the services' options, and once they run.
  virtual void Configure(Net::GameServices::Options&) {}
  virtual void ServicesStarted() {}

  // Set before SetUp: the account past the gift tutorial, its tabs open.
  bool pastTheGift_ = false;

  Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }
  Net::GameSparksManager& Online() { return run_.services->Manager(); }
  server::BackendService& Backend() { return run_.services->Backend()->Service(); }
  engine::GameObject* Root() { return run_.home.root; }
  void Settle() { ShelterDemo::Settle(run_); }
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
    run_.Frames(1);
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

  engine::World world_;
  engine::World::Current current_ = world_.MakeCurrent();
  std::filesystem::path folder_;
  std::shared_ptr<engine::ManualClock> clock_;
  std::shared_ptr<server::ManualClock> serverClock_ = std::make_shared<server::ManualClock>(kStartMs);
  std::ostringstream out_;
  HomeDemo::Run run_;
};
