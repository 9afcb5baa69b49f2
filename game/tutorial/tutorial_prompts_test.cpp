/*
 * Checks the tutorials' shared prompts at two levels: the plain text functions on tables of
 * inputs, then the typewriter and the end screen on a live scripter stepped frame by frame.
 * TypewriterTest builds a new screen for each of its tests and reads the outcome from the label's
 * text and from which objects are active. PromptTextsTest puts a localisation manager into the
 * static MainGame::i18nManager and takes it out again. The frame counts rest on 30 frames a
 * second.
 */
#include "game/tutorial/tutorial_prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/game.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/foundation/main_game.h"
#include "game/screens/hud_panel_fade.h"

namespace {

using namespace TutorialPrompts;

// Builds the expected label text apart from PartlyTyped. The markup stays even around an empty
// rest: "Hello" cut at 9 units gives "Hello<color=#ffffff00></color>".
std::string Hidden(std::string_view shown, std::string_view rest) {
  return std::string(shown) + std::string(kHiddenOpen) + std::string(rest) + std::string(kHiddenClose);
}

TEST(TutorialPromptsTest, TheCutNeverFallsInsideACharacterOrATag) {
  const struct {
    std::string message;
    std::size_t units;
    std::string shown;
  } cases[] = {
      {"Hello", 0, ""},
      {"Hello", 2, "He"},
      {"Hello", 9, "Hello"},
      {"Ni\xC3\xB1o", 3, "Ni\xC3\xB1"},                // two bytes, one unit
      {"a\xF0\x9F\x90\xB6z", 2, "a\xF0\x9F\x90\xB6"},  // a pair of units: never half of it
      {"a\xF0\x9F\x90\xB6z", 3, "a\xF0\x9F\x90\xB6"},
      {"a<b>bold</b>", 2, "a<b>"},  // the cut lands inside "<b>": the tag goes whole
      {"a<b>bold</b>", 9, "a<b>bold</b>"},
      {"<color=#ff0000ff>red</color>", 5, "<color=#ff0000ff>"},
      {"1 <\xE2\x80\x8B"
       "2",
       3, "1 <"},  // an escaped '<' opens no tag
      {"x < y", 3, "x <"},
  };
  for (const auto& c : cases) {
    // The cut is a byte offset while the input is in units. In "a\xF0\x9F\x90\xB6z", 2 units end
    // in the middle of the pair, so the cut moves on to byte 5, the same place that 3 units give.
    const std::size_t cut = CutAt(c.message, c.units);
    EXPECT_EQ(c.message.substr(0, cut), c.shown) << c.message << " " << c.units;
    EXPECT_EQ(PartlyTyped(c.message, c.units), Hidden(c.shown, std::string_view(c.message).substr(cut)));
  }
  // One unit each for a, z and the two-byte letter and two for the four-byte one: 5 units from 8
  // bytes.
  EXPECT_EQ(Utf16Length("a\xF0\x9F\x90\xB6z\xC3\xB1"), 5u);
}

TEST(TutorialPromptsTest, PartCounts) {
  EXPECT_EQ(PartCount(4), "4/5");
  EXPECT_EQ(PartCount(5.0f), "5/5");
}

// The typewriter's rules made reachable, on a label and an end object.
struct Scripter : TutorialScripter {
  using TutorialScripter::EndScreenAnimation;
  using TutorialScripter::typingRule;
};

struct TypewriterTest : Zelvo::Testing::FrameTest {
  Scripter* scripter = nullptr;
  engine::Text* label = nullptr;
  engine::GameObject* end = nullptr;

