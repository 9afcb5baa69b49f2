#pragma once
// The intro against the backend in this process: a fresh data folder, the
// record and the backend client signed in by device, the language service
// (English), the scene loader with "MainMenu" in the build, and the scene
// "Tutorial_Intro" built. A transport in front of the backend can refuse
// chosen requests, as a backend that says no.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/world.h"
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
#include "game/online/game_sparks_manager.h"
#include "game/tutorial/tutorial_intro_scene.h"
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

class IntroRig : public Zelvo::Testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("intro_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    engine::Application::SetDataPath(folder_);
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
    intro_ = BuildTutorialIntro(breeds_);
    Frame();
  }
  void TearDown() override {
    Comp::MainGame::i18nManager = nullptr;
    Comp::MainGame::sceneLoader = nullptr;
    Zelvo::Game::RemoveManager<SceneLoader>();
    Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
    platform::BackendClient::Instance().Reset();
    services_.reset();
    backend_.reset();
    // The record the intro saved lives in the process's preference store,
    // where the next test would load it as its own.
    Zelvo::PlayerPrefs::DeleteAll();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    FrameTest::TearDown();
  }

  Data::GameData& Record() { return services_->Record().GameData(); }
  Net::GameSparksManager& Manager() { return services_->Manager(); }

  // Frames until the backend has nothing left on its way.
  void Settle() {
    for (int i = 0; i < 200; ++i) {
      Frame();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  // Taps the named control as soon as a person could, tapping the screen to
  // hurry the prompt; false when it never becomes reachable.
  bool Tap(std::string_view control, int frames = 150) {
    for (int i = 0; i < frames; ++i) {
      if (engine::UiDriver::Click(control)) {
        Frame();
        return true;
      }
      intro_->OnTouch(nullptr);
      Frame();
    }
    return false;
  }
  engine::InputField* Field(std::string_view name) { return engine::UiDriver::Find<engine::InputField>(name); }
  // Types a name into the field over what it holds, then confirms it.
  bool Name(std::string_view field, std::string_view name, std::string_view confirm) {
    for (int i = 0; i < 150 && !engine::UiDriver::IsReachable(Field(field)); ++i) {
      intro_->OnTouch(nullptr);
      Frame();
    }
    return engine::UiDriver::Clear(Field(field)) && engine::UiDriver::Type(Field(field), name) && Tap(confirm);
  }
  bool Shown(std::string_view path) {
    const engine::GameObject* canvas = intro_->gameObject()->transform()->parent()->gameObject();
    return engine::UiDriver::IsShown(engine::tree::Find(canvas, path));
  }
  std::string TextOf(std::string_view path) {
    const engine::GameObject* canvas = intro_->gameObject()->transform()->parent()->gameObject();
    const auto* text = engine::tree::Find<engine::Text>(canvas, path);
    return text ? text->text : std::string("<none>");
  }
  std::string English(std::string_view id) { return l10n_->GetMessage(id).value_or("<missing>"); }
  // Picks the yard's dog of that breed, as a tap on it.
  Tutorial_PickableDog* PickDog(int id) {
    for (auto& dog : intro_->dogs)
      if (dog && dog->dogInfo.id == id) {
        dog->OnMouseDown(engine::PointerEventData{});
        Frame();
        return dog.Get();
      }
    return nullptr;
  }
  // From the first screen to the fifth: the dog picked, adopted as a girl
  // and named, the player named.
  void UpToConfirmation(int dog, std::string_view dogName, std::string_view playerName) {
    ASSERT_TRUE(Tap("LookAroundButton"));
    ASSERT_TRUE(PickDog(dog));
    ASSERT_TRUE(Tap("AdoptButton"));
    ASSERT_TRUE(Tap("GirlButton"));
    ASSERT_TRUE(Name("DogNameInput", dogName, "DogNameConfirm"));
    ASSERT_TRUE(Name("PlayerNameInput", playerName, "PlayerNameConfirm"));
  }

  std::filesystem::path folder_;
  std::optional<Net::GameServices> backend_, services_;
  std::shared_ptr<RefusingTransport> transport_;
  std::shared_ptr<const DogList> breeds_;
  Zelvo::I18n::LocalizationManager* l10n_ = nullptr;
  SceneLoader* loader_ = nullptr;
  Tutorial_Intro* intro_ = nullptr;
  std::vector<std::string> loaded_;
};

}  // namespace TutorialTesting
