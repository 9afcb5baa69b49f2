/*
 * Runs labels against a real localization manager that reads language files written to a temporary
 * folder. Each fixture test creates a label, advances frames so that its component starts, then
 * loads another language and compares the visible text. The last test calls the Arabic shaping
 * directly, without the fixture.
 */
#include "framework/services/i18n/localized_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/game.h"
#include "framework/core/text_encoding.h"
#include "framework/services/i18n/arabic_text.h"
#include "framework/services/i18n/language_assets.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::I18n {
namespace {

namespace fs = std::filesystem;

// "marhaba": five letters that all join, no ligature.
const std::string kArabicHello = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";

struct LocalizedTextTest : Testing::FrameTest {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("glorp-labels-" + std::to_string(::getpid()));
  LocalizationManager* l10n = nullptr;

  void SetUp() override {
    FrameTest::SetUp();
    fs::remove_all(root);
    fs::create_directories(root / "Localization");
    // The path, system language and files are set before the manager is added, because the tests
    // expect English texts without loading that language themselves.
    engine::Application::SetAssetPath(root);
    engine::Application::SetSystemLanguage("English");
    // OTHER exists in English alone, which lets a switch to Spanish show what happens to a missing
    // id.
    Asset("English", {{"TITLE", "Hello"}, {"OTHER", "Other"}});
    Asset("Spanish", {{"TITLE", "Hola"}});
    Asset("Arabic", {{"TITLE", kArabicHello}});
    l10n = Game::AddManager<LocalizationManager>();
  }
  void TearDown() override {
    fs::remove_all(root);
    FrameTest::TearDown();
  }
  void Asset(const std::string& language, std::map<std::string, std::string> texts) {
    auto m = LanguageMessages::CreateInstance(language, texts);
    std::ofstream(root / "Localization" / (LanguageAssetName(language) + ".json")) << LanguageAssetText(*m);
  }
  static engine::Text* Label(const std::string& id, const std::string& authored, bool active = true) {
    auto* go = engine::GameObject::Create("Label");
    // Activity is set before the components are added, so an inactive label has no active moment
    // in which it could start.
    go->SetActive(active);
    auto* text = go->AddComponent<engine::Text>();
    text->text = authored;
    go->AddComponent<LocalizedText>()->SetTextID(id);
    return text;
  }
};

TEST_F(LocalizedTextTest, ShowsItsTextWhenItStartsAndAfterEveryLanguageLoad) {
  engine::Text* label = Label("TITLE", "authored");
  EXPECT_EQ(label->text, "authored") << "nothing before the component starts";
  Frame();
  EXPECT_EQ(label->text, "Hello");
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "Hola");
}

TEST_F(LocalizedTextTest, AMissingIdKeepsThePreviousText) {
  engine::Text* missing = Label("NOWHERE", "authored");
  engine::Text* other = Label("OTHER", "authored");
  Frame();
  EXPECT_EQ(missing->text, "authored");
  EXPECT_EQ(other->text, "Other");
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(other->text, "Other") << "the previous language's text stays";
}

TEST_F(LocalizedTextTest, ArabicIsShapedForDisplay) {
  engine::Text* label = Label("TITLE", "");
  Frame();
  l10n->LoadLanguage("Arabic");
  EXPECT_EQ(label->text, ArabicText::Shape(kArabicHello));
  // Without this check the one above would also pass if shaping returned its input.
  EXPECT_NE(label->text, kArabicHello);
}

TEST_F(LocalizedTextTest, AnInactiveLabelStartsOnlyWhenFirstActivated) {
  engine::Text* label = Label("TITLE", "authored", false);
  Frames(2);
  // The label has not started, so it is not subscribed and misses this load. Its later start asks
  // the manager for the current language and goes straight from "authored" to "Hola".
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "authored");
  label->gameObject()->SetActive(true);
  Frame();
  EXPECT_EQ(label->text, "Hola");
}

TEST_F(LocalizedTextTest, ADestroyedLabelNoLongerListens) {
  engine::Text* label = Label("TITLE", "");
  Frame();
  auto* component = label->gameObject()->GetComponent<LocalizedText>();
  // Destroying just the component leaves the label alive, so its text can still be read after the
  // load.
  engine::World::Get().DestroyImmediate(component);
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "Hello");
}

TEST_F(LocalizedTextTest, WithoutALabelItLogsAndDoesNothing) {
  auto* go = engine::GameObject::Create("Bare");
  engine::LogCapture log;
  // Start logs the missing label but still subscribes, so the Spanish load reaches the handler,
  // which returns at its null check.
  go->AddComponent<LocalizedText>()->SetTextID("TITLE");
  Frame();
  l10n->LoadLanguage("Spanish");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Text not found!"));
}

TEST(ArabicTextTest, JoinsTheLettersAndReordersTheLine) {
  const std::u16string shaped = Utf8ToUtf16(ArabicText::Shape(kArabicHello));
  ASSERT_EQ(shaped.size(), 5u);
  // U+FE70 to U+FEFF is the Unicode block of Arabic presentation forms, so a letter left unshaped,
  // such as U+0645, would fail here.
  for (char16_t c : shaped) EXPECT_TRUE(c >= 0xFE70 && c <= 0xFEFF) << std::hex << int(c);
  // Visual order: the word's last letter (alef, final form) comes first,
  // its first (meem, initial form) last.
  EXPECT_EQ(shaped.front(), 0xFE8E);
  EXPECT_EQ(shaped.back(), 0xFEE3);
  EXPECT_EQ(ArabicText::Shape("Hello 42"), "Hello 42");
  EXPECT_EQ(ArabicText::Shape(""), "");
}

}  // namespace
}  // namespace Zelvo::I18n