  // The end object starts inactive, so finding it active later shows that the typewriter finished.
  void SetUp() override {
    FrameTest::SetUp();
    engine::GameObject* screen = engine::GameObject::Create("Screen");
    scripter = screen->AddComponent<Scripter>();
    label = engine::tree::Label(screen, "Text", "");
    end = engine::tree::Child(screen, "Continue");
    end->SetActive(false);
    Frame();
  }
  void Type(std::string message) { scripter->PrintMessage(label, std::move(message), end); }
  // Frames until the text is whole; -1 when not within the limit.
  int FramesToComplete(const std::string& message, int limit) {
    // Looks before it steps, so 0 means the text was whole already. The text equals the message
    // only once the hidden markup is gone, so a partly typed label cannot pass.
    for (int i = 0; i <= limit; ++i) {
      if (label->text == message && end->activeSelf()) return i;
      Frame();
    }
    return -1;
  }
};

TEST_F(TypewriterTest, APromptTypesAtItsPaceWithTheRestInTheTextHidden) {
  const std::string message(40, 'w');
  Type(message);
  // 40 letters at 0.05 s take 60 frames; stopping at 56 leaves room for rounding, and the check
  // after the loop allows up to 8 more.
  for (int i = 0; i < 56; ++i) {  // 40 letters take 2 s
    Frame();
    ASSERT_NE(label->text, message) << "frame " << i;
    EXPECT_FALSE(end->activeSelf());
    // The whole message is there; only the shown part grows.
    EXPECT_NE(label->text.find(std::string(kHiddenOpen)), std::string::npos);
    // 40 letters, 17 bytes of opening tag and 8 of closing make 65 in each frame: typing moves the
    // tag along and never changes the length.
    EXPECT_EQ(label->text.size(), message.size() + kHiddenOpen.size() + kHiddenClose.size());
  }
  EXPECT_GE(FramesToComplete(message, 8), 1);
}

TEST_F(TypewriterTest, ATapEndsThePromptOnTheNextFrameAsEachScripterSays) {
  const struct {
    bool dropFirstLetterTaps;
    int tapAfterFrames;  // 0: at once, in the first letter's time
    bool completes;
  } cases[] = {
      {true, 0, false},  // the intro drops a tap in the first letter's time
      {true, 2, true},
      {false, 0, true},  // the other tutorials take it at any moment
      {false, 3, true},
  };
  const std::string message = "A prompt long enough to need a tap.";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dropFirstLetterTaps ? "intro" : "others") + " after " +
                 std::to_string(c.tapAfterFrames));
    scripter->typingRule.dropFirstLetterTaps = c.dropFirstLetterTaps;
    end->SetActive(false);
    scripter->_ontouch = true;  // a tap before the prompt never ends it
    Type(message);
    Frames(c.tapAfterFrames);
    // The rows that wait 2 or 3 frames show that the tap flag set before the prompt was dropped
    // when typing began.
    EXPECT_NE(label->text, message);
    // The touch passed is null, so OnTouch must not read it.
    scripter->OnTouch(nullptr);
    Frame();
    EXPECT_EQ(label->text == message, c.completes);
    EXPECT_EQ(end->activeSelf(), c.completes);
    // 35 letters need 1.75 s, about 53 frames. Waiting 60 also lets this row's typing end before
    // the next row uses the same label.
    Frames(60);  // the rest types out
    EXPECT_EQ(label->text, message);
  }
}

TEST_F(TypewriterTest, AnEmptyPromptCompletesAtOnceAndTheEndObjectCanBeHiddenFirst) {
  Type("");
  // No frame has run since Type, so an empty message must complete inside PrintMessage itself.
  EXPECT_EQ(label->text, "");
  EXPECT_TRUE(end->activeSelf());
  // The end object is still active from the empty prompt, which is what makes the hiding visible.
  scripter->typingRule.hideEndObjectAtStart = true;
  Type("Hi there");
  EXPECT_FALSE(end->activeSelf());
  EXPECT_EQ(FramesToComplete("Hi there", 20) > 0, true);
}

TEST_F(TypewriterTest, ALabelGoneWhileTypingIsLeftAlone) {
  Type("Going, going, gone");
  Frame();
  // From here the fixture's label pointer dangles, so only the end object may be read. The 18
  // letters would take 27 frames; the 40 below cover them and show that the end object still comes
  // on without a label.
  engine::World::Get().DestroyImmediate(label->gameObject());
  Frames(40);
  EXPECT_TRUE(end->activeSelf());
}

