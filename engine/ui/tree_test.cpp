#include "engine/ui/tree.h"

#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

struct TreeTest : ::testing::Test {
  World world;
  World::Current current = world.MakeCurrent();
};

// A pop-up as a screen's builder writes it, found again part by part.
TEST_F(TreeTest, ATreeIsFoundAgainByItsPaths) {
  GameObject* screen = tree::Child(nullptr, "Screen");
  screen->transform()->SetPosition({5, 0, 0});
  GameObject* popup = tree::Panel(screen, "Popup");
  Text* bones = tree::Label(popup, "Bones", "+42");
  auto* place = tree::Node<Image>(popup, "Place");
  Button* close = tree::ButtonOn(popup, "Close", "OK");

  EXPECT_EQ(screen->transform()->parent(), nullptr);
  EXPECT_EQ(popup->transform()->parent(), screen->transform());
  EXPECT_EQ(popup->transform()->position(), (Vector3{5, 0, 0})) << "the local pose is kept";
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
  ASSERT_EQ(button->transform()->childCount(), 1);
  EXPECT_EQ(button->transform()->GetChild(0)->gameObject()->Name(), "Text");
  EXPECT_FALSE(button->gameObject()->activeInHierarchy()) << "under the hidden panel";
  panel->SetActive(true);
  EXPECT_TRUE(button->gameObject()->activeInHierarchy());
}

}  // namespace
}  // namespace engine
