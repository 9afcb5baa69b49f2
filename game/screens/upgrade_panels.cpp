/*
 * Fills the shelter's lists of dog and skill rows, opens the panel of a chosen skill, buys its
 * next level and plays the count-up of the values that grew. A click on a row comes back with its
 * id to SelectDog or SelectSkill. SelectSkill leaves behind the selected skill and _upgradeInfo,
 * which UpgradeSkill and SkillUpgraded rely on. After a purchase, SkillUpgraded feeds
 * UpgradeDogsAndSkills through SetGeneralData, AddUpgrade and StartUpgrading, in that order.
 * FixedUpdate then drives the show step by step, and closing that panel resets it and rebuilds the
 * rows.
 */
#include "game/screens/upgrade_panels.h"

#include <algorithm>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/core/number_format.h"
#include "framework/services/input/input_manager.h"
#include "game/care/upgrade_costs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/disable_element_gray_scale.h"
#include "game/screens/screen_texts.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/upgrade_widgets.h"

namespace {

namespace tree = engine::tree;
using ScreenTexts::Set;
using ScreenTexts::Text;

using namespace UpgradeWidgets;

std::string ValueText(const std::string& format, float value, const std::optional<std::string>& units) {
  std::string text = Zelvo::NumberFormat::Format(format, {value});
  // The unit serves as both the text key and the default, so a unit without a text of its own
  // shows as it is written.
  if (units) text += " " + Text(*units, *units);
  return text;
}

// One format section serves rises and one serves drops, each with at most one decimal: 2.5 reads
// "+2.5".
std::string Gain(float gain) { return Zelvo::NumberFormat::Format("{0:+0.#; -0.#}", {gain}); }

}  // namespace

// The file is read on the first call and the same object is shared from then on, so later changes
// to the file have no effect while the program runs.
std::shared_ptr<const UpgradeLook> ShippedUpgradeLook() {
  static const std::shared_ptr<const UpgradeLook> shipped = [] {
    auto look = std::make_shared<UpgradeLook>();
    // A missing or unreadable file becomes a null value, which the next check turns into the
    // built-in defaults.
    const nlohmann::json j = engine::Assets::LoadJson("Screens/Upgrades.json").value_or(nlohmann::json());
    if (!j.is_object()) {
      engine::Log::Warning("Upgrades: Screens/Upgrades.json unreadable; the default speeds and pictures");
      return look;
    }
    // Only a positive number replaces a default; a zero, a negative number or a text leaves the
    // field as it was. The value is converted to the field's own type.
    auto number = [&](const char* key, auto& into) {
      if (const auto it = j.find(key); it != j.end() && it->is_number() && it->get<double>() > 0)
        into = it->get<std::remove_reference_t<decltype(into)>>();
    };
    number("speedOfValueIncreaseOnSkill", look->speedOfValueIncreaseOnSkill);
    number("speedOfValueIncreaseOnDogAttributes", look->speedOfValueIncreaseOnDogAttributes);
    number("cardsDrainPerStep", look->cardsDrainPerStep);
    const nlohmann::json sprites = j.value("sprites", nlohmann::json::object());
    // The object test has to come first, because value() throws on JSON that is not an object. A
    // key that is missing or not a string keeps its default picture.
    for (auto [key, field] : std::initializer_list<std::pair<const char*, std::string*>>{
             {"speed", &look->speedSprite},       {"capacity", &look->capacitySprite}, {"glorp", &look->glorpSprite},
             {"pawBlue", &look->pawBlue},         {"pawGreen", &look->pawGreen},       {"fillbarBlue", &look->fillbarBlue},
             {"fillbarGreen", &look->fillbarGreen}, {"arrowBlue", &look->arrowBlue},   {"arrowGreen", &look->arrowGreen}})
      if (sprites.is_object() && sprites.value(key, nlohmann::json()).is_string()) *field = sprites[key].get<std::string>();
    return look;
  }();
  return shipped;
}

// ---- one row ----

void HUD_DogShelter_Upgrade_Button::Bind() {
  // These paths tie the code to the row template: a child renamed there is no longer found here.
  engine::GameObject* row = gameObject();
  icon = tree::Find<engine::Image>(row, "Icon");
  title = tree::Find<engine::Text>(row, "Title");
  level = tree::Find<engine::Text>(row, "Level");
  cardsAvailable = tree::Find<engine::Text>(row, "Cards/Owned");
  cardsRequirement = tree::Find<engine::Text>(row, "Cards/Needed");
  fillbar = tree::Find<engine::Image>(row, "Cards/Bar");
  pawImage = tree::Find<engine::Image>(row, "Cards/Paw");
  arrowImage = tree::Find<engine::Image>(row, "Cards/Arrow");
  upgradeCostButton = tree::Find<engine::Text>(row, "Bones");
  cost = tree::Find<engine::Text>(row, "Cost");
  dogSkillIcon = tree::Find<engine::Image>(row, "SkillIcon");
  updateGO = tree::Find(row, "Update");
  infoGO = tree::Find(row, "Info");
  filterNotFounded = tree::Find(row, "NotFound");
  // The button sits on the row itself and has to exist before Bind runs; NewRow adds it first.
  button = row->GetComponent<engine::Button>();
}

