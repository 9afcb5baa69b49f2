#pragma once
// Dog and skill upgrades on the home screen. The shelter lists every dog of
// the catalogue and every upgradable skill as an upgrade row (copies of a
// row template); a dog row opens the home screen's dog upgrade panel, a
// skill row the shelter's skill pop-up. The dog panel's three skills open
// the skill upgrade panel. Every upgrade is the backend's: levels rise in
// the record only with its success reply, a refusal is said on the panel
// and plays no jingle. After an upgrade the upgrade-done panel drains the
// card bar and counts each improved value up, row by row, per physics step.
//
// These drive the home screen's panels and the shelter's content, so they
// live with the screens (as the shelter's adoption half does); what a level
// costs is game/care/upgrade_costs.h.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/objects/component.h"
#include "engine/objects/connection.h"
#include "engine/objects/game_object.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/outline.h"
#include "engine/ui/rect_transform.h"
#include "framework/services/input/touch_ex.h"
#include "game/foundation/panel_fade.h"
#include "game/foundation/upgrade_rows_panel.h"
#include "game/screens/hud_panel_skill_upgraded.h"

class DogList;
class DogShelterUpgrades;
class HomeUpgradePanels;
class HUD_MainMenu;
class HUD_NotEnoughBones;
class Skill;
class SkillSetScriptable;

// The authored values of the upgrade screens ("Screens/Upgrades.json").
struct UpgradeLook {
  float speedOfValueIncreaseOnSkill = 0.01f;        // per physics step
  float speedOfValueIncreaseOnDogAttributes = 1;   // per physics step
  int cardsDrainPerStep = 1;                       // cards the done panel's bar loses per physics step
  std::string speedSprite = "Stats/Speed", capacitySprite = "Stats/Capacity", glorpSprite = "Stats/Glorp";
  std::string pawBlue = "Upgrades/PawBlue", pawGreen = "Upgrades/PawGreen", fillbarBlue = "Upgrades/BarBlue",
              fillbarGreen = "Upgrades/BarGreen", arrowBlue = "Upgrades/ArrowBlue", arrowGreen = "Upgrades/ArrowGreen";
};
// The shipped values; the defaults above (logged) when unreadable.
std::shared_ptr<const UpgradeLook> ShippedUpgradeLook();

// One upgrade row of the shelter. Its widgets are found under its own object
// by name, so a copy of the row template works on its own widgets.
class HUD_DogShelter_Upgrade_Button final : public engine::Cloneable<HUD_DogShelter_Upgrade_Button> {
 public:
  engine::Ref<engine::Image> icon, fillbar, dogSkillIcon, pawImage, arrowImage;
  engine::Ref<engine::Text> title, level, cardsAvailable, cardsRequirement, upgradeCostButton, cost;
  engine::Ref<engine::GameObject> updateGO, infoGO, filterNotFounded;
  engine::Ref<engine::Button> button;
  std::shared_ptr<const UpgradeLook> look;

  // Its widgets under its object, by the template's names.
  void Bind();
  // owned against the next level's need; no need: the top level ("MAX").
  void SetDogShelter(DogShelterUpgrades* controller, const std::string& name, int itemID, const std::string& iconIn,
                     int currentLevel, int currentCards, std::optional<int> currentRequirement,
                     std::optional<int> upgradeCost);
  void SetDogShelter_Dog(DogShelterUpgrades* controller, const std::string& name, int itemID,
                         const std::string& iconIn, int currentLevel, int currentCards,
                         std::optional<int> currentRequirement, std::optional<int> upgradeCost,
                         const std::string& currentDogSkillIcon);
  void SetDogShelter_Skill(DogShelterUpgrades* controller, const std::string& name, int itemID,
                           const std::string& iconIn, int currentLevel, int currentCards,
                           std::optional<int> currentRequirement, std::optional<int> upgradeCost, int skillCost);
  void SetAsNotAdoptedDog();
  void SetAsNotUnlockedSkill();
  void OnDogUpdateClick();
  void OnSkillUpdateClick();

  int ID() const { return _ID; }
  bool Upgradable() const { return _upgradable; }

 private:
  void SetAsNotOwned();

  engine::Ref<DogShelterUpgrades> _dogShelter;
  int _ID = -1;
  bool _upgradable = false;
};

// The upgrade-done panel: the header with the card bar, then one row per
// improved value, each entering ("Enter") and counting up in turn. Touches
// count only while it is shown.
class UpgradeDogsAndSkills final : public engine::Component, public UpgradeRowsPanel {
 public:
  struct UpgradePanel {
    engine::Ref<engine::GameObject> parentGO;
    engine::Ref<engine::RectTransform> parentRectTransform;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> upgradeName, newData, upgradeData;
    float oldDataNumber = 0, upgradeDataNumber = 0;
    bool isSkill = false;
  };

