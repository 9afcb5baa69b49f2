#pragma once
// Test support for the game's localised labels: language assets in a fresh
// asset folder, the text service on a bare root, and a player record.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/i18n/language_assets.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace FoundationTesting {

struct LocalizedLabelTest : FoundationTest {
  std::filesystem::path assets;
  Zelvo::I18n::LocalizationManager* l10n = nullptr;
  Data::DataManager* data = nullptr;

  void SetUp() override {
    FoundationTest::SetUp();
    assets = dataDir / "assets";
    std::filesystem::create_directories(assets / "Localization");
    engine::Application::SetAssetPath(assets);
    engine::Application::SetSystemLanguage("English");
    Zelvo::Demo::EnsureRoot();
    data = Zelvo::Game::AddManager<Data::DataManager>();
    services.Set(Comp::MainGame::dataManager, data);
  }
  void Asset(const std::string& language, const std::map<std::string, std::string>& texts) {
    auto m = Zelvo::I18n::LanguageMessages::CreateInstance(language, texts);
    std::ofstream(assets / "Localization" / (Zelvo::I18n::LanguageAssetName(language) + ".json")) << LanguageAssetText(*m);
  }
  void StartLocalization() { l10n = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>(); }
  // An inactive object with a label, so the test can author the component
  // before it wakes.
  static engine::GameObject* LabelObject(const std::string& authored) {
    auto* go = engine::GameObject::Create("Label");
    go->SetActive(false);
    go->AddComponent<engine::Text>()->text = authored;
    return go;
  }
  static void Frame() { engine::World::Get().Step(1.0f / 30); }
};

}  // namespace FoundationTesting
