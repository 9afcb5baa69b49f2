/*
 * Tests the toggle, toggle group, slider, dropdown and input field through their public setters.
 * Most tests attach a recording listener, drive the control from code and compare the recorded
 * events with the expected ones, so a missing, extra or misplaced event fails. Events of the
 * set-up stay out of the record where the listener is attached after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {

template <class T>
T* Make(const char* name) {
  return GameObject::Create(name)->AddComponent<T>();
}

// Every change of a toggle's value fires its event, whoever makes it; an
// unchanged value and the silent setter fire nothing.
TEST(ToggleTest, EveryChangeFiresAlsoFromCode) {
  auto* toggle = Make<Toggle>("Toggle");
  auto* check = GameObject::Create("Check")->AddComponent<Image>();
  toggle->graphic = check;
  std::vector<bool> heard;
  toggle->onValueChanged.AddListener(nullptr, "record", [&](bool on) { heard.push_back(on); });
  EXPECT_TRUE(toggle->isOn());
  // The toggle starts on, so this call changes nothing and is not heard.
  toggle->SetIsOn(true);
  toggle->SetIsOn(false);
  EXPECT_FALSE(check->enabled()) << "the check mark follows the value";
  toggle->SetIsOn(false);
  // Silent means no event only: the check mark still follows. It also makes the next
  // SetIsOn(false) a real change, the second one heard.
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(check->enabled());
  toggle->SetIsOn(false);
  EXPECT_EQ(heard, (std::vector<bool>{false, false}));
}

// Two toggles in one group, right on and left off. Left is switched off before it joins, so the
// group never holds two that are on. Each record names the toggle and its new value, and adds
// "[left on]" if left was on at that moment.
struct GroupFixture {
  ToggleGroup* group = Make<ToggleGroup>("Group");
  Toggle* right = Make<Toggle>("Right");
  Toggle* left = Make<Toggle>("Left");
  std::vector<std::string> heard;
  GroupFixture() {
    left->SetIsOnWithoutNotify(false);
    right->SetGroup(group);
    left->SetGroup(group);
    // The listeners keep the fixture's address, so it must stay in place and alive while the
    // toggles can fire.
    for (Toggle* t : {right, left})
      t->onValueChanged.AddListener(nullptr, "record", [this, t](bool on) {
        heard.push_back(t->gameObject()->Name() + (on ? " on" : " off") + (left->isOn() ? " [left on]" : ""));
      });
  }
};

// In a group one toggle is on: turning another on turns the first off, whose
// event comes first and already sees the new one on.
TEST(ToggleGroupTest, OneIsOnAndTheOthersHearFirst) {
  GroupFixture f;
  f.left->SetIsOn(true);
  // Left takes its value first, then right goes off and fires, and left's own event comes last.
  // That is why right's record already carries "[left on]".
  EXPECT_EQ(f.heard, (std::vector<std::string>{"Right off [left on]", "Left on [left on]"}));
  EXPECT_EQ(f.group->ActiveToggles(), std::vector<Toggle*>{f.left});

  f.heard.clear();
  f.left->SetIsOn(false);  // the only one on: kept on, nothing changed
  EXPECT_TRUE(f.left->isOn());
  EXPECT_TRUE(f.heard.empty());

  // With switching off allowed, the call refused above goes through. The record has no suffix,
  // because left is already off when its event fires.
  f.group->allowSwitchOff = true;
  f.left->SetIsOn(false);
  EXPECT_FALSE(f.group->AnyTogglesOn());
  EXPECT_EQ(f.heard, std::vector<std::string>{"Left off"});

  f.heard.clear();
  f.right->SetIsOn(true);
  // Right is the one toggle on, so it alone fires.
  f.group->SetAllTogglesOff();
  EXPECT_EQ(f.heard, (std::vector<std::string>{"Right on", "Right off"}));
  EXPECT_TRUE(f.group->allowSwitchOff) << "the group's own setting is kept";
}

TEST(ToggleGroupTest, AGoneToggleOrGroupIsLeftOut) {
  GroupFixture f;
  // Nothing below may use f.right. The group no longer lists it, and turning left on gives no
  // "Right off".
  DestroyImmediate(f.right->gameObject());
  EXPECT_EQ(f.group->Toggles(), std::vector<Toggle*>{f.left});
  f.left->SetIsOn(true);
  EXPECT_EQ(f.heard, std::vector<std::string>{"Left on [left on]"});
  DestroyImmediate(f.group->gameObject());
  // The toggle's link to its group reads as null once the group is destroyed, so no caller gets a
  // dead pointer.
  EXPECT_EQ(f.left->group(), nullptr);
  f.left->SetIsOn(false);  // no group rules left
  EXPECT_FALSE(f.left->isOn());
}

TEST(SliderTest, TheValueIsClampedRoundedAndAnnouncedWhenItChanges) {
  // Each row gives a range, the value set, the value expected and whether an event is due. Setting
  // -3 in 0..1 clamps to 0, which the slider already holds, so nothing is heard. A NaN is likewise
  // expected to leave 0 in place without an event.
  const struct {
    float min, max;
    bool whole;
    float set;
    float value;
    bool heard;
  } cases[] = {
      {0, 1, false, 0.25f, 0.25f, true},  {0, 1, false, 2, 1, true},    {0, 1, false, -3, 0, false},
      {0, 10, true, 3.4f, 3, true},       {0, 10, true, 3.5f, 4, true}, {5, 10, false, 0, 5, false},
      {0, 1, false, std::nanf(""), 0, false},
  };
  for (const auto& c : cases) {
    auto* slider = Make<Slider>("Slider");
    // The maximum goes first, so that a minimum of 5 is never set while the maximum is still below
    // it.
    slider->SetMaxValue(c.max);
    slider->SetMinValue(c.min);
    slider->SetWholeNumbers(c.whole);
    // Attached after the range is set: in the 5..10 row the new minimum has already moved the
    // value to 5, and setting 0 then clamps to the same 5 unheard.
    std::vector<float> heard;
    slider->onValueChanged.AddListener(nullptr, "record", [&](float v) { heard.push_back(v); });
    const float before = slider->value();
    slider->SetValue(c.set);
    EXPECT_EQ(slider->value(), c.value) << c.set;
    EXPECT_EQ(heard, c.heard ? std::vector<float>{c.value} : std::vector<float>{}) << c.set << " from " << before;
    DestroyImmediate(slider->gameObject());
  }
}

TEST(SliderTest, ANewRangeMovesTheValueAndTheFillFollows) {
  auto* slider = Make<Slider>("Volume");
  auto* fill = GameObject::Create("Fill")->AddComponent<RectTransform>();
  auto* handle = GameObject::Create("Handle")->AddComponent<RectTransform>();
  slider->fillRect = fill;
  slider->handleRect = handle;
  std::vector<float> heard;
  slider->onValueChanged.AddListener(nullptr, "record", [&](float v) { heard.push_back(v); });
  slider->SetValue(0.8f);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.8f);
  EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.8f);
  // 0.8 no longer fits, so the value drops to 0.5 and fires. The fill shows the share of the
  // range, 0.5 / 0.5 = 1.
  slider->SetMaxValue(0.5f);
  EXPECT_EQ(slider->value(), 0.5f);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 1);
  // 0.25 of a maximum of 0.5 is half the range. The record below lacks 0.25 because this setter is
  // silent.
  slider->SetValueWithoutNotify(0.25f);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
  EXPECT_EQ(heard, (std::vector<float>{0.8f, 0.5f}));
  // From top to bottom the fill hangs from the top edge, so at value 0 both of its y anchors meet
  // at 1 and it has no height.
  slider->direction = Slider::Direction::TopToBottom;
  slider->SetValue(0);
  EXPECT_FLOAT_EQ(fill->anchorMin.y, 1);
  EXPECT_FLOAT_EQ(fill->anchorMax.y, 1);
}

TEST(DropdownTest, TheValueIsAnOptionAndTheCaptionShowsIt) {
  auto* dropdown = Make<Dropdown>("Languages");
  auto* caption = GameObject::Create("Label")->AddComponent<Text>();
  auto* flag = GameObject::Create("Flag")->AddComponent<Image>();
  dropdown->captionText = caption;
  dropdown->captionImage = flag;
  std::vector<int> heard;
  dropdown->onValueChanged.AddListener(nullptr, "record", [&](int v) { heard.push_back(v); });

  dropdown->SetValue(2);  // no options: stays 0
  EXPECT_EQ(dropdown->value(), 0);
  // The first options make index 0 a real choice: the caption shows it, but the value stays 0 and
  // no event fires.
  dropdown->AddOptions(std::vector<std::string>{"English", "Spanish"});
  dropdown->AddOptions(std::vector<Dropdown::OptionData>{{"Portuguese", "Flags/png/br"}});
  EXPECT_EQ(caption->text, "English");
  EXPECT_FALSE(flag->enabled()) << "an option without an image hides the caption's image";
  // 7 is clamped to 2, the last of three options, and this is the one change heard.
  dropdown->SetValue(7);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text, "Portuguese");
  EXPECT_EQ(flag->sprite, "Flags/png/br");
  // Already 2, so no event. The silent change and the clearing that follow add none either.
  dropdown->SetValue(2);
  dropdown->SetValueWithoutNotify(1);
  EXPECT_EQ(caption->text, "Spanish");
  dropdown->ClearOptions();
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(caption->text, "");
  EXPECT_EQ(heard, std::vector<int>{2});
}

TEST(InputFieldTest, EachContentTypeTakesItsOwnCharacters) {
  using Type = InputField::ContentType;
  // Characters that don't fit are dropped one by one and the rest is kept. An integer takes a
  // minus only in front, so "-12-3a4" gives "-1234". A name drops leading and doubled spaces, sets
  // the case of each word, and keeps one apostrophe inside a word: "o'neil's" becomes "O'neils",
  // while the apostrophe that starts "'x" goes.
  const struct {
    Type type;
    const char* typed;
    const char* text;
  } cases[] = {
      {Type::Standard, "Rex the 2nd!", "Rex the 2nd!"},
      {Type::Standard, "two\nlines\t", "twolines"},
      {Type::Alphanumeric, "user_42 é", "user42"},
      {Type::IntegerNumber, "-12-3a4", "-1234"},
      {Type::Pin, "12a34", "1234"},
      {Type::Name, "  mARY  ann o'neil's", "Mary Ann O'neils"},
      {Type::Name, "josé 'x", "José X"},
      {Type::Name, "niño", "Niño"},
      {Type::Password, "s3cret pw", "s3cret pw"},
  };
  for (const auto& c : cases) {
    auto* field = Make<InputField>("Field");
    field->contentType = c.type;
    field->Type(c.typed);
    EXPECT_EQ(field->text(), c.text) << c.typed;
    DestroyImmediate(field->gameObject());
  }
}

// The limit counts UTF-16 units, as the engine's strings do, and never cuts
// a character in two.
TEST(InputFieldTest, TheLimitHoldsForTypingAndForCode) {
  auto* field = Make<InputField>("Name");
  field->characterLimit = 4;
  EXPECT_EQ(field->Type("Rexford"), 4);
  EXPECT_EQ(field->text(), "Rexf");
  // A full field takes nothing more, so it is emptied before the next typing.
  field->SetText("");
  // The result counts characters, the limit counts units: a, b and the dog are 3 characters but 1
  // + 1 + 2 = 4 units, which leaves no room for c.
  EXPECT_EQ(field->Type("ab🐶c"), 3) << "the dog takes two units";
  EXPECT_EQ(field->text(), "ab🐶");
  // Each ñ takes two bytes in UTF-8 but one UTF-16 unit, so four letters fit although they fill
  // six bytes.
  field->SetText("ñañañañ");
  EXPECT_EQ(field->text(), "ñaña");
  EXPECT_EQ(InputField::Length("ñ🐶"), 3);
}

TEST(InputFieldTest, EventsLabelMaskAndPlaceholder) {
  auto* field = Make<InputField>("Password");
  auto* label = GameObject::Create("Text")->AddComponent<Text>();
  auto* hint = GameObject::Create("Placeholder")->AddComponent<Text>();
  field->textComponent = label;
  field->placeholder = hint;
  field->contentType = InputField::ContentType::Password;
  std::vector<std::string> changes, ends;
  field->onValueChanged.AddListener(nullptr, "changed", [&](const std::string& t) { changes.push_back(t); });
  field->onEndEdit.AddListener(nullptr, "ended", [&](const std::string& t) { ends.push_back(t); });

  field->SetText("");
  EXPECT_TRUE(changes.empty()) << "no change, no event";
  field->ActivateInputField();
  // Typing goes in one character at a time and fires after each. The label gets one star per
  // character, while the listeners get the real text.
  field->Type("pw1");
  EXPECT_EQ(label->text, "***");
  EXPECT_FALSE(hint->enabled());
  field->DeactivateInputField();
  field->DeactivateInputField();  // no edit runs: nothing
  // The silent setter still brings the placeholder back, but adds nothing to the recorded changes.
  field->SetTextWithoutNotify("");
  EXPECT_TRUE(hint->enabled());
  EXPECT_EQ(changes, (std::vector<std::string>{"p", "pw", "pw1"}));
  EXPECT_EQ(ends, std::vector<std::string>{"pw1"});
}

// A listener that takes the field away stops the typing there.
TEST(InputFieldTest, TypingStopsWhenAListenerDestroysTheField) {
  auto* field = Make<InputField>("Field");
  int changes = 0;
  field->onValueChanged.AddListener(nullptr, "close", [&](const std::string&) {
    ++changes;
    DestroyImmediate(field->gameObject());
  });
  // The first character's event destroys the field, so Type must return at once with the 1 it has
  // taken and not touch the field again.
  EXPECT_EQ(field->Type("abc"), 1);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace engine
