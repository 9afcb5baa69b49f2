/*
 * Checks the selector's clamping, model swap and tinting on dogs assembled in code. Every test
 * makes its own world current before creating objects, then calls the selector's methods directly
 * without stepping the world. Make supplies the catalogue, palette, mark and label, and the tests
 * compare the results with the palette's entries.
 */
#include "game/match/skills/dog_selector.h"

#include <gtest/gtest.h>

#include "engine/render/disc_renderer.h"
#include "engine/objects/world.h"
#include "engine/ui/tree.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/match/match_test_support.h"
#include "game/match/roster/net_player_controller.h"

namespace {

struct Dog {
  engine::GameObject* object = nullptr;
  DogSelector* selector = nullptr;
  engine::DiscRenderer* mark = nullptr;
  engine::Text* name = nullptr;
};

// The controller goes on before the selector, because the selector's Awake looks for it and would
// otherwise draw a random breed. The catalogue and palette are filled in after that.
Dog Make(const std::shared_ptr<ColorInfo>& palette) {
  Dog d;
  d.object = engine::GameObject::Create("Dog");
  d.object->AddComponent<NetPlayerController>();  // a match dog: no breed of its own at wake-up
  d.selector = d.object->AddComponent<DogSelector>();
  d.selector->dogsInfo = MatchTesting::Breeds(3);
  d.selector->colorInfo = palette;
  d.mark = engine::tree::Node<engine::DiscRenderer>(d.object, "PeeMark");
  d.selector->peeRenderer = d.mark;
  d.name = engine::tree::Node<engine::Text>(d.object, "Name");
  d.selector->ingameUsername = d.name;
  return d;
}

TEST(DogSelectorTest, TheBreedAndTheSlotAreClampedAndTheMarkTakesTheSlotsColour) {
  engine::World world;
  auto current = world.MakeCurrent();
  auto palette = MatchTesting::Palette();
  const struct {
    int colour, dog, expectedColour, expectedDog;
  } cases[] = {{1, 2, 1, 2}, {-3, 0, 0, 0}, {9, 7, 3, 2}, {2, -1, 2, 0}};
  for (const auto& c : cases) {
    Dog d = Make(palette);
    d.selector->SetDog(c.colour, c.dog);
    EXPECT_EQ(d.selector->ColorID(), c.expectedColour) << c.colour;
    EXPECT_EQ(d.selector->DogID(), c.expectedDog) << c.dog;
    ASSERT_NE(d.selector->CurrentDog(), nullptr);
    EXPECT_EQ(d.selector->CurrentDog()->id, c.expectedDog);
    const auto slot = static_cast<std::size_t>(c.expectedColour);
    EXPECT_EQ(d.mark->DrawColor(), palette->teamColors[slot]);
    EXPECT_EQ(d.name->color, palette->teamColors[slot]);
  }
}

TEST(DogSelectorTest, AnotherBreedReplacesTheModelInsteadOfAddingASecond) {
  engine::World world;
  auto current = world.MakeCurrent();
  Dog d = Make(MatchTesting::Palette());
  // The prefab paths are written into a copy of the catalogue, before SetDog reads them.
  auto breeds = std::make_shared<DogList>(*MatchTesting::Breeds(2));
  breeds->list[0].dogPrefab = "Dogs/Models/Labrador";
  breeds->list[1].dogPrefab = "Dogs/Models/Yorkshire";
  d.selector->dogsInfo = breeds;
  const auto models = [&] { return d.object->GetComponentsInChildren<DogAnimator>(true).size(); };
  d.selector->SetDog(0, 0);
  EXPECT_EQ(models(), 1u);
  d.selector->SetDog(0, 1);
  // Repeating the same breed also goes through the swap, and must still leave one model.
  d.selector->SetDog(0, 1);
  EXPECT_EQ(models(), 1u);
}

TEST(DogSelectorTest, ALentSlotRecoloursTheMarkButNotTheName) {
  engine::World world;
  auto current = world.MakeCurrent();
  auto palette = MatchTesting::Palette();
  // Set before the selector tints, since Tint hands over the colour as it is at that moment.
  palette->SetMatchColors({3, 2, 1, 0});
  Dog d = Make(palette);
  d.selector->SetDog(0, 1);
  d.selector->RefreshColorSetting();
  EXPECT_EQ(d.mark->DrawColor(), palette->matchTeamColors[0]);
  EXPECT_EQ(d.name->color, palette->matchTeamColors[0]);
  d.selector->SetColor(2);  // the fake stickbone's lend
  EXPECT_EQ(d.selector->ColorID(), 2);
  EXPECT_EQ(d.mark->DrawColor(), palette->matchTeamColors[2]);
  // SetColor leaves the label out, so it keeps slot 0's match colour from the refresh.
  EXPECT_EQ(d.name->color, palette->matchTeamColors[0]);
}

}  // namespace
