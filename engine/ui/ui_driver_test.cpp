/*
 * Exercises the driver against small screens built in code, checking that a refused action leaves
 * no trace and that an accepted one fires its listeners. Two builders supply the objects:
 * MakeScreen gives a button under a grouped panel, Controls gives an input field, toggle, slider
 * and dropdown under one. The table tests build a fresh screen for each case, spoil one condition,
 * act through UiDriver, compare result, state and event count, then destroy the panel so the next
 * case does not meet objects of the same name. Other tests cover listener naming, text and alpha
 * reading, refusals by the controls themselves, and clamped image and group values.
 */
#include "engine/ui/ui_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/objects/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// Plain borrowed pointers: the world owns the objects, and destroying the panel ends the button
// with it, after which none of these fields may be used.
struct Screen {
  GameObject* panel;
  CanvasGroup* group;
  GameObject* buttonObject;
  Button* button;
  Image* image;
};

// The group sits on the panel and the Image on the button, so a case can block the button from
// above or take away the graphic that receives its touches.
Screen MakeScreen() {
  Screen s;
  s.panel = GameObject::Create("Panel");
  s.group = s.panel->AddComponent<CanvasGroup>();
  s.buttonObject = GameObject::Create("RetryButton");
  s.buttonObject->transform()->SetParent(s.panel->transform());
  s.image = s.buttonObject->AddComponent<Image>();
  s.button = s.buttonObject->AddComponent<Button>();
  return s;
}

// Each case asks the same question three ways: IsClickable, the result of Click and the listener's
// count must all agree with the table.
TEST(UiDriverTest, TapsOnlyWhatAPersonCouldTap) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
    bool clickable;
  };
  const std::vector<Case> cases = {
      {"as built", [](Screen&) {}, true},
      {"button object inactive", [](Screen& s) { s.buttonObject->SetActive(false); }, false},
      {"panel inactive", [](Screen& s) { s.panel->SetActive(false); }, false},
      {"button not interactable", [](Screen& s) { s.button->interactable = false; }, false},
      {"button disabled", [](Screen& s) { s.button->SetEnabled(false); }, false},
      {"panel group not interactable", [](Screen& s) { s.group->interactable = false; }, false},
      {"panel lets touches through", [](Screen& s) { s.group->blocksRaycasts = false; }, false},
      {"panel fully transparent", [](Screen& s) { s.group->SetAlpha(0); }, false},
      {"panel half faded", [](Screen& s) { s.group->SetAlpha(0.5f); }, true},
      {"no graphic takes touches", [](Screen& s) { s.image->raycastTarget = false; }, false},
      {"own group ignores a blocked parent",
       [](Screen& s) {
         // The parent is blocked, yet the button stays tappable, because the walk up the hierarchy
         // ends at the button's own group, which ignores its parents.
         s.group->interactable = false;
         s.buttonObject->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
       },
       true},
      {"disabled group is not consulted",
       [](Screen& s) {
         // This group would refuse the tap if it counted; switching it off must take it out of the
         // check.
         auto* g = s.buttonObject->AddComponent<CanvasGroup>();
         g->interactable = false;
         g->SetEnabled(false);
       },
       true},
  };
  for (const Case& c : cases) {
    Screen s = MakeScreen();
    int clicks = 0;
    s.button->onClick.AddListener(nullptr, "count", [&] { ++clicks; });
    c.change(s);
    EXPECT_EQ(UiDriver::IsClickable(s.button), c.clickable) << c.what;
    EXPECT_EQ(UiDriver::Click(s.button), c.clickable) << c.what;
    // The count catches a Click that reports a refusal but still fires, or that fires twice for
    // one tap.
    EXPECT_EQ(clicks, c.clickable ? 1 : 0) << c.what;
    DestroyImmediate(s.panel);
  }
}

