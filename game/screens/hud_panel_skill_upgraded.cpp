/*
 * Turns one upgrade record into the state of the panel's widgets. The builder creates the widget
 * tree with empty labels and hands its references to the component; the setter then stores the
 * record and rewrites texts, cost marks and card bar from it. Card colouring hangs on one
 * decision, whether the cards left cover the next level, which picks the sprites of bar, card and
 * arrow together.
 */
#include "game/screens/hud_panel_skill_upgraded.h"

#include <algorithm>

#include "engine/ui/tree.h"
#include "framework/core/number_format.h"
#include "game/screens/screen_texts.h"

namespace {

namespace tree = engine::tree;

// The value label shows the sum, so 2.5 with a gain of 0.5 reads "3", and the improvement label is
// cleared because the gain is already counted in. A sum of exactly 0 gives an empty text, which
// keeps the row of an absent second parameter blank.
void ShowValue(const engine::Ref<engine::Text>& value, const engine::Ref<engine::Text>& improvement, float before,
               float gain) {
  const float after = before + gain;
  ScreenTexts::Set(value, after == 0 ? std::string() : Zelvo::NumberFormat::ToString(after));
  ScreenTexts::Set(improvement, "");
}

}  // namespace

void HUD_Panel_SkillUpgraded::SetSkillUpgradeInfo(const SkillUpgradedInfo& info) {
  skillUpgradeInfo = info;
  if (engine::Image* i = icon.Get()) i->sprite = info.skillIcon;
  ScreenTexts::Set(name, info.name);
  ScreenTexts::Set(skillType, info.skillType);
  ScreenTexts::Set(description, info.skillDescription);
  ScreenTexts::Set(skillParam1_Name, info.skillParam_1_Name);
  ScreenTexts::Set(skillParam2_Name, info.skillParam_2_Name);
  ShowValue(skillParam1_Value, skillParam1_Improvement, info.skillParam_1_Value, info.skillParam_1_Improvement);
  ShowValue(skillParam2_Value, skillParam2_Improvement, info.skillParam_2_Value, info.skillParam_2_Improvement);
  // Marks are switched both on and off, so a panel used again drops the marks of a dearer skill.
  // With four marks and a cost of 2, indices 0 and 1 are lit; a cost above the number of marks
  // lights them all.
  for (std::size_t i = 0; i < skillCost.size(); ++i)
    if (engine::GameObject* mark = skillCost[i].Get()) mark->SetActive(static_cast<int>(i) < info.skillCost);
  ScreenTexts::Set(skillLevel, Zelvo::NumberFormat::ToString(info.originalLevel + 1));
  // Cards left never below none; a skill with no next level shows a full bar and no requirement.
  const int left = std::max(0, info.originalCards - info.upgradeCost);
  ScreenTexts::Set(cardsAvailable, Zelvo::NumberFormat::ToString(left));
  // This flag also guards the division below, which is reached only when nextLevelCost is
  // positive.
  const bool last = info.nextLevelCost <= 0;
  ScreenTexts::Set(cardsNeeded, last ? std::string("-") : Zelvo::NumberFormat::ToString(info.nextLevelCost));
  const bool enough = last || left >= info.nextLevelCost;
  if (engine::Image* bar = fillbar.Get()) {
    // The cast keeps the fraction that integer division would lose: 4 cards left of 8 needed give
    // 0.5, not 0.
    bar->SetFillAmount(last ? 1.0f : static_cast<float>(left) / static_cast<float>(info.nextLevelCost));
    bar->sprite = enough ? barFilled : barNotFilled;
  }
  if (engine::Image* level = fillbarLevel.Get()) level->sprite = enough ? levelBarFilled : levelBarNotFilled;
  if (engine::Image* arrow = fillbarUpArrow.Get()) arrow->sprite = enough ? arrowBarFilled : arrowBarNotFilled;
}

// The new object hangs under `parent`, and the returned pointer is the component on it. Labels
// stay empty until SetSkillUpgradeInfo is called.
HUD_Panel_SkillUpgraded* BuildSkillUpgradedPanel(engine::GameObject* parent, int costPoints) {
  engine::GameObject* go = tree::Child(parent, "SkillUpgraded");
  auto* panel = go->AddComponent<HUD_Panel_SkillUpgraded>();
  panel->icon = tree::Node<engine::Image>(go, "Icon");
  panel->name = tree::Label(go, "Name", "");
  panel->skillType = tree::Label(go, "Type", "");
  panel->description = tree::Label(go, "Description", "");
  panel->skillParam1_Name = tree::Label(go, "Param1Name", "");
  panel->skillParam1_Value = tree::Label(go, "Param1Value", "");
  panel->skillParam1_Improvement = tree::Label(go, "Param1Improvement", "");
  panel->skillParam2_Name = tree::Label(go, "Param2Name", "");
  panel->skillParam2_Value = tree::Label(go, "Param2Value", "");
  panel->skillParam2_Improvement = tree::Label(go, "Param2Improvement", "");
  panel->skillLevel = tree::Label(go, "Level", "");
  engine::GameObject* cards = tree::Child(go, "Cards");
  panel->cardsAvailable = tree::Label(cards, "Owned", "");
  panel->cardsNeeded = tree::Label(cards, "Needed", "");
  panel->fillbar = tree::Node<engine::Image>(cards, "Bar");
  panel->fillbarLevel = tree::Node<engine::Image>(cards, "Card");
  panel->fillbarUpArrow = tree::Node<engine::Image>(cards, "Arrow");
  engine::GameObject* cost = tree::Child(go, "Cost");
  // Marks are appended in order, since the setter compares a mark's index with the cost to decide
  // whether it shows.
  for (int i = 0; i < costPoints; ++i) panel->skillCost.push_back(tree::Child(cost, "Point" + std::to_string(i)));
  return panel;
}
