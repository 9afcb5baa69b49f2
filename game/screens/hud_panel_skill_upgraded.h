#pragma once
// The panel that shows a skill's upgrade: its texts, the parameters at their
// new values, its bonestick cost, the new level and the cards left against
// those the next level needs. The shelter's skill upgrade gathers the record
// it shows.

#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/ui/graphic.h"

class HUD_Panel_SkillUpgraded : public engine::Component {
 public:
  struct SkillUpgradedInfo {
    std::string skillIcon;
    std::string name, skillType, skillDescription;
    int originalLevel = 0;
    std::string skillParam_1_Name;
    float skillParam_1_Value = 0, skillParam_1_Improvement = 0;
    std::string skillParam_2_Name;  // empty when the skill has one parameter
    float skillParam_2_Value = 0, skillParam_2_Improvement = 0;
    int skillCost = 0;
    int originalCards = 0;
    int upgradeCost = 0;
    int nextLevelCost = 0;  // 0 or less: there is no next level
  };

  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> name, skillType, description, skillParam1_Name, skillParam1_Value,
      skillParam1_Improvement, skillParam2_Name, skillParam2_Value, skillParam2_Improvement, cardsNeeded,
      cardsAvailable, skillLevel;
  std::vector<engine::Ref<engine::GameObject>> skillCost;  // one per point of bonestick cost
  engine::Ref<engine::Image> fillbar, fillbarUpArrow, fillbarLevel;
  std::string barFilled = "Cards/BarFilled", barNotFilled = "Cards/BarNotFilled", levelBarFilled = "Cards/LevelUp",
              levelBarNotFilled = "Cards/Normal", arrowBarFilled = "Cards/ArrowLevelUp",
              arrowBarNotFilled = "Cards/ArrowNormal";

  void SetSkillUpgradeInfo(const SkillUpgradedInfo& info);
  const SkillUpgradedInfo& SkillUpgradeInfo() const { return skillUpgradeInfo; }

 private:
  SkillUpgradedInfo skillUpgradeInfo;
};

// The panel's widgets under `parent`, with `costPoints` cost marks.
HUD_Panel_SkillUpgraded* BuildSkillUpgradedPanel(engine::GameObject* parent, int costPoints);