void HUD_DogShelter_Upgrade_Button::SetDogShelter(DogShelterUpgrades* controller, const std::string& name, int itemID,
                                                  const std::string& iconIn, int currentLevel, int currentCards,
                                                  std::optional<int> currentRequirement,
                                                  std::optional<int> upgradeCost) {
  _dogShelter = controller;
  _ID = itemID;
  SetSprite(icon, iconIn);
  Set(title, name);
  Set(level, std::to_string(currentLevel));
  const UpgradeCosts::CardBar bar = UpgradeCosts::BarOf(currentCards, currentRequirement);
  // A missing requirement or a missing price both mean there is no further level; the row then
  // shows the "MAX" text, a full bar and the green pictures.
  const bool top = !currentRequirement || !upgradeCost;
  Set(cardsAvailable, bar.owned);
  Set(cardsRequirement, top ? std::string(UpgradeCosts::kMaxText) : bar.needed);
  Set(upgradeCostButton, top ? std::string(UpgradeCosts::kMaxText) : std::to_string(*upgradeCost));
  SetFill(fillbar, top ? 1.0f : bar.fill);
  // Bones play no part here, so a row can offer the update while the player cannot yet pay for it.
  _upgradable = !top && bar.enough;
  // Default pictures for a row that was given no look; NewRow passes the shelter's look on before
  // the row is filled.
  const UpgradeLook fallback;
  const UpgradeLook& l = look ? *look : fallback;
  const bool green = top || bar.enough;
  SetSprite(pawImage, green ? l.pawGreen : l.pawBlue);
  SetSprite(fillbar, green ? l.fillbarGreen : l.fillbarBlue);
  SetSprite(arrowImage, green ? l.arrowGreen : l.arrowBlue);
  SetShown(updateGO, _upgradable);
  SetShown(infoGO, !top && !bar.enough);
  // Undoes what SetAsNotOwned does to a row, together with the outline below. SetAsNotOwned
  // therefore has to be called after this method, as the Load methods do.
  SetShown(filterNotFounded, false);
  if (engine::Text* t = title.Get())
    if (auto* outline = t->gameObject()->GetComponent<engine::Outline>()) outline->SetEnabled(true);
}

void HUD_DogShelter_Upgrade_Button::SetDogShelter_Dog(DogShelterUpgrades* controller, const std::string& name,
                                                      int itemID, const std::string& iconIn, int currentLevel,
                                                      int currentCards, std::optional<int> currentRequirement,
                                                      std::optional<int> upgradeCost,
                                                      const std::string& currentDogSkillIcon) {
  SetDogShelter(controller, name, itemID, iconIn, currentLevel, currentCards, currentRequirement, upgradeCost);
  SetSprite(dogSkillIcon, currentDogSkillIcon);
}

void HUD_DogShelter_Upgrade_Button::SetDogShelter_Skill(DogShelterUpgrades* controller, const std::string& name,
                                                        int itemID, const std::string& iconIn, int currentLevel,
                                                        int currentCards, std::optional<int> currentRequirement,
                                                        std::optional<int> upgradeCost, int skillCost) {
  SetDogShelter(controller, name, itemID, iconIn, currentLevel, currentCards, currentRequirement, upgradeCost);
  // A skill that costs nothing hides the label instead of showing a 0.
  SetShown(cost, skillCost != 0);
  if (skillCost != 0) Set(cost, std::to_string(skillCost));
}

void HUD_DogShelter_Upgrade_Button::SetAsNotOwned() {
  // Overrides the choice made from the cards: holding enough of them does not make a dog or skill
  // upgradable before the player owns it.
  _upgradable = false;
  SetShown(filterNotFounded, true);
  SetShown(infoGO, false);
  SetShown(updateGO, false);
  if (engine::Text* t = title.Get())
    if (auto* outline = t->gameObject()->GetComponent<engine::Outline>()) outline->SetEnabled(false);
}

void HUD_DogShelter_Upgrade_Button::SetAsNotAdoptedDog() { SetAsNotOwned(); }
void HUD_DogShelter_Upgrade_Button::SetAsNotUnlockedSkill() { SetAsNotOwned(); }

void HUD_DogShelter_Upgrade_Button::OnDogUpdateClick() {
  DogShelterUpgrades* shelter = _dogShelter.Get();
  // The row holds its shelter by reference and ignores the click when there is none, which is also
  // the case before SetDogShelter has run.
  if (!shelter) return;
  if (shelter->hooks.playPopUp) shelter->hooks.playPopUp();
  shelter->SelectDog(_ID);
}

void HUD_DogShelter_Upgrade_Button::OnSkillUpdateClick() {
  DogShelterUpgrades* shelter = _dogShelter.Get();
  if (!shelter) return;
  if (shelter->hooks.playPopUp) shelter->hooks.playPopUp();
  shelter->SelectSkill(_ID);
}

// ---- the upgrade-done panel ----