TEST_F(TypewriterTest, TheEndScreenFillsTheBarThenShowsTheTickAndTheExit) {
  engine::GameObject* screen = scripter->gameObject();
  auto* bar = engine::tree::Node<engine::Image>(screen, "Fillbar");
  auto* parts = engine::tree::Label(screen, "Parts", "");
  parts->gameObject()->SetActive(false);
  auto* tick = engine::tree::Panel(screen, "Tick")->AddComponent<HUD_PanelFade>();
  auto* exit = engine::tree::Panel(screen, "Exit")->AddComponent<HUD_PanelFade>();
  scripter->fillbar = engine::Ref<engine::Image>(bar);
  scripter->tutorialCompletedPartsText = engine::Ref<engine::Text>(parts);
  scripter->tick = engine::Ref<HUD_PanelFade>(tick);
  scripter->exitButton = engine::Ref<HUD_PanelFade>(exit);

  // The bar's 1.5 s are 45 frames. After 22 it stands at 0.6 + 0.2 * 0.49, about 0.698; after 46
  // it is full and the exit's 0.2 s have just begun; 7 frames later they are over.
  scripter->StartRoutine(scripter->EndScreenAnimation(0.6f, 0.8f, PartCount(4)));
  Frames(22);  // 0.73 s: half way
  EXPECT_NEAR(bar->fillAmount(), 0.7f, 0.01f);
  EXPECT_FALSE(tick->gameObject()->activeSelf());
  Frames(24);  // past 1.5 s
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.8f);
  EXPECT_TRUE(tick->gameObject()->activeSelf());
  EXPECT_TRUE(parts->gameObject()->activeSelf());
  EXPECT_EQ(parts->text, "4/5");
  EXPECT_FALSE(exit->gameObject()->activeSelf());
  Frames(7);
  EXPECT_TRUE(exit->gameObject()->activeSelf());
}

struct PromptTextsTest : Zelvo::Testing::FrameTest {
  Zelvo::I18n::LocalizationManager* l10n = nullptr;
  void SetUp() override {
    FrameTest::SetUp();
    l10n = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>();
    Comp::MainGame::i18nManager = l10n;
  }
  void TearDown() override {
    // Cleared before the manager is removed, so that the static never points at one the game has
    // let go.
    Comp::MainGame::i18nManager = nullptr;
    Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
    FrameTest::TearDown();
  }
};

TEST_F(PromptTextsTest, AMissingTextShowsItsIdAndSaysSo) {
  l10n->LoadLanguage("English");
  engine::LogCapture log;
  EXPECT_EQ(Message("TUTORIAL_INTRO_NO_SUCH_TEXT"), "TUTORIAL_INTRO_NO_SUCH_TEXT");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "TUTORIAL_INTRO_NO_SUCH_TEXT"));
  // The second way to the fallback: with no manager, even an id that the languages do have comes
  // back as itself.
  Comp::MainGame::i18nManager = nullptr;  // no language service at all
  EXPECT_EQ(Message("TUTORIAL_INTRO_001"), "TUTORIAL_INTRO_001");
}

TEST_F(PromptTextsTest, EveryLanguageHasEveryTextOfTheIntro) {
  const char* ids[] = {
      "TUTORIAL_INTRO_001",   "TUTORIAL_INTRO_002",          "TUTORIAL_INTRO_003",        "TUTORIAL_INTRO_004",
      "TUTORIAL_INTRO_005",   "TUTORIAL_INTRO_008",          "TUTORIAL_INTRO_008B_F",     "TUTORIAL_INTRO_008B_M",
      "TUTORIAL_INTRO_009",   "TUTORIAL_INTRO_010",          "TUTORIAL_INTRO_011",        "TUTORIAL_INTRO_012",
      "TUTORIAL_INTRO_013",   "TUTORIAL_INTRO_014",          "TUTORIAL_INTRO_015",        "TUTORIAL_INTRO_016",
      "TUTORIAL_INTRO_017",   "TUTORIAL_INTRO_020",          "TUTORIAL_INTRO_020B",       "TUTORIAL_INTRO_021",
      "TUTORIAL_INTRO_022_F", "TUTORIAL_INTRO_022_M",        "TUTORIAL_INTRO_023",        "TUTORIAL_INTRO_024",
      "TUTORIAL_INTRO_025_F", "TUTORIAL_INTRO_025_M",        "TUTORIAL_INTRO_NAME_REFUSED", "TUTORIAL_INTRO_ERROR_NAME",
      "TUTORIAL_INTRO_ERROR_DOG",
  };
  for (const char* language : {"English", "Spanish", "Portuguese"}) {
    l10n->LoadLanguage(language);
    // Asks the manager and not Message, whose fallback to the id would hide a gap. The list is
    // kept by hand: a new prompt is checked only once its id is added.
    for (const char* id : ids) EXPECT_TRUE(l10n->GetMessage(id).has_value()) << language << " " << id;
  }
}

}  // namespace