// The hidden screen is made first, so a search by name meets its button before the tappable one
// and has to go on past it.
TEST(UiDriverTest, ClickByNameSkipsUntappableCopies) {
  Screen hidden = MakeScreen();
  hidden.panel->SetActive(false);
  Screen shown = MakeScreen();
  std::vector<std::string> order;
  hidden.button->onClick.AddListener(nullptr, "h", [&] { order.push_back("hidden"); });
  shown.button->onClick.AddListener(nullptr, "s", [&] { order.push_back("shown"); });
  EXPECT_TRUE(UiDriver::Click("RetryButton"));
  EXPECT_EQ(order, std::vector<std::string>{"shown"});
  EXPECT_FALSE(UiDriver::Click("NoSuchButton"));
  // FindButton does not ask about reachability, so it returns the earlier, hidden button that
  // Click passed over.
  EXPECT_EQ(UiDriver::FindButton("RetryButton"), hidden.button);
}

TEST(UiDriverTest, ListenersAreNamedByTargetAndName) {
  Screen s = MakeScreen();
  GameObject* owner = GameObject::Create("Owner");
  std::vector<int> calls;
  s.button->onClick.AddListener(owner, "Retry", [&] { calls.push_back(1); });
  // The same target and name again: this adds a second entry rather than replacing the first, so
  // two calls would be recorded without the removal below.
  s.button->onClick.AddListener(owner, "Retry", [&] { calls.push_back(2); });
  s.button->onClick.AddListener(nullptr, "Other", [&] { calls.push_back(3); });
  EXPECT_TRUE(s.button->onClick.HasListener(owner, "Retry"));
  // The target is part of the identity, so the same name with a null target does not match.
  EXPECT_FALSE(s.button->onClick.HasListener(nullptr, "Retry"));
  s.button->onClick.RemoveListener(owner, "Retry");  // the last one added
  UiDriver::Click(s.button);
  // Removal took the entry that records 2; the remaining ones run in the order added, giving 1 and
  // then 3.
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));

  calls.clear();
  // The owner dies while its listener is still attached. The one with a null target is not tied to
  // an object's life and keeps running.
  DestroyImmediate(owner);
  UiDriver::Click(s.button);
  EXPECT_EQ(calls, std::vector<int>{3});  // a dead target's listener is skipped
}

TEST(UiDriverTest, ReadsTextsAndVisibility) {
  Screen s = MakeScreen();
  GameObject* label = GameObject::Create("Label");
  label->transform()->SetParent(s.buttonObject->transform());
  // The markup must come back unchanged: ReadText returns the label's raw text, found here on a
  // child of the named object.
  label->AddComponent<Text>()->text = "<b>Retry</b>";
  EXPECT_EQ(UiDriver::ReadText("RetryButton"), "<b>Retry</b>");
  EXPECT_EQ(UiDriver::ReadText("Nothing"), "");
  s.group->SetAlpha(0.25f);
  s.buttonObject->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  // The label has no group of its own; the button's 0.5 and the panel's 0.25 multiply to 0.125,
  // which still counts as shown because it is above zero.
  EXPECT_FLOAT_EQ(UiDriver::EffectiveAlpha(label), 0.125f);
  EXPECT_TRUE(UiDriver::IsShown(label));
  // The alphas stay as they were, so only the inactive parent can turn the answer to false.
  s.panel->SetActive(false);
  EXPECT_FALSE(UiDriver::IsShown(label));
}

// One control of each kind on a panel, as a screen holds it.
struct Controls {
  // Members are initialized in the order declared, so the panel has to stay first: the group and
  // each Add call below use it.
  GameObject* panel = GameObject::Create("Options");
  CanvasGroup* group = panel->AddComponent<CanvasGroup>();
  InputField* field = Add<InputField>("NameField");
  Toggle* toggle = Add<Toggle>("LeftHand");
  Slider* slider = Add<Slider>("Volume");
  Dropdown* dropdown = Add<Dropdown>("Language");
  Controls() { dropdown->AddOptions(std::vector<std::string>{"English", "Spanish"}); }
  // Gives the control an Image as well, since without a graphic that takes touches the driver
  // would refuse to reach it.
  template <class T>
  T* Add(const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(panel->transform());
    go->AddComponent<Image>();
    return go->AddComponent<T>();
  }
  // Each control, worked as a person would; true when it was done.
  std::vector<std::pair<Selectable*, std::function<UiResult()>>> Actions() {
    // The callbacks capture this, so they may run only while this Controls object exists. Pairing
    // each with its Selectable lets a case spoil the right control without knowing its kind.
    return {{field, [this] { return UiDriver::Type(field, "Rex"); }},
            {toggle, [this] { return UiDriver::Toggle(toggle); }},
            {slider, [this] { return UiDriver::DragSlider(slider, 0.5f); }},
            {dropdown, [this] { return UiDriver::PickOption(dropdown, "Spanish"); }}};
  }
  // Joins all four values, so one comparison also notices a change in a control that was not acted
  // on. Text Rex, toggle off, slider 0.5 and option 1 give "Rex|off|0.500000|1".
  std::string State() const {
    return field->text() + "|" + (toggle->isOn() ? "on" : "off") + "|" + std::to_string(slider->value()) + "|" +
           std::to_string(dropdown->value());
  }
};