void UpgradeDogsAndSkills::SetGeneralData(const std::string& upgradeIcon, const std::string& upgradeName, int oldLevel,
                                          int cardsAvailable, std::optional<int> newLevelCardsNeeded) {
  SetSprite(cardIcon, upgradeIcon);
  Set(cardName, upgradeName);
  // The level is shown as passed in; SkillUpgraded passes the level just reached.
  Set(cardsLevel, std::to_string(oldLevel));
  const UpgradeCosts::CardBar bar = UpgradeCosts::BarOf(cardsAvailable, newLevelCardsNeeded);
  Set(cardsAmount, bar.owned);
  Set(cardsNeeded, bar.needed);
  // A missing or non-positive need is stored as 0, which StartUpgrading and FixedUpdate read as no
  // cards to drain.
  _cardsNeeded = newLevelCardsNeeded && *newLevelCardsNeeded > 0 ? *newLevelCardsNeeded : 0;
}

void UpgradeDogsAndSkills::AddUpgrade(const std::optional<std::string>& upgradeIcon, const std::string& upgradeName,
                                      float oldData, float upgradeOfData, bool isSkill) {
  // indexEmptySpace is both the next free row and the number of rows filled. This check keeps it
  // from passing the size of upgradeData, which the indexing in FixedUpdate and NextUpgrade relies
  // on.
  if (indexEmptySpace < 0 || static_cast<std::size_t>(indexEmptySpace) >= upgradeData.size()) {
    engine::Log::Warning("UpgradeDogsAndSkills: no free row for " + upgradeName + "; it is not shown");
    return;
  }
  UpgradePanel& row = upgradeData[static_cast<std::size_t>(indexEmptySpace)];
  SetShown(row.icon, upgradeIcon.has_value());
  if (upgradeIcon) SetSprite(row.icon, *upgradeIcon);
  Set(row.upgradeName, upgradeName);
  row.oldDataNumber = oldData;
  row.upgradeDataNumber = upgradeOfData;
  row.isSkill = isSkill;
  // The row starts at the old value with the rise beside it: a skill going from 1.5 to 1.75 first
  // shows "1.5" and "+0.25".
  ShowValue(row, oldData);
  Set(row.upgradeData, "+" + Zelvo::NumberFormat::Format(isSkill ? "{0:0.##}" : "{0:0}", {upgradeOfData}));
  ++indexEmptySpace;
}

void UpgradeDogsAndSkills::ShowValue(const UpgradePanel& row, float value) {
  // Uses the same number formats as the rise in AddUpgrade: up to two decimals for a skill, whole
  // numbers otherwise.
  Set(row.newData, Zelvo::NumberFormat::Format(row.isSkill ? "{0:0.##}" : "{0:0}", {value}));
}

void UpgradeDogsAndSkills::StartUpgrading() {
  _finished = false;
  // Drops a count left from an earlier run, which would otherwise go on once the bar is empty.
  _count.reset();
  // The bar starts full at the need and drains to empty; no need: nothing to drain.
  _cardsLeft = _cardsNeeded;
  Set(cardsAmount, _cardsNeeded > 0 ? std::to_string(_cardsNeeded) : std::string("-"));
  SetFill(cardsBar, 1);
  _draining = true;
  // Marks a real run. OnDisable cleans up and raises its event only when this is set, so hiding a
  // panel that never started does neither.
  _started = true;
  gameObject()->SetActive(true);
}

void UpgradeDogsAndSkills::EnterRow(int index) {
  // An index outside the rows is ignored, so callers need no check of their own.
  if (index < 0 || static_cast<std::size_t>(index) >= upgradeData.size()) return;
  UpgradePanel& row = upgradeData[static_cast<std::size_t>(index)];
  SetShown(row.parentGO, true);
  if (engine::Animator* animator = row.animator.Get()) {
    // Clears a quick end still pending from an earlier touch, so that it cannot act on this entry.
    animator->ResetTrigger("QuickEnd");
    animator->SetTrigger("Enter");
  }
}

// Works in two phases: first the card bar drains, then the rows count up one after another.
// Between rows it idles until NextUpgrade supplies a count.
void UpgradeDogsAndSkills::FixedUpdate() {
  if (_draining) {
    // At least one card per step, since a step of zero would never empty the bar.
    const int step = std::max(1, cardsDrainPerStep);
    // With a need of 10 and a step of 4 the bar goes 10, 6, 2, 0 and is empty after three steps.
    _cardsLeft = std::max(0, _cardsLeft - step);
    SetFill(cardsBar, _cardsNeeded > 0 ? static_cast<float>(_cardsLeft) / static_cast<float>(_cardsNeeded) : 0.0f);
    if (_cardsNeeded > 0) Set(cardsAmount, std::to_string(_cardsLeft));
    if (_cardsLeft > 0) return;
    _draining = false;
    // No rows were added, so there is nothing to count and the show ends with the bar.
    if (indexEmptySpace == 0) {
      _finished = true;
      return;
    }
    // This only brings the first row in; its numbers stand still until NextUpgrade sets _count.
    EnterRow(indexForAnimation);
    return;
  }
  if (!_count) return;
  // The index is valid here, because NextUpgrade sets _count only for a filled row.
  UpgradePanel& row = upgradeData[static_cast<std::size_t>(indexForAnimation)];
  // The counter is rebuilt on each step from the stored value, target and step; only the value
  // changes and is written back.
  UpgradeCosts::CountUp count(_count->value, _count->target, _count->step);
  // A touch asked for a quick end, so the count jumps to its end within this step.
  if (endAnimation) count.Finish();
  const bool going = count.Step();
  _count->value = count.Value();
  ShowValue(row, count.Value());
  if (going) return;
  // Done: the exact value, then the next row.
  _count.reset();
  endAnimation = false;
  ShowValue(row, row.oldDataNumber + row.upgradeDataNumber);
  // indexEmptySpace is the number of filled rows, so with two rows the show ends after index 1.
  if (indexForAnimation + 1 >= indexEmptySpace) {
    _finished = true;
    return;
  }
  ++indexForAnimation;
  EnterRow(indexForAnimation);
}

