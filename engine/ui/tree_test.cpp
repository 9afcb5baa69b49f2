/*
 * Builds small trees with the tree functions and checks them from outside: nodes by path, parts by
 * component, and controls by operating them through UiDriver. The fixture gives each test its own
 * current World, in which the objects are created.
 */
#include "engine/ui/tree.h"

#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_driver.h"

namespace engine {
namespace {

// The order of the members matters: current is made from world, and, being declared last, it is
// destroyed first, while world still exists.
struct TreeTest : ::testing::Test {
  World world;
  World::Current current = world.MakeCurrent();
};

// A pop-up as a screen's builder writes it, found again part by part.
TEST_F(TreeTest, ATreeIsFoundAgainByItsPaths) {
  GameObject* screen = tree::Child(nullptr, "Screen");
  // Moved before the pop-up is made, so that the pose check below means something: a child that
  // kept its world pose would stay at (0, 0, 0).
  screen->transform()->SetPosition({5, 0, 0});
  GameObject* popup = tree::Panel(screen, "Popup");
  Text* bones = tree::Label(popup, "Bones", "+42");
  auto* place = tree::Node<Image>(popup, "Place");
  Button* close = tree::ButtonOn(popup, "Close", "OK");

  EXPECT_EQ(screen->transform()->parent(), nullptr);
  EXPECT_EQ(popup->transform()->parent(), screen->transform());
  EXPECT_EQ(popup->transform()->position(), (Vector3{5, 0, 0})) << "the local pose is kept";
  // The pop-up is inactive throughout, so these rows also show that hidden nodes are found.
  // "Bones" alone gives null because a path starts at the root's direct children and does not
  // search deeper.
  const struct {
    const char* path;
    const GameObject* node;
  } cases[] = {{"", screen},
               {"Popup", popup},
               {"Popup/Bones", bones->gameObject()},
               {"Popup/Place", place->gameObject()},
               {"Popup/Close/Text", close->transform()->GetChild(0)->gameObject()},
               {"Popup/Nothing", nullptr},
               {"Bones", nullptr}};
  for (const auto& c : cases) EXPECT_EQ(tree::Find(screen, c.path), c.node) << c.path;
  EXPECT_EQ(tree::Find(nullptr, "Popup"), nullptr);
  EXPECT_EQ(tree::Find<Text>(screen, "Popup/Bones")->text, "+42");
  EXPECT_EQ(tree::Find<Text>(screen, "Popup/Close/Text")->text, "OK");
  EXPECT_EQ(tree::Find<Text>(screen, "Popup/Place"), nullptr) << "no such component there";
  EXPECT_EQ(tree::Find<Text>(screen, "Popup/Nothing"), nullptr);
}

// A panel is authored hidden with its group settings and backdrop; a button
// carries its image, then its caption, then the button.
TEST_F(TreeTest, APanelStartsHiddenAndAButtonHasItsImageAndCaption) {
  GameObject* panel = tree::Panel(nullptr, "Retry");
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_NE(panel->GetComponent<CanvasGroup>(), nullptr);
  EXPECT_NE(panel->GetComponent<Image>(), nullptr);
  Button* button = tree::ButtonOn(panel, "RetryButton", "Retry");
  EXPECT_NE(button->gameObject()->GetComponent<Image>(), nullptr);
  // Image and Button sit on the object itself, so the caption is the only child. ASSERT stops the
  // test here, since the next line reads child 0.
  ASSERT_EQ(button->transform()->childCount(), 1);
  EXPECT_EQ(button->transform()->GetChild(0)->gameObject()->Name(), "Text");
  EXPECT_FALSE(button->gameObject()->activeInHierarchy()) << "under the hidden panel";
  // Only the panel is switched on; the button follows, which shows that its own active flag was
  // set all along.
  panel->SetActive(true);
  EXPECT_TRUE(button->gameObject()->activeInHierarchy());
}

// Each control comes with its parts wired: what a person does shows.
TEST_F(TreeTest, EachControlComesWithItsPartsWired) {
  GameObject* form = tree::Child(nullptr, "Form");
  InputField* name = tree::InputFieldOn(form, "Name", "Write your name");
  EXPECT_TRUE(UiDriver::Type(name, "Rex"));
  EXPECT_EQ(tree::Find<Text>(form, "Name/Text")->text, "Rex");
  // The placeholder is hidden by disabling its component; its text stays, as the next check shows.
  EXPECT_FALSE(tree::Find<Text>(form, "Name/Placeholder")->enabled());
  EXPECT_EQ(tree::Find<Text>(form, "Name/Placeholder")->text, "Write your name");

  // The group sits on the form, which is active, so its rules apply as soon as the toggles join.
  auto* hands = form->AddComponent<ToggleGroup>();
  Toggle* right = tree::ToggleOn(form, "Right", "Right hand", hands);
  Toggle* left = tree::ToggleOn(form, "Left", "Left hand", hands);
  EXPECT_FALSE(right->isOn()) << "the last one made is the one on";
  // Right goes from off to on, and the group turns Left off; both check marks must follow.
  EXPECT_TRUE(UiDriver::Toggle(right));
  EXPECT_TRUE(tree::Find<Image>(form, "Right/Checkmark")->enabled());
  EXPECT_FALSE(tree::Find<Image>(form, "Left/Checkmark")->enabled());
  EXPECT_FALSE(left->isOn());
  EXPECT_EQ(tree::Find<Text>(form, "Left/Label")->text, "Left hand");

  Slider* volume = tree::SliderOn(form, "Volume");
  // On the default range of 0 to 1, a quarter puts the fill's right edge and the handle's left
  // anchor at 0.25.
  EXPECT_TRUE(UiDriver::DragSlider(volume, 0.25f));
  EXPECT_FLOAT_EQ(tree::Find<RectTransform>(form, "Volume/Fill")->anchorMax.x, 0.25f);
  EXPECT_FLOAT_EQ(tree::Find<RectTransform>(form, "Volume/Handle")->anchorMin.x, 0.25f);

  Dropdown* language = tree::DropdownOn(form, "Language", {"English", "Spanish"});
  EXPECT_EQ(tree::Find<Text>(form, "Language/Label")->text, "English");
  // Picking by text must also change the caption, which showed the first option until now.
  EXPECT_TRUE(UiDriver::PickOption(language, "Spanish"));
  EXPECT_EQ(tree::Find<Text>(form, "Language/Label")->text, "Spanish");
}

}  // namespace
}  // namespace engine