// Runs the 8 cases against each of the 4 controls, 32 fresh panels in all, so that the kinds of
// control share the same rules of reach.
TEST(UiDriverTest, TypesTogglesDragsAndPicksOnlyWhatAPersonCouldReach) {
  struct Case {
    const char* what;
    std::function<void(Controls&, Selectable*)> change;
    const char* why;  // "" when a person could
  };
  const std::vector<Case> cases = {
      {"as built", [](Controls&, Selectable*) {}, ""},
      {"control not interactable", [](Controls&, Selectable* c) { c->interactable = false; }, "is not interactable"},
      {"control switched off", [](Controls&, Selectable* c) { c->SetEnabled(false); }, "is switched off"},
      {"panel hidden", [](Controls& s, Selectable*) { s.panel->SetActive(false); }, "is not shown"},
      {"panel group not interactable", [](Controls& s, Selectable*) { s.group->interactable = false; },
       "under \"Options\", which is not interactable"},
      {"panel lets touches through", [](Controls& s, Selectable*) { s.group->blocksRaycasts = false; },
       "which lets touches through"},
      {"panel faded out", [](Controls& s, Selectable*) { s.group->SetAlpha(0); }, "is fully transparent"},
      {"nothing takes touches",
       [](Controls&, Selectable* c) { c->gameObject()->GetComponent<Image>()->raycastTarget = false; },
       "has no graphic that takes touches"},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 4; ++i) {
      Controls s;
      // The binding copies the pair out of the temporary vector, so control and act outlive it;
      // binding by reference to the element would leave them dangling.
      auto [control, act] = s.Actions()[i];
      int events = 0;
      // All four controls feed one counter, so an event from the wrong control shows up too.
      s.field->onValueChanged.AddListener(nullptr, "n", [&](const std::string&) { ++events; });
      s.toggle->onValueChanged.AddListener(nullptr, "n", [&](bool) { ++events; });
      s.slider->onValueChanged.AddListener(nullptr, "n", [&](float) { ++events; });
      s.dropdown->onValueChanged.AddListener(nullptr, "n", [&](int) { ++events; });
      c.change(s, control);
      // Taken after the case's change, so the comparison sees only what the action did.
      const std::string before = s.State();
      const UiResult result = act();
      const std::string label = std::string(c.what) + ", " + control->gameObject()->Name();
      if (std::string_view(c.why).empty()) {
        EXPECT_TRUE(result) << label << ": " << result.why;
        EXPECT_NE(s.State(), before) << label;
        // A lower bound, because one action such as typing three characters may raise more than
        // one event.
        EXPECT_GE(events, 1) << label;
      } else {
        EXPECT_FALSE(result) << label;
        EXPECT_NE(result.why.find(c.why), std::string::npos) << label << ": " << result.why;
        // The reason must name the control as well as the cause, even when the cause lies on the
        // panel above it.
        EXPECT_NE(result.why.find(control->gameObject()->Name()), std::string::npos) << result.why;
        EXPECT_EQ(s.State(), before) << label;
        EXPECT_EQ(events, 0) << label;
      }
      DestroyImmediate(s.panel);
    }
  }
}