void UpgradeDogsAndSkills::NextUpgrade() {
  // Does nothing past the last filled row, after the end or during a count; a second call during a
  // count would otherwise send the row back to its old value.
  if (indexForAnimation >= indexEmptySpace || _count || _finished) return;
  const UpgradePanel& row = upgradeData[static_cast<std::size_t>(indexForAnimation)];
  const float step = row.isSkill ? speedOfValueIncreaseOnSkill : speedOfValueIncreaseOnDogAttributes;
  _count = Count{row.oldDataNumber, row.oldDataNumber + row.upgradeDataNumber, step};
}

void UpgradeDogsAndSkills::OnTouch(const Zelvo::In::TouchExPtr&) {
  if (!gameObject()->activeInHierarchy()) return;
  // On the last filled row, or with no rows, a touch closes the panel; on an earlier row it only
  // hurries that row. With two rows, a touch at index 0 hurries and one at index 1 closes, even
  // during its count.
  if (indexEmptySpace == indexForAnimation + 1 || indexEmptySpace == 0) {
    gameObject()->SetActive(false);
    return;
  }
  if (indexForAnimation < static_cast<int>(upgradeData.size()))
    if (engine::Animator* animator = upgradeData[static_cast<std::size_t>(indexForAnimation)].animator.Get())
      animator->SetTrigger("QuickEnd");
  // The flag stays set until a count ends, so a touch that comes before NextUpgrade makes the
  // coming count finish on its first step.
  endAnimation = true;
}

void UpgradeDogsAndSkills::OnEnable() {
  // Touches count while the panel is shown, and only then.
  engine::Ref<UpgradeDogsAndSkills> self(this);
  // The handler keeps a reference and tests it on each touch, instead of holding a bare pointer to
  // the component.
  _touches = Zelvo::Connect(Zelvo::In::InputManager::kTouchStartEvent, [self](const Zelvo::In::TouchExPtr& touch) {
    if (UpgradeDogsAndSkills* me = self.Get()) me->OnTouch(touch);
  });
}

void UpgradeDogsAndSkills::OnDisable() {
  _touches.Disconnect();
  if (!_started) return;
  // Cleared at once, so the reset and the event below happen once per run.
  _started = false;
  for (int i = 0; i < indexEmptySpace && static_cast<std::size_t>(i) < upgradeData.size(); ++i) {
    UpgradePanel& row = upgradeData[static_cast<std::size_t>(i)];
    SetShown(row.parentGO, false);
    if (engine::RectTransform* rect = row.parentRectTransform.Get()) rect->sizeDelta.x = 2000;
  }
  // Back to row 0: the next AddUpgrade fills the rows from the start and the next show begins with
  // the first one.
  indexEmptySpace = indexForAnimation = 0;
  endAnimation = _draining = false;
  _count.reset();
  SetShown(skillInfo, false);
  SetShown(dogInfo, false);
  SetShown(dogShelterContent, true);
  // The list is rebuilt from the record before the event goes out, so its listeners find rows with
  // the new level.
  if (DogShelterUpgrades* shelter = dogShelterController.Get()) shelter->RefreshCards();
  Zelvo::Raise(UsedEvents::Tutorial_Dog_Upgraded);
}

// ---- a skill's texts ----

SkillLevelTexts SkillTextsAt(const Skill& skill, int level, int next) {
  SkillLevelTexts t;
  t.name = Text(skill.skillName, skill.skillName);
  t.type = Text(skill.skillType, skill.skillType);
  t.description = Text(skill.skillDescription, skill.skillDescription);
  const std::optional<std::string> name1 = skill.param1_Name();
  // The first name falls back to an empty text, while the second stays unset when the skill has no
  // second parameter; callers test that to hide its row.
  t.param1Name = name1 ? Text(*name1, *name1) : std::string();
  t.param1Value = ValueText(skill.param1_Format(), skill.GetParam1Value(level), skill.param1_Units());
  // With next equal to level, as at the top, no gain is worked out. Values of 10 at this level and
  // 12.5 at the next give a gain of 2.5.
  if (level < next) {
    t.param1Gain = skill.GetParam1Value(next) - skill.GetParam1Value(level);
    t.param1Improvement = Gain(t.param1Gain);
  }
  if (const std::optional<std::string> name2 = skill.param2_Name()) {
    t.param2Name = Text(*name2, *name2);
    t.param2Value = ValueText(skill.param2_Format(), skill.GetParam2Value(level), skill.param2_Units());
    if (level < next) {
      t.param2Gain = skill.GetParam2Value(next) - skill.GetParam2Value(level);
      t.param2Improvement = Gain(t.param2Gain);
    }
  }
  return t;
}

