#include "engine/ui/ui_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

struct Screen {
  GameObject* panel;
  CanvasGroup* group;
  GameObject* buttonObject;
  Button* button;
  Image* image;
};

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
         s.group->interactable = false;
         s.buttonObject->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
       },
       true},
      {"disabled group is not consulted",
       [](Screen& s) {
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
    EXPECT_EQ(clicks, c.clickable ? 1 : 0) << c.what;
    DestroyImmediate(s.panel);
  }
}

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
  EXPECT_EQ(UiDriver::FindButton("RetryButton"), hidden.button);
}

TEST(UiDriverTest, ListenersAreNamedByTargetAndName) {
  Screen s = MakeScreen();
  GameObject* owner = GameObject::Create("Owner");
  std::vector<int> calls;
  s.button->onClick.AddListener(owner, "Retry", [&] { calls.push_back(1); });
  s.button->onClick.AddListener(owner, "Retry", [&] { calls.push_back(2); });
  s.button->onClick.AddListener(nullptr, "Other", [&] { calls.push_back(3); });
  EXPECT_TRUE(s.button->onClick.HasListener(owner, "Retry"));
  EXPECT_FALSE(s.button->onClick.HasListener(nullptr, "Retry"));
  s.button->onClick.RemoveListener(owner, "Retry");  // the last one added
  UiDriver::Click(s.button);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));

  calls.clear();
  DestroyImmediate(owner);
  UiDriver::Click(s.button);
  EXPECT_EQ(calls, std::vector<int>{3});  // a dead target's listener is skipped
}

TEST(UiDriverTest, ReadsTextsAndVisibility) {
  Screen s = MakeScreen();
  GameObject* label = GameObject::Create("Label");
  label->transform()->SetParent(s.buttonObject->transform());
  label->AddComponent<Text>()->text = "<b>Retry</b>";
  EXPECT_EQ(UiDriver::ReadText("RetryButton"), "<b>Retry</b>");
  EXPECT_EQ(UiDriver::ReadText("Nothing"), "");
  s.group->SetAlpha(0.25f);
  s.buttonObject->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(UiDriver::EffectiveAlpha(label), 0.125f);
  EXPECT_TRUE(UiDriver::IsShown(label));
  s.panel->SetActive(false);
  EXPECT_FALSE(UiDriver::IsShown(label));
}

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

  EXPECT_EQ(image->material(), image->defaultMaterial());
  auto grey = std::make_shared<Material>("Grey");
  image->SetMaterial(grey);
  EXPECT_EQ(image->material(), grey);
  image->SetMaterial(image->defaultMaterial());
  EXPECT_NE(image->material(), grey);
}

}  // namespace
}  // namespace engine
