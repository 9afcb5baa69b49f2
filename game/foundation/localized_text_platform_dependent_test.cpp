/*
 * Tests how the label picks among entries for several platforms, with assets in which some ids
 * exist in English but not in Spanish. The labels are read after their first frame and again after
 * language loads.
 */
#include "game/foundation/localized_text_platform_dependent.h"

#include <gtest/gtest.h>

#include "game/foundation/testing/localized_label_test_support.h"

namespace {

using FoundationTesting::LocalizedLabelTest;
using Entry = LocalizedTextPlatformDependent::PlatformLocalizationID;
using Platforms = EnumKorvane::Platforms;

struct PlatformLabelTest : LocalizedLabelTest {
  void SetUp() override {
    LocalizedLabelTest::SetUp();
    Asset("English", {{"A", "Apple store"}, {"B", "Play store"}, {"C", "Play games"}});
    Asset("Spanish", {{"B", "Tienda Play"}});
    Asset("Arabic", {{"B", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"}});
    StartLocalization();
  }
  engine::Text* Label(std::vector<Entry> ids) {
    auto* go = LabelObject("authored");
    go->AddComponent<LocalizedTextPlatformDependent>()->ids = std::move(ids);
    go->SetActive(true);
    // The component sets itself up in Start, not when enabled, so a frame has to run before the
    // text is read.
    Frame();
    return go->GetComponent<engine::Text>();
  }
};

TEST_F(PlatformLabelTest, ShowsTheAndroidEntry) {
  engine::Text* label = Label({{"A", Platforms::IOS}, {"B", Platforms::ANDROID}});
  EXPECT_EQ(label->text, "Play store");
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "Tienda Play");
  l10n->LoadLanguage("Arabic");
  EXPECT_EQ(label->text, "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7") << "not shaped";
}

TEST_F(PlatformLabelTest, OnlyIosEntriesKeepTheAuthoredText) {
  EXPECT_EQ(Label({{"A", Platforms::IOS}})->text, "authored");
}

TEST_F(PlatformLabelTest, SeveralAndroidEntriesApplyInTurnAndTheLastFoundWins) {
  // In English B writes "Play store", C replaces it with "Play games", and NOWHERE keeps that. In
  // Spanish only B is found, and the later two keep its text.
  engine::Text* label = Label({{"B", Platforms::ANDROID}, {"C", Platforms::ANDROID}, {"NOWHERE", Platforms::ANDROID}});
  EXPECT_EQ(label->text, "Play games");
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "Tienda Play") << "C and NOWHERE are missing in Spanish";
}

}  // namespace