HUD_Panel_SkillUpgraded::SkillUpgradedInfo SkillUpgradeBefore(const Skill& skill, int level, int ownedCards) {
  // Asks for level + 1 without a limit, so it is meant for a level that can still grow;
  // SelectSkill calls it only then.
  const SkillLevelTexts t = SkillTextsAt(skill, level, level + 1);
  HUD_Panel_SkillUpgraded::SkillUpgradedInfo info;
  info.skillIcon = skill.sprite;
  info.name = t.name;
  info.skillType = t.type;
  info.skillDescription = t.description;
  info.originalLevel = level;
  info.skillParam_1_Name = t.param1Name;
  info.skillParam_1_Value = skill.GetParam1Value(level);
  info.skillParam_1_Improvement = t.param1Gain;
  // Without a second parameter these fields keep their initial values; SkillUpgraded adds a second
  // row only for an improvement other than 0.
  if (t.param2Name) {
    info.skillParam_2_Name = *t.param2Name;
    info.skillParam_2_Value = skill.GetParam2Value(level);
    info.skillParam_2_Improvement = t.param2Gain;
  }
  info.skillCost = skill.cost;
  info.originalCards = ownedCards;
  // At level 4 the first figure is the cards for reaching 5 and the second the cards for reaching
  // 6. A 0 means there is no such level, and SkillUpgraded turns it back into no need.
  info.upgradeCost = UpgradeCosts::SkillNext(level).cards.value_or(0);
  info.nextLevelCost = UpgradeCosts::SkillNext(level + 1).cards.value_or(0);
  return info;
}

// ---- the shelter's upgrade half ----

void DogShelterUpgrades::OnEnable() {
  // The rows are rebuilt before the event goes out, so its listeners find them in place.
  RefreshCards();
  Zelvo::Raise(UsedEvents::Tutorial_DogCenter_Opened);
}

void DogShelterUpgrades::RefreshCards() {
  LoadDogInfo();
  LoadSkillInfo();
}

// Makes one row under the parent, with its click already connected but its contents still empty.
// Returns null when the template or the parent is gone, so callers have to check.
HUD_DogShelter_Upgrade_Button* DogShelterUpgrades::NewRow(const engine::Ref<engine::GameObject>& templ,
                                                          const engine::Ref<engine::GameObject>& parent, bool dog) {
  const engine::GameObject* original = templ.Get();
  engine::GameObject* under = parent.Get();
  if (!original || !under) return nullptr;
  engine::GameObject* copy = engine::GameObject::Instantiate(*original, under->transform());
  // The copy is switched on explicitly, so the template itself may stay hidden.
  copy->SetActive(true);
  // Buttons are not copied with a template: each copy gets its own.
  auto* press = copy->AddComponent<engine::Button>();
  auto* row = copy->GetComponent<HUD_DogShelter_Upgrade_Button>();
  if (!row) row = copy->AddComponent<HUD_DogShelter_Upgrade_Button>();
  // The look must be in place before the caller fills the row, because SetDogShelter picks its
  // pictures from it.
  row->look = look;
  row->Bind();
  if (dog)
    press->onClick.AddListener(row, "OnDogUpdateClick", [row] { row->OnDogUpdateClick(); });
  else
    press->onClick.AddListener(row, "OnSkillUpdateClick", [row] { row->OnSkillUpdateClick(); });
  return row;
}

namespace {

void ClearRows(const engine::Ref<engine::GameObject>& parent) {
  engine::GameObject* p = parent.Get();
  if (!p) return;
  // A child whose destruction is already requested can still be listed and is not destroyed twice;
  // RowsUnder leaves such children out as well.
  for (engine::Transform* child : p->transform()->children())
    if (!child->gameObject()->IsDestroyRequested()) engine::Destroy(child->gameObject());
}

std::vector<HUD_DogShelter_Upgrade_Button*> RowsUnder(const engine::Ref<engine::GameObject>& parent) {
  std::vector<HUD_DogShelter_Upgrade_Button*> rows;
  if (const engine::GameObject* p = parent.Get())
    for (engine::Transform* child : p->transform()->children())
      if (auto* row = child->gameObject()->GetComponent<HUD_DogShelter_Upgrade_Button>();
          row && !child->gameObject()->IsDestroyRequested())
        rows.push_back(row);
  return rows;
}

}  // namespace

void DogShelterUpgrades::Grey(HUD_DogShelter_Upgrade_Button* row, bool greyed) const {
  auto* grey = row->gameObject()->GetComponent<DisableElementGrayScale>();
  // The component is added on first use, and its material is set before it is asked to grey
  // anything.
  if (!grey) (grey = row->gameObject()->AddComponent<DisableElementGrayScale>())->grayScaleMaterial = grayScaleMaterial;
  if (greyed)
    grey->SetAsDisabled();
  else
    grey->SetAsEnabled();
}