  engine::Ref<engine::Text> cardName, cardsLevel, cardsAmount, cardsNeeded;
  engine::Ref<engine::Image> cardIcon, cardsBar;
  std::vector<UpgradePanel> upgradeData;
  engine::Ref<PanelFade> skillInfo, dogInfo;
  engine::Ref<engine::GameObject> dogShelterContent;
  engine::Ref<DogShelterUpgrades> dogShelterController;
  float speedOfValueIncreaseOnSkill = 0.01f;
  float speedOfValueIncreaseOnDogAttributes = 1;
  int cardsDrainPerStep = 1;

  void SetGeneralData(const std::string& upgradeIcon, const std::string& upgradeName, int oldLevel, int cardsAvailable,
                      std::optional<int> newLevelCardsNeeded);
  void AddUpgrade(const std::optional<std::string>& upgradeIcon, const std::string& upgradeName, float oldData,
                  float upgradeOfData, bool isSkill);
  void StartUpgrading();
  void NextUpgrade() override;
  void OnTouch(const Zelvo::In::TouchExPtr& touch);

  int IndexEmptySpace() const { return indexEmptySpace; }
  int IndexForAnimation() const { return indexForAnimation; }
  bool Counting() const { return _count.has_value(); }
  bool Draining() const { return _draining; }
  // The last row has counted to its value.
  bool Finished() const { return _finished; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  void EnterRow(int index);
  void ShowValue(const UpgradePanel& row, float value);

  int indexEmptySpace = 0, indexForAnimation = 0;
  bool endAnimation = false;
  int _cardsNeeded = 0;      // the header's need as a number, never read back from its label
  int _cardsLeft = 0;
  bool _draining = false, _started = false, _finished = false;
  struct Count {
    float value, target, step;
  };
  std::optional<Count> _count;
  engine::Connection _touches;
};

// What a skill shows at its level: texts for its two parameters now and
// at the next level, as the shelter's pop-up and the home screen's skill
// panel both print them.
struct SkillLevelTexts {
  std::string name, type, description;
  std::string param1Name, param1Value, param1Improvement;  // improvement empty at the top
  std::optional<std::string> param2Name;                   // none when the skill has one parameter
  std::string param2Value, param2Improvement;
  float param1Gain = 0, param2Gain = 0;
};
SkillLevelTexts SkillTextsAt(const Skill& skill, int level, int next);
// The skill as it stands before an upgrade from `level`, for the result panels.
HUD_Panel_SkillUpgraded::SkillUpgradedInfo SkillUpgradeBefore(const Skill& skill, int level, int ownedCards);

// The upgrade half of the shelter: the dog rows and skill rows, the skill
// pop-up and the skill upgrade sent from it. It sits on the shelter panel
// beside the adoption half and rebuilds its lists whenever the shelter opens.
class DogShelterUpgrades final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> dogUpgradePrefab, dogUpgradeButtonsParent, skillButtonPrefab, skillButtonsParent;
  std::shared_ptr<const SkillSetScriptable> skill;
  std::shared_ptr<const DogList> dogList;
  std::shared_ptr<const UpgradeLook> look;
  engine::MaterialPtr grayScaleMaterial;
  // The skill pop-up.
  engine::Ref<PanelFade> skillInfoPanel;
  engine::Ref<engine::Text> name, skillType, skillDescription, skillParameter1Name, skillParameter1Value,
      skillParameter1Improvement, skillParameter2Name, skillParameter2Value, skillParameter2Improvement, skillLevel,
      skillCardsAvailable, skillCardsRequirement, skillBonesRequirement, infoButtonText, refusalText;
  engine::Ref<engine::Image> skillIcon, skillCardsFillbar;
  std::vector<engine::Ref<engine::GameObject>> skillCost;
  engine::Ref<engine::Button> skillUpgradeButton;
  engine::Ref<engine::GameObject> infoButton;
  engine::Ref<HUD_NotEnoughBones> _notEnoughBones;
  engine::Ref<UpgradeDogsAndSkills> upgradeDogsAndSkills;
  engine::Ref<engine::GameObject> dogShelterContent;
  engine::Ref<HomeUpgradePanels> homeUpgrades;

  struct Hooks {
    std::function<void()> playPopUp, playButton, playUpgradeJingle;
  } hooks;

  void LoadDogInfo();
  void LoadSkillInfo();
  void RefreshCards();
  void SelectDog(int dogID);
  void SelectSkill(int skillID);
  void ShowSkillUpgradePanel(bool show);
  void UpgradeSkill();
  void SkillUpgraded(bool result);
  void ResultFromNotEnoughBonesPanel(bool result);

  std::vector<HUD_DogShelter_Upgrade_Button*> DogRows() const;
  std::vector<HUD_DogShelter_Upgrade_Button*> SkillRows() const;
  const std::shared_ptr<const Skill>& SelectedSkill() const { return _selectedSkill; }
  bool Upgrading() const { return _upgrading; }

 protected:
  void OnEnable() override;

