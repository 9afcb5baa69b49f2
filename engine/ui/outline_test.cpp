/*
 * Checks that instantiating an object copies the fields of its Text and Outline, including a
 * switched-off outline, and that the copy's switch is then independent of the template's.
 */
#include "engine/ui/outline.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// A label copied from a template keeps its style and its outline, and the
// outline's own switch stays as the template had it.
TEST(OutlineTest, ACopiedLabelKeepsItsStyleAndItsOutline) {
  World world;
  // Made before the first object is created and kept in a local for the whole test; it is
  // destroyed before the world it came from.
  World::Current current = world.MakeCurrent();
  GameObject* title = GameObject::Create("Title");
  auto* text = title->AddComponent<Text>();
  text->text = "<b>Rex</b>";
  text->fontStyle = FontStyle::BoldAndItalic;
  text->alignment = TextAnchor::MiddleCenter;
  auto* outline = title->AddComponent<Outline>();
  // Colour and distance differ from Outline's defaults, so a copy that was merely
  // default-constructed would fail the checks below.
  outline->effectColor = {1, 0.5f, 0, 1};
  outline->effectDistance = {2, -3};
  outline->SetEnabled(false);

  GameObject* copy = GameObject::Instantiate(*title);
  const auto* copiedText = copy->GetComponent<Text>();
  const auto* copiedOutline = copy->GetComponent<Outline>();
  // An ASSERT ends the test here if a component is absent, before the pointers are used.
  ASSERT_TRUE(copiedText && copiedOutline);
  EXPECT_EQ(copiedText->text, "<b>Rex</b>");
  EXPECT_EQ(copiedText->fontStyle, FontStyle::BoldAndItalic);
  EXPECT_EQ(copiedText->alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(copiedOutline->effectColor, (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(copiedOutline->effectDistance, (Vector2{2, -3}));
  EXPECT_FALSE(copiedOutline->enabled());
  EXPECT_TRUE(copiedOutline->useGraphicAlpha);

  copy->GetComponent<Outline>()->SetEnabled(true);
  EXPECT_FALSE(outline->enabled()) << "the template's switch is its own";
}

}  // namespace
}  // namespace engine