std::vector<HUD_DogShelter_Upgrade_Button*> DogShelterUpgrades::DogRows() const { return RowsUnder(dogUpgradeButtonsParent); }
std::vector<HUD_DogShelter_Upgrade_Button*> DogShelterUpgrades::SkillRows() const { return RowsUnder(skillButtonsParent); }

void DogShelterUpgrades::LoadDogInfo() {
  // The old rows go first, so missing data leaves an empty list instead of outdated rows.
  ClearRows(dogUpgradeButtonsParent);
  const DogList* dogs = dogList.get();
  const Data::GameData* record = Record();
  if (!dogs || !record) return;
  std::vector<std::pair<int, int>> owned;
  std::vector<int> notOwned;
  for (const DogInfo& info : dogs->list) {
    // A dog's id is its index in DogsData. An id outside that range has no entry and counts as not
    // owned.
    const Data::PlayerDogData* dog = info.id >= 0 && static_cast<std::size_t>(info.id) < record->DogsData.size()
                                         ? &record->DogsData[static_cast<std::size_t>(info.id)]
                                         : nullptr;
    if (dog && dog->adopted)
      owned.emplace_back(info.id, dog->level);
    else
      notOwned.push_back(info.id);
  }
  // The pairs begin with the id, so both lists are in id order before ByLevelHighestFirst arranges
  // the owned dogs by level.
  std::sort(owned.begin(), owned.end());
  std::sort(notOwned.begin(), notOwned.end());
  auto fill = [&](int id, bool adopted) {
    const DogInfo* info = dogs->GetDog(id);
    HUD_DogShelter_Upgrade_Button* row = NewRow(dogUpgradePrefab, dogUpgradeButtonsParent, true);
    if (!info || !row) return;
    // The limit only keeps the reference valid for an id past the end: level and name are read
    // from it for adopted dogs alone, and those have an entry of their own.
    const Data::PlayerDogData& dog = record->DogsData[std::min<std::size_t>(static_cast<std::size_t>(id), record->DogsData.size() - 1)];
    // A dog not yet adopted is shown at level 1, with the cards and bones that level's upgrade
    // takes.
    const int level = adopted ? dog.level : 1;
    const UpgradeCosts::NextLevel next = UpgradeCosts::DogNext(level);
    const int cards = CardsHeld(Code(GlobalVariables::DogCards, id));
    // The name the player gave comes first; a dog without one shows its race.
    const std::string name = adopted && !dog.name.empty() ? dog.name : Text(info->raceName, "Error retrieving race");
    row->SetDogShelter_Dog(this, name, id, info->dogButton, level, cards, next.cards, next.bones,
                           info->dogSkill ? info->dogSkill->sprite : std::string());
    if (!adopted) row->SetAsNotAdoptedDog();
    Grey(row, !adopted);
  };
  // Has to come before the calls to fill, where size() - 1 on an empty list would wrap round to a
  // huge index.
  if (record->DogsData.empty()) return;
  for (int id : UpgradeCosts::ByLevelHighestFirst(owned)) fill(id, true);
  for (int id : notOwned) fill(id, false);
}

void DogShelterUpgrades::LoadSkillInfo() {
  ClearRows(skillButtonsParent);
  const SkillSetScriptable* skills = skill.get();
  const Data::GameData* record = Record();
  if (!skills || !record) return;
  std::vector<std::pair<int, int>> unlocked;
  std::vector<int> locked;
  for (const auto& s : skills->skillList) {
    // Skills that belong to a special dog get no row here.
    if (!s || s->specialDogSkill) continue;
    const int id = static_cast<int>(s->skillID);
    const Data::PlayerCardData* card = record->GetCard(id);
    // Being unlocked is asked of the record, not taken from the presence of a card entry; an
    // unlocked skill without an entry counts as level 1.
    if (record->IsCardUnlocked(id))
      unlocked.emplace_back(id, card ? card->level : 1);
    else
      locked.push_back(id);
  }
  auto fill = [&](int id, bool open) {
    // By id: the list's order says nothing of the ids.
    const std::shared_ptr<const Skill> s = skills->GetSkillByID(id);
    HUD_DogShelter_Upgrade_Button* row = NewRow(skillButtonPrefab, skillButtonsParent, false);
    if (!s || !row) return;
    const Data::PlayerCardData* card = record->GetCard(id);
    const int level = open && card ? card->level : 1;
    const UpgradeCosts::NextLevel next = UpgradeCosts::SkillNext(level);
    row->SetDogShelter_Skill(this, Text(s->skillName, s->skillName), id, s->sprite, level,
                             CardsHeld(Code(GlobalVariables::Cards, id)), next.cards, next.bones, s->cost);
    if (!open) row->SetAsNotUnlockedSkill();
    Grey(row, !open);
  };
  for (int id : UpgradeCosts::ByLevelHighestFirst(unlocked)) fill(id, true);
  // Locked skills come last and keep the order of the skill list, unlike the dogs not owned, which
  // are sorted by id.
  for (int id : locked) fill(id, false);
}

