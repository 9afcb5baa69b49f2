/*
 * Checks two screen effects against real engine objects: the greying of an element tree, and
 * ShineAnim's texture offset and sweeps. The shine tests advance time by hand through World::Step,
 * so each expected value follows from the steps taken, and they destroy their object at the end.
 */
#include "game/screens/disable_element_gray_scale.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "game/screens/shine_anim.h"

namespace {

TEST(DisableElementGrayScaleTest, GreysActiveGraphicsExceptTheIgnoredAndGivesThemBack) {
  auto* root = engine::GameObject::Create("SkillButton");
  auto* grey = root->AddComponent<DisableElementGrayScale>();
  grey->grayScaleMaterial = std::make_shared<engine::Material>("GrayScale");
  auto* icon = root->AddComponent<engine::Image>();
  auto* labelObject = engine::GameObject::Create("Label");
  labelObject->transform()->SetParent(root->transform());
  auto* label = labelObject->AddComponent<engine::Text>();
  auto* hiddenObject = engine::GameObject::Create("Hidden");
  hiddenObject->transform()->SetParent(root->transform());
  auto* hidden = hiddenObject->AddComponent<engine::Image>();
  hiddenObject->SetActive(false);
  auto own = std::make_shared<engine::Material>("Own");
  // A default material of its own lets the last check tell that this exact one came back.
  label->SetDefaultMaterial(own);
  grey->elementsToIgnore = {engine::Ref<engine::Graphic>(icon)};

  grey->SetAsDisabled();
  // The icon and the label: Gather leaves out the inactive child but still lists ignored graphics,
  // which are skipped only when materials are set.
  EXPECT_EQ(grey->elements.size(), 2u);
  EXPECT_EQ(label->material(), grey->grayScaleMaterial);
  EXPECT_NE(icon->material(), grey->grayScaleMaterial);
  EXPECT_NE(hidden->material(), grey->grayScaleMaterial);

  grey->SetAsEnabled();
  EXPECT_EQ(label->material(), own);
}

TEST(ShineAnimTest, DrivesTheSharedOffsetAndPutsItBack) {
  auto* go = engine::GameObject::Create("Shiny");
  auto* image = go->AddComponent<engine::Image>();
  auto material = std::make_shared<engine::Material>("Shine");
  // The two parts differ, so the checks show that x follows animValue while y keeps its 0.7.
  material->SetTextureOffset(ShineAnim::kShineTexture, {0.1f, 0.7f});
  image->SetMaterial(material);
  auto* shine = go->AddComponent<ShineAnim>();
  engine::World::Get().Step(0.1f);
  shine->animValue = 0.4f;
  engine::World::Get().Step(0.1f);
  EXPECT_FLOAT_EQ(material->GetTextureOffset(ShineAnim::kShineTexture).x, 0.4f);
  EXPECT_FLOAT_EQ(material->GetTextureOffset(ShineAnim::kShineTexture).y, 0.7f);
  // Destroying the object must put the shared material's x back to 0.1.
  engine::DestroyImmediate(go);
  EXPECT_FLOAT_EQ(material->GetTextureOffset(ShineAnim::kShineTexture).x, 0.1f);
}

TEST(ShineAnimTest, ASweepMovesTheValueOnceAndANewOneTakesOver) {
  auto* go = engine::GameObject::Create("Shiny");
  go->AddComponent<engine::Image>()->SetMaterial(std::make_shared<engine::Material>("Shine"));
  auto* shine = go->AddComponent<ShineAnim>();
  engine::World::Get().Step(0.1f);
  shine->Sweep(1, 0, 0.5f);
  EXPECT_FLOAT_EQ(shine->animValue, 1);
  // Two steps make 0.2 s of a 0.5 s sweep, so the value must lie strictly between 1 and 0.
  for (int i = 0; i < 2; ++i) engine::World::Get().Step(0.1f);
  EXPECT_GT(shine->animValue, 0);
  EXPECT_LT(shine->animValue, 1);
  shine->Sweep(0, -1, 0.4f);
  EXPECT_FLOAT_EQ(shine->animValue, 0) << "the running sweep gave way";
  // Ten steps make 1 s, well past the 0.4 s sweep.
  for (int i = 0; i < 10; ++i) engine::World::Get().Step(0.1f);
  EXPECT_FLOAT_EQ(shine->animValue, -1) << "ends on its end value and stays";
  engine::DestroyImmediate(go);
}

}  // namespace
