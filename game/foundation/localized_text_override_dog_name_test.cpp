/*
 * Tests the dog name label against small English, Spanish and Arabic assets and a record with two
 * dogs. Each test makes a label, changes the selection, the id or the language, and checks the
 * text after an enable or a language load, the two events that refresh it.
 */
#include "game/foundation/localized_text_override_dog_name.h"

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/testing/localized_label_test_support.h"

namespace {

using FoundationTesting::LocalizedLabelTest;

struct DogNameLabelTest : LocalizedLabelTest {
  void SetUp() override {
    LocalizedLabelTest::SetUp();
    Asset("English", {{"BRING", "Bring <dogname> home"}, {"TWICE", "<dogname>, <dogname>!"}});
    Asset("Spanish", {{"BRING", "Trae a <dogname> a casa"}});
    Asset("Arabic", {{"BRING", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 <dogname>"}});
    StartLocalization();
    auto& record = data->GameData();
    // The tests that leave SelectedDog alone expect Rex, the dog at index 0.
    record.DogsData.resize(2);
    record.DogsData[0].name = "Rex";
    record.DogsData[1].name = "Luna";
  }
  engine::Text* Label(const std::string& id, const std::string& authored = "authored") {
    auto* go = LabelObject(authored);
    // The id goes in before activation, because enabling the label already fetches the message.
    go->AddComponent<LocalizedTextOverrideDogName>()->stringID = id;
    go->SetActive(true);
    return go->GetComponent<engine::Text>();
  }
};

TEST_F(DogNameLabelTest, ShowsTheSelectedDogsName) {
  engine::Text* label = Label("BRING");
  EXPECT_EQ(label->text, "Bring Rex home") << "refreshed when enabled";
  EXPECT_EQ(Label("TWICE")->text, "Rex, Rex!");
}

TEST_F(DogNameLabelTest, AnotherSelectedDogShowsAtTheNextEnableOrLanguageLoad) {
  engine::Text* label = Label("BRING");
  data->GameData().SelectedDog = 1;
  // A passing frame must not refresh the label, even though the selection has changed.
  Frame();
  EXPECT_EQ(label->text, "Bring Rex home");
  label->gameObject()->SetActive(false);
  label->gameObject()->SetActive(true);
  EXPECT_EQ(label->text, "Bring Luna home");
  data->GameData().SelectedDog = 0;
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "Trae a Rex a casa");
}

TEST_F(DogNameLabelTest, AMissingIdKeepsThePreviousTextWithTheNameInIt) {
  engine::Text* label = Label("BRING");
  label->gameObject()->GetComponent<LocalizedTextOverrideDogName>()->stringID = "NOWHERE";
  // Luna is selected but must not appear: the fallback is "Bring Rex home", which has no
  // placeholder left to replace.
  data->GameData().SelectedDog = 1;
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "Bring Rex home");
}

TEST_F(DogNameLabelTest, ArabicIsNotShaped) {
  engine::Text* label = Label("BRING");
  l10n->LoadLanguage("Arabic");
  EXPECT_EQ(label->text, "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 Rex");
}

TEST_F(DogNameLabelTest, ANameThatIsNoDogOfTheRecordRemovesThePlaceholder) {
  data->GameData().DogsData[0].name = "";
  // Only the placeholder goes, so the spaces on both sides of it remain.
  EXPECT_EQ(Label("BRING")->text, "Bring  home");
  // Seven is past the two dogs in the record; unlike the empty name above, this case must also log
  // an error.
  data->GameData().SelectedDog = 7;
  engine::LogCapture log;
  EXPECT_EQ(Label("BRING")->text, "Bring  home");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the selected dog 7 is not in the record"));
}

TEST_F(DogNameLabelTest, ADestroyedLabelNoLongerListens) {
  engine::Text* label = Label("BRING");
  // Destroys the component alone, so the text it wrote can still be read after the language load.
  engine::World::Get().DestroyImmediate(label->gameObject()->GetComponent<LocalizedTextOverrideDogName>());
  l10n->LoadLanguage("Spanish");
  EXPECT_EQ(label->text, "Bring Rex home");
}

}  // namespace