void DogShelterUpgrades::SelectDog(int dogID) {
  if (HomeUpgradePanels* home = homeUpgrades.Get()) {
    // The panel is filled before it is shown, so it does not appear with the dog picked before.
    home->RefreshUpdateDogPanel(dogID);
    home->ShowUpgradePanel(true);
  }
  SetShown(dogShelterContent, false);
  Zelvo::Raise(UsedEvents::Tutorial_Dog_Picked);
}

void DogShelterUpgrades::SelectSkill(int skillID) {
  const SkillSetScriptable* skills = skill.get();
  // An unknown id leaves this null, and UpgradeSkill then does nothing.
  _selectedSkill = skills ? skills->GetSkillByID(skillID) : nullptr;
  if (!_selectedSkill) {
    engine::Log::Warning("DogShelterUpgrades::SelectSkill: no skill " + std::to_string(skillID) + " in the skill set");
    return;
  }
  _selectedSkillID = skillID;
  const Data::GameData* record = Record();
  const bool unlocked = record && record->IsCardUnlocked(skillID);
  const Data::PlayerCardData* card = record ? record->GetCard(skillID) : nullptr;
  const int level = unlocked && card ? card->level : 1;
  // At the top level next falls back to level, which makes SkillTextsAt leave out the gains.
  // std::clamp requires that level is not above kMaxSkillLevel.
  const int next = std::clamp(level + 1, level, UpgradeCosts::kMaxSkillLevel);
  const SkillLevelTexts t = SkillTextsAt(*_selectedSkill, level, next);
  Set(name, t.name);
  Set(skillDescription, t.description);
  Set(skillType, t.type);
  Set(skillParameter1Name, t.param1Name);
  Set(skillParameter1Value, t.param1Value);
  SetSprite(skillIcon, _selectedSkill->sprite);
  Set(refusalText, "");
  // Shows one mark per point of cost: a cost of 3 lights the first three and hides the rest.
  for (std::size_t i = 0; i < skillCost.size(); ++i)
    SetShown(skillCost[i], static_cast<int>(i) < _selectedSkill->cost);
  Set(skillLevel, std::to_string(level));
  const UpgradeCosts::NextLevel costs = UpgradeCosts::SkillNext(level);
  const int owned = CardsHeld(Code(GlobalVariables::Cards, skillID));
  const UpgradeCosts::CardBar bar = UpgradeCosts::BarOf(owned, costs.cards);
  Set(skillCardsAvailable, bar.owned);
  SetFill(skillCardsFillbar, bar.fill);
  // The block below reads costs.cards and costs.bones without testing them, and so relies on both
  // being set whenever AtTop is false.
  const bool canGrow = unlocked && !costs.AtTop();
  SetShown(skillUpgradeButton, canGrow);
  SetShown(skillParameter1Improvement, canGrow);
  SetShown(infoButton, canGrow && !bar.enough);
  if (canGrow) {
    Set(skillParameter1Improvement, t.param1Improvement);
    Set(skillCardsRequirement, bar.needed);
    Set(skillBonesRequirement, std::to_string(*costs.bones));
    // Too few bones only turn the price red. The button stays usable, because UpgradeSkill answers
    // that shortage with the bones pop-up.
    if (engine::Text* bones = skillBonesRequirement.Get())
      bones->color = record && record->SoftCurrency < *costs.bones ? ScreenTexts::kRed : ScreenTexts::kWhite;
    // With 20 cards needed and 13 owned the text says 7; the lower limit of 0 covers a player who
    // holds more than enough.
    Set(infoButtonText, ScreenTexts::ReplaceAll(Text("TOOLTIP_NOT_ENOUGH_CARDS", "<cardstotalnumber> more cards needed"),
                                                "<cardstotalnumber>", std::to_string(std::max(0, *costs.cards - owned))));
    // Missing cards do disable the button, since no pop-up here sells them.
    if (engine::Button* b = skillUpgradeButton.Get()) b->interactable = bar.enough;
  } else {
    // The top level: "MAX", nothing to upgrade or buy.
    Set(skillCardsRequirement, unlocked ? UpgradeCosts::kMaxText : bar.needed);
    // A locked skill also ends up here and shows the real price of its first upgrade instead of
    // "MAX".
    Set(skillBonesRequirement, unlocked ? UpgradeCosts::kMaxText : std::to_string(costs.bones.value_or(0)));
  }
  SetShown(skillParameter2Name, t.param2Name.has_value());
  Set(skillParameter2Name, t.param2Name.value_or(""));
  Set(skillParameter2Value, t.param2Value);
  SetShown(skillParameter2Improvement, t.param2Name && level < next);
  Set(skillParameter2Improvement, t.param2Improvement);
  ShowSkillUpgradePanel(true);
  // Taken now, while the record still holds the old level: SkillUpgraded needs the values from
  // before the purchase. A skill that cannot grow leaves an empty record of it.
  _upgradeInfo = canGrow ? SkillUpgradeBefore(*_selectedSkill, level, owned) : HUD_Panel_SkillUpgraded::SkillUpgradedInfo{};
  SetShown(dogShelterContent, false);
}

