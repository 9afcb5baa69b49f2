#pragma once
// Test support for the care activities against the backend embedded in the
// process: a player signed in by device with its first dog adopted and the
// server's clock known, its client's requests going through a transport
// that keeps the event keys it sent and can lose the replies to some; and
// on top of that, the home yard with its dog, the sound service and a finger.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/testing/data_folder.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "framework/services/testing/vendor_test_support.h"
#include "game/care/testing/care_test_support.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/service_fields.h"
#include "game/foundation/used_events.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/testing/online_test_support.h"
#include "platform/backend_client.h"

namespace CareTesting {

// Between the client and the backend: the replies to the first `drops`
// events of the named key never come back.
class SentLog : public platform::Transport {
 public:
  explicit SentLog(std::shared_ptr<platform::Transport> inner) : inner_(std::move(inner)) {}
  void Send(std::string request, ReplyCallback onReply) override {
    const platform::BackendData parsed = platform::BackendData::parse(request, nullptr, false);
    const std::string key = parsed.is_object() ? parsed.value("eventKey", "") : "";
    sent.push_back(key);
    if (!key.empty() && key == dropKey && drops > 0) {
      --drops;
      return inner_->Send(std::move(request), [](std::string) {});
    }
    inner_->Send(std::move(request), std::move(onReply));
  }
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }
  int Count(std::string_view key) const { return static_cast<int>(std::count(sent.begin(), sent.end(), key)); }

  std::string dropKey;
  int drops = 0;
  std::vector<std::string> sent;  // event keys in order ("" for other requests)

 private:
  std::shared_ptr<platform::Transport> inner_;
};

struct HomeAccount {
  std::optional<engine::ScopedDataFolder> dataFolder;
  std::optional<Net::GameServices> backend;
  std::shared_ptr<SentLog> transport;
  std::optional<Net::GameServices> services;
  Net::GameSparksManager* manager = nullptr;
  // Steps one frame; the test's own (a finger held, say).
  std::function<void()> frame;
  // Runs just before the sign-in (services the sign-in may reach).
  std::function<void()> beforeSignIn;

  // A fresh folder, the backend and the client, a new player's record,
  // the sign-in, dog 0 adopted as "Rex", the server's clock read. The
  // keys sent on the way are forgotten.
  void Open(bool backendClock = false) {
    dataFolder.emplace("care_");
    if (!Zelvo::Game::Instance()) engine::GameObject::Create("Root")->AddComponent<Zelvo::Testing::BareGame>();
    Net::GameServices::Options server;
    server.backend.hashStrength = server::HashStrength::Minimum;
    server.record = server.manager = Net::GameServices::Make::No;
    backend = Net::GameServices::Start(std::move(server));
    ASSERT_TRUE(backend);
    transport = std::make_shared<SentLog>(backend->Backend()->Transport());
    Net::GameServices::Options client;
    client.embedded = false;
    client.transport = transport;
    client.backendClock = backendClock;
    services = Net::GameServices::Start(std::move(client));
    ASSERT_TRUE(services);
    // The preference store is the process's: a record an earlier test of it left is not this player's.
    Record() = Data::GameData();
    Record().RefreshDogIndexing(Net::testing::Catalogue(4));
    manager = &services->Manager();
    if (beforeSignIn) beforeSignIn();
    manager->DeviceLoginPlayer({});
    Settle();
    ASSERT_TRUE(manager->IsPlayerAuthenticated());
    manager->UnlockDog(0, "Rex", EnumKorvane::DogSex::BOY, "Tutorial", {});
    manager->Get_ServerTime();
    Settle();
    ASSERT_TRUE(Record().DogsData.at(0).adopted);
    Record().SelectedDog = 0;
    transport->sent.clear();
  }
  void Close() {
    platform::BackendClient::Instance().Reset();
    services.reset();
    backend.reset();
    dataFolder.reset();
  }

  // Frames until no request waits for its reply (at least five).
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      Step();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  void Step() {
    if (frame) frame();
    else engine::World::Get().Step(1.0f / 30.0f);
  }
  Data::GameData& Record() { return services->Record().GameData(); }
};

// The signed-in player with dog 0 adopted and selected, the sound service,
// the home yard with its dog, a finger held each frame, and the coins the
// counter was told to add.
class BackendYard {
 public:
  void Open() {
    account_.frame = [this] {
      finger_.Hold();
      engine::World::Get().Step(1.0f / 30.0f);
    };
    account_.beforeSignIn = [this] {
      sound_ = Zelvo::Game::AddManager<Zelvo::Sound::SoundManager>({std::any(32)});
      fields_.Set(Comp::MainGame::soundManager, sound_);
    };
    account_.Open();
    if (::testing::Test::HasFatalFailure()) return;
    transport_ = account_.transport.get();
    manager_ = account_.manager;
    home_.Build();
    added_ = Zelvo::Notifications<int>::Connect(UsedEvents::AddSoftCoins,
                                                Zelvo::Callback<int>([this](int n) { added.push_back(n); }));
  }
  void Close() {
    added_.Disconnect();
    fields_.Restore();
    Zelvo::Game::RemoveManager<Zelvo::Sound::SoundManager>();
    account_.Close();
  }

  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) account_.Step();
  }
  void Settle() { account_.Settle(); }
  Data::GameData& Record() { return account_.Record(); }
  int CountSent(std::string_view key) const { return account_.transport->Count(key); }

  HomeAccount account_;
  SentLog* transport_ = nullptr;
  Net::GameSparksManager* manager_ = nullptr;
  Zelvo::Sound::SoundManager* sound_ = nullptr;
  Comp::ServiceFields fields_;
  Yard home_;
  Finger finger_;
  std::vector<int> added;  // "AddSoftCoins" as the counter heard it
  engine::Connection added_;
};

}  // namespace CareTesting
