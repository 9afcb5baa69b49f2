/*
 * Runs LocalizationManager against asset files written to a temporary folder. The fixture sets the
 * asset path and the device language before a manager is added, because adding one loads a
 * language at once, and its listeners record the names carried by the two events. The tests then
 * compare the current language, the recorded names and the log for normal loads, fallbacks and
 * failures, and finish with the assets in the project's own folder.
 */
#include "framework/services/i18n/localization_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/string_helper.h"
#include "framework/services/i18n/language_assets.h"
#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::I18n {
namespace {

namespace fs = std::filesystem;

struct LocalizationTest : Testing::FrameTest {
  fs::path root = fs::temp_directory_path() / ("glorp-l10n-" + std::to_string(::getpid()));
  std::vector<std::string> loaded, changed;
  std::vector<engine::Connection> heard;  // the listeners below, until the tear-down
  // Member initializers run before SetUp, so this holds the value from before the test changes it.
  const std::string systemLanguage = engine::Application::SystemLanguage();  // put back at the end

  void SetUp() override {
    FrameTest::SetUp();
    fs::remove_all(root);
    fs::create_directories(root / "Localization");
    engine::Application::SetAssetPath(root);
    engine::Application::SetSystemLanguage("English");
    // EMPTY has an empty text so that a text found empty can be told from an id that is missing.
    Asset("English", {{"TUTORIAL_026", "Hello"}, {"EMPTY", ""}});
    Asset("Spanish", {{"TUTORIAL_026", "Hola"}});
    Asset("Portuguese", {{"TUTORIAL_026", "Olá"}});
    heard.push_back(Notifications<std::string>::Connect(
        "LanguageLoaded", Callback<std::string>([this](const std::string& s) { loaded.push_back(s); })));
    heard.push_back(Notifications<std::string>::Connect(
        "OnLanguageChange", Callback<std::string>([this](const std::string& s) { changed.push_back(s); })));
  }
  void TearDown() override {
    // The listeners write to this fixture's vectors, so they go before anything else is taken
    // down.
    heard.clear();
    engine::Application::SetSystemLanguage(systemLanguage);
    fs::remove_all(root);
    FrameTest::TearDown();
  }
  // Uses the same name and text functions as the asset build, so the loader reads files in the
  // real stored form.
  void Asset(const std::string& language, std::map<std::string, std::string> texts) {
    auto m = LanguageMessages::CreateInstance(language, texts);
    std::ofstream(root / "Localization" / (LanguageAssetName(language) + ".json")) << LanguageAssetText(*m);
  }
  LocalizationManager* Start() {
    auto* l = Game::AddManager<LocalizationManager>({std::any(std::string("Localization")), std::any(std::string())});
    // Adding the manager has already loaded the device language; clearing leaves the tests with
    // only the events of their own loads.
    loaded.clear();
    changed.clear();
    return l;
  }
};

TEST_F(LocalizationTest, StartsInTheDeviceLanguage) {
  // Must come before the manager is added, since Initialize reads the device language once. The
  // test skips Start because that would clear the event it checks.
  engine::Application::SetSystemLanguage("Spanish");
  engine::LogCapture log;
  auto* l = Game::AddManager<LocalizationManager>();
  EXPECT_EQ(l->Language(), "Spanish");
  EXPECT_EQ(l->GetMessage("TUTORIAL_026", "x"), "Hola");
  EXPECT_EQ(loaded, std::vector<std::string>{"Spanish"});
  EXPECT_TRUE(log.Contains("LocalizationManager::Initialize() System Language -->Spanish<--"));
  EXPECT_TRUE(log.Contains("LocalizationManager::LoadLanguage() Language Spanish with 1 strings loaded."));
  EXPECT_TRUE(l->Initialized());
}

TEST_F(LocalizationTest, LoadingTheCurrentLanguageOnlyAnnouncesIt) {
  auto* l = Start();
  l->LoadLanguage("Spanish");
  l->LoadLanguage("Spanish");
  // The first call switches from English; the second finds Spanish current, so it adds a loaded
  // event but no change event.
  EXPECT_EQ(changed, std::vector<std::string>{"Spanish"});
  EXPECT_EQ(loaded, (std::vector<std::string>{"Spanish", "Spanish"}));
}

TEST_F(LocalizationTest, UnsupportedNamesFallBackToEnglishButAreAnnouncedAsGiven) {
  auto* l = Start();
  l->LoadLanguage("Portuguese");
  // "spanish" is refused because names are case-sensitive. It moves the manager from Portuguese to
  // English, while "Klingon" finds English already current.
  for (const char* name : {"spanish", "Klingon"}) {
    engine::LogCapture log;
    l->LoadLanguage(std::string(name));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "Language '" + std::string(name) + "' not supported, using English"));
    EXPECT_EQ(l->Language(), "English");
    EXPECT_EQ(loaded.back(), name);
  }
}

