/*
 * Feeds one panel a table of card counts and checks the texts, bar and cost marks that result. The
 * skill's own values are the same in each case, so only the card figures vary.
 */
#include "game/screens/hud_panel_skill_upgraded.h"

#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "engine/ui/tree.h"

namespace {

TEST(SkillUpgradedPanel, ShowsTheNewLevelTheCardsLeftAndTheBar) {
  engine::World world;
  // Objects are created in the current world, so the handle must live until the test ends.
  auto current = world.MakeCurrent();
  engine::GameObject* root = engine::GameObject::Create("Canvas");
  HUD_Panel_SkillUpgraded* panel = BuildSkillUpgradedPanel(root, 4);
  // The cards left are owned minus used, and the fill is that over the next cost: 6 - 2 = 4, and 4
  // / 8 = 0.5. In the last case 1 - 4 would be -3, so the clamp to 0 is what is tested.
  const struct {
    const char* what;
    int owned, used, next;
    const char* left;
    const char* needed;
    float fill;
    const char* bar;
  } cases[] = {
      {"short of the next level", 6, 2, 8, "4", "8", 0.5f, "Cards/BarNotFilled"},
      {"enough for the next level", 12, 2, 10, "10", "10", 1.0f, "Cards/BarFilled"},
      {"no next level", 5, 2, 0, "3", "-", 1.0f, "Cards/BarFilled"},
      {"more used than owned", 1, 4, 5, "0", "5", 0.0f, "Cards/BarNotFilled"},
  };
  // The panel is shared by the cases, so each one also checks that the previous state is
  // overwritten.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HUD_Panel_SkillUpgraded::SkillUpgradedInfo info;
    info.name = "Whistle";
    info.originalLevel = 3;
    info.skillParam_1_Name = "Range";
    info.skillParam_1_Value = 2.5f;
    info.skillParam_1_Improvement = 0.5f;
    info.skillCost = 2;
    info.originalCards = c.owned;
    info.upgradeCost = c.used;
    info.nextLevelCost = c.next;
    panel->SetSkillUpgradeInfo(info);
    EXPECT_EQ(panel->skillLevel.Get()->text, "4");
    EXPECT_EQ(panel->cardsAvailable.Get()->text, c.left);
    EXPECT_EQ(panel->cardsNeeded.Get()->text, c.needed);
    EXPECT_FLOAT_EQ(panel->fillbar.Get()->fillAmount(), c.fill);
    EXPECT_EQ(std::string(panel->fillbar.Get()->sprite), c.bar);
    EXPECT_EQ(panel->skillParam1_Value.Get()->text, "3") << "the value after the gain";
    EXPECT_EQ(panel->skillParam1_Improvement.Get()->text, "");
    EXPECT_EQ(panel->skillParam2_Value.Get()->text, "") << "no second parameter: nothing";
    // A cost of 2 on a panel built with four marks must leave exactly two active.
    int marks = 0;
    for (const auto& mark : panel->skillCost) marks += mark.Get()->activeSelf() ? 1 : 0;
    EXPECT_EQ(marks, 2);
  }
}

}  // namespace
