#pragma once
// A tutorial's test against the backend in this process: a fresh data
// folder, the record and the backend client signed in by device, the
// language service (English) and the scene loader with "MainMenu" in the
// build. A transport in front of the backend can refuse chosen requests,
// as a backend that says no.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "engine/testing/data_folder.h"
#include "engine/input/pointer_event.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/game.h"
#include "framework/core/player_prefs.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/online/game_services.h"
#include "game/tutorial/tutorial_prompts.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"
#include "platform/backend_transport.h"

namespace TutorialTesting {

using Json = platform::BackendData;

// Passes requests to the backend, but answers those named in `refuse` (by
// "@class" or "eventKey") with an error, each once.
class RefusingTransport : public platform::Transport {
 public:
  explicit RefusingTransport(std::shared_ptr<platform::Transport> inner) : inner_(std::move(inner)) {}
  void Send(std::string request, ReplyCallback onReply) override {
    const Json sent = Json::parse(request, nullptr, false);
    const std::string kind = sent.is_object() ? sent.value("@class", "") : "";
    const std::string key = sent.is_object() ? sent.value("eventKey", "") : "";
    kinds.push_back(key.empty() ? kind : key);
    for (const std::string& name : {kind, key})
      if (!name.empty() && refuse.erase(name)) {
        onReply(Json{{"error", {{"request", "REFUSED"}}}}.dump());
        return;
      }
    inner_->Send(std::move(request), std::move(onReply));
  }
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }
  void Poll() override { inner_->Poll(); }

  std::multiset<std::string> refuse;
  std::vector<std::string> kinds;  // every request sent, by its kind or event

 private:
  std::shared_ptr<platform::Transport> inner_;
};

class BackendRig : public Zelvo::Testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A folder of its own: tests run side by side in processes that may
    // share a time-drawn seed and this object's address.
    folder_.emplace("tutorial_test_");
    Net::GameServices::Options backend;
    backend.backend.hashStrength = server::HashStrength::Minimum;
    backend.record = backend.manager = Net::GameServices::Make::No;
    backend_ = Net::GameServices::Start(std::move(backend));
    ASSERT_TRUE(backend_);
    transport_ = std::make_shared<RefusingTransport>(backend_->Backend()->Transport());
    Net::GameServices::Options services;
    services.embedded = false;
    services.transport = transport_;
    services.backendClock = true;
    services_ = Net::GameServices::Start(std::move(services));
    ASSERT_TRUE(services_);
    engine::World::Get().DontDestroyOnLoad(services_->Root());
    breeds_ = DogList::Load("Dogs/DogList");
    ASSERT_TRUE(breeds_);
    Record().RefreshDogIndexing(*breeds_);

    l10n_ = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>();
    l10n_->LoadLanguage("English");
    Comp::MainGame::i18nManager = l10n_;
    loader_ = Zelvo::Game::AddManager<SceneLoader>();
    Comp::MainGame::sceneLoader = loader_;
    engine::World::Get().AddSceneToBuild("MainMenu", [this](engine::Scene& scene) { loaded_.push_back(scene.name()); });

    Manager().DeviceLoginPlayer("", {});
    Settle();
    ASSERT_TRUE(Manager().IsPlayerAuthenticated());
  }
  void TearDown() override {
    Comp::MainGame::i18nManager = nullptr;
    Comp::MainGame::sceneLoader = nullptr;
    Zelvo::Game::RemoveManager<SceneLoader>();
    Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
    platform::BackendClient::Instance().Reset();
    services_.reset();
    backend_.reset();
    // The record the tutorial saved lives in the process's preference store,
    // where the next test would load it as its own.
    Zelvo::PlayerPrefs::DeleteAll();
    folder_.reset();
    FrameTest::TearDown();
  }

  Data::GameData& Record() { return services_->Record().GameData(); }
  // A player of that name (the backend's) whose selected dog is that one, so named.
  void PlayerWithDog(const std::string& player, int dog, const std::string& dogName,
                     EnumKorvane::DogSex sex = EnumKorvane::DogSex::BOY) {
    Manager().PlayerChangeData(player, {});
    Settle();
    ASSERT_EQ(Manager().DisplayName(), player);
    Record().SelectedDog = dog;
    Record().DogsData[static_cast<std::size_t>(dog)].name = dogName;
    Record().DogsData[static_cast<std::size_t>(dog)].sex = sex;
  }
  Net::GameSparksManager& Manager() { return services_->Manager(); }

  // Frames until the backend has nothing left on its way.
  void Settle() {
    for (int i = 0; i < 200; ++i) {
      Frame();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  // Taps the named control as soon as a person could, tapping the screen
  // (the scripter's tap flag) to hurry its prompt; false when it never
  // becomes reachable.
  bool TapWhenReachable(TutorialScripter& scripter, std::string_view control, int frames = 400) {
    for (int i = 0; i < frames; ++i) {
      if (engine::UiDriver::Click(control)) {
        Frame();
        return true;
      }
      scripter.OnTouch(nullptr);
      Frame();
    }
    return false;
  }
  bool Until(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) Frame();
    return done();
  }

  std::optional<engine::ScopedDataFolder> folder_;
  std::optional<Net::GameServices> backend_, services_;
  std::shared_ptr<RefusingTransport> transport_;
  std::shared_ptr<const DogList> breeds_;
  Zelvo::I18n::LocalizationManager* l10n_ = nullptr;
  SceneLoader* loader_ = nullptr;
  std::vector<std::string> loaded_;
};

}  // namespace TutorialTesting