TEST(UiDriverTest, WhatTheControlsThemselvesRefuse) {
  Controls s;
  std::vector<std::string> ends;
  s.field->onEndEdit.AddListener(nullptr, "end", [&](const std::string& t) { ends.push_back(t); });
  EXPECT_FALSE(UiDriver::EndEdit(s.field)) << "no edit runs yet";
  s.field->characterLimit = 3;
  s.field->contentType = InputField::ContentType::Alphanumeric;
  // The content type drops the "!" and the three letters fill the limit of 3. Typing succeeds as
  // long as some character is taken.
  EXPECT_TRUE(UiDriver::Type(s.field, "Rex!"));
  // The field is already full, so not one character fits and the call is refused.
  const UiResult full = UiDriver::Type(s.field, "y");
  EXPECT_FALSE(full);
  EXPECT_NE(full.why.find("took none of \"y\""), std::string::npos) << full.why;
  EXPECT_TRUE(UiDriver::EndEdit(s.field));
  // Exactly one entry: the refused EndEdit at the start fired nothing, and the later one passed
  // the final text.
  EXPECT_EQ(ends, std::vector<std::string>{"Rex"});
  EXPECT_TRUE(UiDriver::Clear(s.field));
  EXPECT_EQ(s.field->text(), "");
  s.field->readOnly = true;
  EXPECT_NE(UiDriver::Type(s.field, "a").why.find("is read-only"), std::string::npos);

  // Two options have indices 0 and 1, so 2 is the first index out of range.
  EXPECT_NE(UiDriver::PickOption(s.dropdown, 2).why.find("has no option 2 (it has 2)"), std::string::npos);
  EXPECT_NE(UiDriver::PickOption(s.dropdown, "French").why.find("has no option \"French\""), std::string::npos);
  EXPECT_FALSE(s.dropdown->IsExpanded()) << "a pick closes the list";

  // A slider dragged past its end stops there.
  s.slider->SetMaxValue(10);
  s.slider->SetWholeNumbers(true);
  // A third of the way along a track ending at 10 is 3.3, which whole numbers round to 3. The next
  // drag, to 1.7, is held at the end and gives 10.
  EXPECT_TRUE(UiDriver::DragSlider(s.slider, 0.33f));
  EXPECT_EQ(s.slider->value(), 3);
  EXPECT_TRUE(UiDriver::DragSlider(s.slider, 1.7f));
  EXPECT_EQ(s.slider->value(), 10);

  // The toggle that is on in a group without switching off stays on.
  auto* group = s.panel->AddComponent<ToggleGroup>();
  s.toggle->SetGroup(group);
  // Success means the tap was made, not that the value changed: the group may keep the toggle on.
  EXPECT_TRUE(UiDriver::Toggle(s.toggle));
  EXPECT_TRUE(s.toggle->isOn());
  EXPECT_EQ(UiDriver::Find<Slider>("Volume"), s.slider);
  // A null control is refused with a reason instead of being dereferenced.
  EXPECT_EQ(UiDriver::Type(nullptr, "a").why, "the control is gone");
}

// Values outside 0 to 1 are held at the nearer end: a fill of 1.5 becomes 1, -1 becomes 0, and a
// group alpha of 2 becomes 1.
TEST(UiPropertiesTest, ValuesAreClampedAndMaterialsFallBack) {
  GameObject* go = GameObject::Create("Image");
  auto* image = go->AddComponent<Image>();
  image->SetFillAmount(1.5f);
  EXPECT_EQ(image->fillAmount(), 1.0f);
  image->SetFillAmount(-1);
  EXPECT_EQ(image->fillAmount(), 0.0f);
  auto* group = go->AddComponent<CanvasGroup>();
  group->SetAlpha(2);
  EXPECT_EQ(group->alpha(), 1.0f);

  // With no material set, the getter answers with the default one, so callers need not handle a
  // missing material.
  EXPECT_EQ(image->material(), image->defaultMaterial());
  auto grey = std::make_shared<Material>("Grey");
  image->SetMaterial(grey);
  EXPECT_EQ(image->material(), grey);
  image->SetMaterial(image->defaultMaterial());
  EXPECT_NE(image->material(), grey);
}

}  // namespace
}  // namespace engine
