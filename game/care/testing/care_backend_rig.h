#pragma once
// The care activities against the backend embedded in the process: a
// signed-in player with an adopted, selected dog, the sound service, the
// home yard with its dog, a finger, and every event key the client sent
// (with the replies to the first `drops` of one key lost on the way).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "framework/services/testing/vendor_test_support.h"
#include "game/care/testing/care_test_support.h"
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
class LossyTransport : public platform::Transport {
 public:
  explicit LossyTransport(std::shared_ptr<platform::Transport> inner) : inner_(std::move(inner)) {}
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

  std::string dropKey;
  int drops = 0;
  std::vector<std::string> sent;  // event keys in order ("" for other requests)

 private:
  std::shared_ptr<platform::Transport> inner_;
};

class BackendYard {
 public:
  // The player signed in with dog 0 adopted and selected, the yard built;
  // then what the backend was sent so far is forgotten.
  void Open() {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("care_road_" + std::to_string(rd()) + std::to_string(rd()));
    engine::Application::SetDataPath(folder_);
    if (!Zelvo::Game::Instance()) engine::GameObject::Create("Root")->AddComponent<Zelvo::Testing::BareGame>();
    Net::GameServices::Options backend;
    backend.backend.hashStrength = server::HashStrength::Minimum;
    backend.record = backend.manager = Net::GameServices::Make::No;
    backend_ = Net::GameServices::Start(std::move(backend));
    ASSERT_TRUE(backend_);
    transport_ = std::make_shared<LossyTransport>(backend_->Backend()->Transport());
    Net::GameServices::Options client;
    client.embedded = false;
    client.transport = transport_;
    services_ = Net::GameServices::Start(std::move(client));
    ASSERT_TRUE(services_);
    Record().RefreshDogIndexing(Net::testing::Catalogue(4));
    manager_ = &services_->Manager();
    sound_ = Zelvo::Game::AddManager<Zelvo::Sound::SoundManager>({std::any(32)});
    fields_.Set(Comp::MainGame::soundManager, sound_);
    manager_->DeviceLoginPlayer({});
    Settle();
    ASSERT_TRUE(manager_->IsPlayerAuthenticated());
    // The adopted dog, and the server's clock known.
    manager_->UnlockDog(0, "Rex", EnumKorvane::DogSex::BOY, "Tutorial", {});
    manager_->Get_ServerTime();
    Settle();
    ASSERT_TRUE(Record().DogsData.at(0).adopted);
    Record().SelectedDog = 0;
    transport_->sent.clear();  // the adoption's own reports
    home_.Build();
    added_ = Zelvo::Notifications<int>::Connect(UsedEvents::AddSoftCoins,
                                                Zelvo::Callback<int>([this](int n) { added.push_back(n); }));
  }
  void Close() {
    added_.Disconnect();
    fields_.Restore();
    Zelvo::Game::RemoveManager<Zelvo::Sound::SoundManager>();
    platform::BackendClient::Instance().Reset();
    services_.reset();
    backend_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      finger_.Hold();
      engine::World::Get().Step(1.0f / 30.0f);
    }
  }
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      Frame();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  Data::GameData& Record() { return services_->Record().GameData(); }
  int CountSent(std::string_view key) const {
    return static_cast<int>(std::count(transport_->sent.begin(), transport_->sent.end(), key));
  }

  std::filesystem::path folder_;
  std::optional<Net::GameServices> backend_;
  std::shared_ptr<LossyTransport> transport_;
  std::optional<Net::GameServices> services_;
  Net::GameSparksManager* manager_ = nullptr;
  Zelvo::Sound::SoundManager* sound_ = nullptr;
  Comp::ServiceFields fields_;
  Yard home_;
  Finger finger_;
  std::vector<int> added;  // "AddSoftCoins" as the counter heard it
  engine::Connection added_;
};

}  // namespace CareTesting