 private:
  HUD_DogShelter_Upgrade_Button* NewRow(const engine::Ref<engine::GameObject>& templ,
                                        const engine::Ref<engine::GameObject>& parent, bool dog);
  // The grey look of a dog or skill not owned (on), or its own colours (off).
  void Grey(HUD_DogShelter_Upgrade_Button* row, bool greyed) const;

  std::shared_ptr<const Skill> _selectedSkill;
  int _selectedSkillID = -1;
  HUD_Panel_SkillUpgraded::SkillUpgradedInfo _upgradeInfo;
  bool _upgrading = false;
};

// The home screen's dog upgrade panel and skill upgrade panel.
class HomeUpgradePanels final : public engine::Component {
 public:
  engine::Ref<HUD_MainMenu> mainMenu;
  engine::Ref<DogShelterUpgrades> shelter;
  std::shared_ptr<const DogList> dogList;
  std::shared_ptr<const SkillSetScriptable> skillSet;
  std::shared_ptr<const UpgradeLook> look;
  engine::MaterialPtr grayScaleMaterial;
  // The dog upgrade panel.
  engine::Ref<PanelFade> upgradePanel;
  engine::Ref<engine::Text> dogNameUpgradePanel, dogRaceUpgradePanel, dogDescriptionUpgradePanel,
      dogLevelUpgradePanel, speedValueUpgradePanel, capacityValueUpgradePanel, glorpValueUpgradePanel,
      speedImprovementUpgradePanel, capacityImprovementUpgradePanel, glorpImprovementUpgradePanel,
      currentDogCardsUpgradePanel, desiredDogCardsUpgradePanel, buttonInfoUpgradePanelText, dogBonestickRequirements,
      dogRefusalText;
  engine::Ref<engine::Image> dogIconUpgradePanel, speedFillbarUpgradePanel, capacityFillbarUpgradePanel,
      glorpFillbarUpgradePanel, cardsFillbarUpgradePanel;
  engine::Ref<engine::Button> buttonUpgradeDog;
  engine::Ref<engine::GameObject> buttonInfoUpgradePanel;
  std::vector<engine::Ref<engine::Image>> skillImages;
  std::vector<engine::Ref<engine::Text>> skillCosts;
  // The skill upgrade panel.
  engine::Ref<PanelFade> skillUpgradePanel;
  engine::Ref<engine::GameObject> hideSkillUpgradePanelButton, skillCardsCounter;
  engine::Ref<engine::Text> skillName, skillDescription, skillLevel, skillParam_1_Name, skillParam_1_Value,
      skillParam_1_Improvement, skillParam_2_Name, skillParam_2_Value, skillParam_2_Improvement, skillCardAvailables,
      skillCardRequirement, skillBonestickRequirement, skillRefusalText;
  engine::Ref<engine::Image> skillCardAvailablesFillbar;
  engine::Ref<engine::Button> buttonUpgradeSkill;
  engine::Ref<HUD_NotEnoughBones> notEnoughBones;
  engine::Ref<UpgradeDogsAndSkills> upgradeDogAndSkills;
  engine::Ref<HUD_Panel_SkillUpgraded> skillUpgradedPanel;

  struct Hooks {
    std::function<void()> playUpgradeJingle;
    // The upgrade button pressed, and the dog chosen (the tutorial's events).
    std::function<void()> upgradeClicked;
  } hooks;

  void RefreshUpdateDogPanel(int dogID);
  void ShowUpgradePanel(bool show);
  void UpgradeDog();
  void ResultFromNotEnoughBonesPanel(bool result);
  void OnUpgradedDogRefresh(bool result);
  void AnimationUpgradePanel(int dogID);
  void LoadSkillInfo(int slot);
  void ShowSkillUpgradePanel(bool show);
  void UpgradeSkill();

  int SelectedDogUpgrade() const { return _selectedDogUpgrade; }
  const std::shared_ptr<const Skill>& SelectedSkill() const { return _selectedSkill; }
  bool Upgrading() const { return _upgrading; }

 private:
  void SkillAnswered(int skillID, HUD_Panel_SkillUpgraded::SkillUpgradedInfo info, bool result);

  int _selectedDogUpgrade = 0;
  std::shared_ptr<const Skill> _selectedSkill;
  bool _upgrading = false;
};

// The shelter's upgrade half, the home screen's two upgrade panels and the
// upgrade-done panel, under the shelter panel and the home canvas.
struct UpgradeScreens {
  DogShelterUpgrades* shelter = nullptr;
  HomeUpgradePanels* home = nullptr;
  UpgradeDogsAndSkills* done = nullptr;
};
UpgradeScreens BuildUpgradeScreens(engine::GameObject* canvas, PanelFade* shelterPanel, HUD_MainMenu* mainMenu,
                                   HUD_NotEnoughBones* notEnoughBones, const PanelMaker& panels,
                                   std::shared_ptr<const DogList> dogs, std::shared_ptr<const SkillSetScriptable> skills,
                                   std::shared_ptr<const UpgradeLook> look);
