/*
 * Tests which images a raycaster reports under a point, and in what order. The fixture lays a
 * small button over a large back image on one canvas, and each test then changes one condition
 * after another.
 */
#include "engine/ui/graphic_raycaster.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/game_object.h"
#include "engine/ui/canvas_group.h"

namespace engine {
namespace {

// Each image gets an object of its own, so it can be hidden alone. The order of the calls is the
// sibling order, and a later image lies on top.
Image* AddImage(GameObject* parent, const char* name, ScreenRect rect) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  Image* image = go->AddComponent<Image>();
  image->screenRect = rect;
  return image;
}

struct GraphicRaycasterTest : ::testing::Test {
  void SetUp() override {
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    raycaster = canvas->AddComponent<GraphicRaycaster>();
    back = AddImage(canvas, "Back", {0, 0, 400, 300});
    button = AddImage(canvas, "Button", {100, 100, 50, 50});
  }
  std::vector<Graphic*> Hits(float x, float y) {
    std::vector<Graphic*> out{nullptr};  // left over from an earlier test: cleared
    PointerEventData at;
    at.position = {x, y};
    raycaster->Raycast(at, out);
    return out;
  }
  GameObject* canvas = nullptr;
  GraphicRaycaster* raycaster = nullptr;
  Image* back = nullptr;
  Image* button = nullptr;
};

TEST_F(GraphicRaycasterTest, ThePointFindsTheGraphicsOverItTopmostFirst) {
  EXPECT_EQ(Hits(120, 120), (std::vector<Graphic*>{button, back}));
  // The button spans 100 to 100 + 50 = 150 on both axes, so this is its far corner.
  EXPECT_EQ(Hits(150, 150), (std::vector<Graphic*>{button, back}));  // edges count
  EXPECT_EQ(Hits(10, 10), (std::vector<Graphic*>{back}));
  EXPECT_TRUE(Hits(500, 10).empty());
}

TEST_F(GraphicRaycasterTest, HiddenDisabledAndPassThroughGraphicsAreNotHit) {
  // With the back image out for the whole test, the button alone decides each result.
  back->raycastTarget = false;
  button->gameObject()->SetActive(false);
  EXPECT_TRUE(Hits(120, 120).empty());
  button->gameObject()->SetActive(true);
  button->SetEnabled(false);
  EXPECT_TRUE(Hits(120, 120).empty());
  button->SetEnabled(true);
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_TRUE(Hits(120, 120).empty());
  // The button's own group blocks touches by default and ends the walk upwards, so the canvas's
  // group is not asked.
  button->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
  EXPECT_EQ(Hits(120, 120), (std::vector<Graphic*>{button}));
}

TEST_F(GraphicRaycasterTest, AGraphicNotYetLaidOutAndADisabledCasterFindNothing) {
  // An empty rectangle holds no point, not even its own corner at 0, 0.
  AddImage(canvas, "Unplaced", {});
  back->screenRect = {};
  button->screenRect = {};
  EXPECT_TRUE(Hits(0, 0).empty());
  // The button now covers 5, 5, so only the disabled raycaster can explain the miss.
  button->screenRect = {0, 0, 10, 10};
  raycaster->SetEnabled(false);
  EXPECT_TRUE(Hits(5, 5).empty());
}

}  // namespace
}  // namespace engine