TEST_F(LocalizationTest, EmptyNameMeansTheDeviceLanguageAndNoNameAnnouncesNothing) {
  auto* l = Start();
  engine::Application::SetSystemLanguage("Portuguese");
  l->LoadLanguage(std::string());
  EXPECT_EQ(l->Language(), "Portuguese");
  // The event carries the empty name as it was given, not the Portuguese it stood for.
  EXPECT_EQ(loaded, std::vector<std::string>{""});
  engine::Application::SetSystemLanguage("Spanish");
  l->LoadLanguage(std::nullopt);
  EXPECT_EQ(l->Language(), "Spanish");
  // Still the one entry from the empty name: the load without a name changed the language but
  // announced nothing.
  EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(LocalizationTest, AMissingAssetFallsBackToEnglish) {
  auto* l = Start();
  l->LoadLanguage("Spanish");
  engine::LogCapture log;
  // German is a supported name but has no asset here, so it passes validation and fails at the
  // load. Starting from Spanish shows that the fallback really switches.
  l->LoadLanguage("German");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Invalid 'German', cannot load Localization/localization.german"));
  EXPECT_EQ(l->Language(), "English");
  EXPECT_EQ(loaded.back(), "English");
}

TEST_F(LocalizationTest, WhenEnglishFailsTooTheLanguageStays) {
  auto* l = Start();
  l->LoadLanguage("Spanish");
  // Both attempts must fail: German is damaged and English is gone. Spanish has to be current,
  // because a current English would succeed without reading its file.
  fs::remove(root / "Localization" / "localization.english.json");
  std::ofstream(root / "Localization" / "localization.german.json") << "{ damaged";
  loaded.clear();
  l->LoadLanguage("German");
  EXPECT_EQ(l->Language(), "Spanish");
  EXPECT_TRUE(loaded.empty());
}

TEST_F(LocalizationTest, LookupsByTextId) {
  auto* l = Start();
  EXPECT_EQ(l->GetMessage("TUTORIAL_026", "default"), "Hello");
  EXPECT_EQ(l->GetMessage("NOPE", "default"), "default");
  EXPECT_EQ(l->GetMessage(std::nullopt, "default"), "default");
  EXPECT_EQ(l->GetMessage("EMPTY", "default"), "");
  EXPECT_EQ(l->GetMessage("NOPE"), std::nullopt);
  EXPECT_EQ(l->GetMessage(std::nullopt), std::nullopt);
  // Pins the hash itself. If it changed, ids would no longer match the keys in assets already
  // built.
  EXPECT_EQ(StringHelper::Hash("TUTORIAL_026"), 15185570877742751556ull);
}

TEST_F(LocalizationTest, BeforeAnyLoadNothingIsFound) {
  // With no assets the device language and the fallback both fail, so the manager runs on the
  // blank language of a new table.
  fs::remove_all(root / "Localization");
  auto* l = Start();
  EXPECT_EQ(l->Language(), "");
  EXPECT_EQ(l->GetMessage("TUTORIAL_026"), std::nullopt);
}

TEST_F(LocalizationTest, DeInitializeOnlyLogsSoRemovalLogsTwice) {
  Start();
  engine::LogCapture log;
  Game::RemoveManager<LocalizationManager>();
  std::size_t lines = 0;
  // Counts exact lines, adding 1 for each match, because finding the text once would not tell one
  // call from two.
  for (const auto& line : log.Lines()) lines += line.text == "LocalizationManager::DeInitialize()";
  EXPECT_EQ(lines, 2u);
}

TEST_F(LocalizationTest, TheShippedAssetsLoad) {
  // Replaces the temporary folder before Start, so the first load already reads the project's
  // assets.
  engine::Application::SetAssetPath(fs::path(GLORP_SOURCE_DIR) / "assets");
  auto* l = Start();
  for (const char* name : {"English", "Spanish", "Portuguese"}) {
    l->LoadLanguage(std::string(name));
    EXPECT_EQ(l->Language(), name);
    // A missing text would come back as the empty default and fail this check as well.
    EXPECT_NE(l->GetMessage("TUTORIAL_026", "").find("<dogname>"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace Zelvo::I18n