// The two directions differ: showing only opens the panel, as SelectSkill hides the list itself,
// while hiding brings the list back and rebuilds its rows.
void DogShelterUpgrades::ShowSkillUpgradePanel(bool show) {
  if (show) {
    ScreenTexts::Show(skillInfoPanel);
    return;
  }
  SetShown(dogShelterContent, true);
  ScreenTexts::FadeOut(skillInfoPanel);
  RefreshCards();
}

void DogShelterUpgrades::UpgradeSkill() {
  Data::GameData* record = Record();
  Net::GameSparksManager* online = MatchOnline::Manager();
  // _upgrading lets one purchase run at a time, so a second press cannot send the request twice.
  if (!record || !online || !_selectedSkill || _upgrading) return;
  const int id = _selectedSkillID;
  const Data::PlayerCardData* card = record->GetCard(id);
  if (!card || !record->IsCardUnlocked(id)) return;
  // Price and cards are worked out again from the record as it is now, not from what the panel
  // showed when it was opened.
  const UpgradeCosts::NextLevel costs = UpgradeCosts::SkillNext(card->level);
  if (costs.AtTop()) return;  // "MAX": there is nothing to buy
  if (CardsHeld(Code(GlobalVariables::Cards, id)) < *costs.cards) return;
  if (record->SoftCurrency < *costs.bones) {
    if (HUD_NotEnoughBones* bones = _notEnoughBones.Get()) {
      // Only the missing bones are offered: with a price of 100 and a balance of 70, that is 30.
      bones->SetConversionInfo(static_cast<int>(*costs.bones - record->SoftCurrency),
                               Zelvo::Callback<bool>(this, [this](bool ok) { ResultFromNotEnoughBonesPanel(ok); }));
      ScreenTexts::Show(bones->_panel);
    }
    if (hooks.playButton) hooks.playButton();
    return;
  }
  // Set before the request, so that an answer arriving during the call can clear it again.
  _upgrading = true;
  Set(refusalText, "");
  online->Upgrade_Card(id, *costs.cards, *costs.bones, Zelvo::Callback<bool>(this, [this](bool ok) { SkillUpgraded(ok); }));
}

void DogShelterUpgrades::ResultFromNotEnoughBonesPanel(bool result) {
  // After bought bones the whole purchase starts over, with its checks run against the balance
  // just read. A false answer, such as a cancel, closes the skill panel.
  if (result)
    UpgradeSkill();
  else
    ShowSkillUpgradePanel(false);
}

void DogShelterUpgrades::SkillUpgraded(bool result) {
  // Cleared for success and failure alike, so a refused upgrade can be tried again.
  _upgrading = false;
  Data::GameData* record = Record();
  if (!result || !record) {
    // The backend kept the level and the balances: say so, and no jingle.
    Set(refusalText, Text("UPGRADE_REFUSED", "The upgrade did not go through."));
    return;
  }
  if (hooks.playUpgradeJingle) hooks.playUpgradeJingle();
  // The price paid belongs to the level before the upgrade, which comes from the snapshot because
  // LevelUpCard is about to change the record.
  const int before = _upgradeInfo.originalLevel;
  const int bones = UpgradeCosts::SkillNext(before).bones.value_or(0);
  // The backend's re-read replaces these with what it booked.
  record->LevelUpCard(_selectedSkillID);
  // Kept from going below zero, in case the local balance is lower than the price.
  record->SoftCurrency = std::max<std::int64_t>(0, record->SoftCurrency - bones);
  if (UpgradeDogsAndSkills* done = upgradeDogsAndSkills.Get()) {
    // The panel gets the new level and the cards held before the purchase. A next cost of 0 is
    // passed as no need, so its bar has nothing to drain.
    done->SetGeneralData(_upgradeInfo.skillIcon, _upgradeInfo.name, before + 1, _upgradeInfo.originalCards,
                         _upgradeInfo.nextLevelCost > 0 ? std::optional<int>(_upgradeInfo.nextLevelCost) : std::nullopt);
    done->AddUpgrade(std::nullopt, _upgradeInfo.skillParam_1_Name, _upgradeInfo.skillParam_1_Value,
                     _upgradeInfo.skillParam_1_Improvement, true);
    // A second row appears only when the second parameter changes with this level.
    if (_upgradeInfo.skillParam_2_Improvement != 0)
      done->AddUpgrade(std::nullopt, _upgradeInfo.skillParam_2_Name, _upgradeInfo.skillParam_2_Value,
                       _upgradeInfo.skillParam_2_Improvement, true);
    done->StartUpgrading();
  }
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->RefreshPlayerData({});
  // The amount is negative because bones were spent, and it is at least 1 in size even when the
  // price comes out as 0.
  Zelvo::Raise(UsedEvents::AddSoftCoins, -std::max(1, bones));
  Zelvo::Raise(UsedEvents::AddHardCoins, -1);
  // Rebuilds the rows from the record as changed above, without waiting for the refresh to answer.
  RefreshCards();
}
