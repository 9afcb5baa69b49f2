// The home screen's dog and skill upgrade panels, and the builder of every
// upgrade screen (the shelter's rows and pop-up, the home panels, the
// upgrade-done panel).

#include <algorithm>

#include "engine/app/log.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/core/number_format.h"
#include "game/care/upgrade_costs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_stats.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/upgrade_rows_panel.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/disable_element_gray_scale.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/hud_sound_manager.h"
#include "game/screens/screen_texts.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/upgrade_panels.h"
#include "game/screens/upgrade_widgets.h"

namespace {

namespace tree = engine::tree;
using ScreenTexts::Set;
using ScreenTexts::Text;

using namespace UpgradeWidgets;

// An empty reference is skipped, so a panel built without this button still refreshes.
void SetInteractable(const engine::Ref<engine::Button>& button, bool on) {
  if (engine::Button* b = button.Get()) b->interactable = on;
}
// Works on the image of the button's own object. The false case puts the image's default material
// back, so each refresh has to call this for both outcomes or a button stays grey from the dog or
// skill shown before.
void SetMaterial(const engine::Ref<engine::Button>& button, const engine::MaterialPtr& grey, bool greyed) {
  engine::Button* b = button.Get();
  engine::Image* image = b ? b->gameObject()->GetComponent<engine::Image>() : nullptr;
  if (image) image->SetMaterial(greyed ? grey : image->defaultMaterial());
}

// The breed's own skill: the catalogue's, else the first slot of its set (as the dog panel shows it).
std::shared_ptr<const Skill> OwnSkill(const DogInfo& entry, const SkillSetScriptable* skills) {
  // The catalogue's skill wins. The set is consulted only when the entry names a skill asset, so a
  // breed with neither gives null, and callers must then leave out the trick name and the skill
  // rows.
  if (entry.dogSkill) return entry.dogSkill;
  const SkillSetScriptable::SkillSet* set = skills ? skills->GetSkillSet(entry.id) : nullptr;
  return !entry.dogSkillAsset.empty() && set ? set->skill1 : nullptr;
}

// The dog's ID doubles as its index in DogsData, so negative and too large IDs give null. The
// pointer leads into the record itself; the methods here look it up anew from the stored ID and do
// not keep it between calls.
const Data::PlayerDogData* DogRecord(int dogID) {
  const Data::GameData* record = Record();
  if (!record || dogID < 0 || static_cast<std::size_t>(dogID) >= record->DogsData.size()) return nullptr;
  return &record->DogsData[static_cast<std::size_t>(dogID)];
}

// No price means the top level, shown as the "MAX" text in white. A price turns red only when the
// balance is below it: with 50 bones, a price of 80 is red and a price of 50 stays white.
void Bones(const engine::Ref<engine::Text>& label, std::optional<int> bones) {
  Set(label, bones ? std::to_string(*bones) : std::string(UpgradeCosts::kMaxText));
  const Data::GameData* record = Record();
  if (engine::Text* t = label.Get())
    t->color = bones && record && record->SoftCurrency < *bones ? ScreenTexts::kRed : ScreenTexts::kWhite;
}

}  // namespace

// ---- the dog upgrade panel ----

void HomeUpgradePanels::RefreshUpdateDogPanel(int dogID) {
  // Both the catalogue entry and the player's record are needed. If either is missing the panel
  // keeps its former content and its former selection.
  const DogInfo* entry = dogList ? dogList->GetDog(dogID) : nullptr;
  const Data::PlayerDogData* dog = DogRecord(dogID);
  if (!entry || !dog) {
    engine::Log::Error("HomeUpgradePanels::RefreshUpdateDogPanel: no dog " + std::to_string(dogID));
    return;
  }
  // UpgradeDog, LoadSkillInfo and the answer handlers work on this ID, so this method has to run
  // for a dog before any of them is used for it.
  _selectedDogUpgrade = dogID;
  // A refusal belongs to the last attempt. OnUpgradedDogRefresh writes its text only on the branch
  // that does not refresh this panel, so the message is not wiped at once.
  Set(dogRefusalText, "");
  const int level = dog->level;
  const engine::Vector3 now = DogStats::GetStatsValuesAtLevel(*entry, level);
  const UpgradeCosts::NextLevel costs = UpgradeCosts::DogNext(level);
  // At the top level the next stats equal the current ones, so the gains below come out as +0 and
  // no level beyond the top is asked for.
  const engine::Vector3 next = costs.AtTop() ? now : DogStats::GetStatsValuesAtLevel(*entry, level + 1);
  // The order of these rows must match x, y, z of the stats vector: speed, capacity, glorp. The
  // values, bars and gains are paired by index alone.
  const std::pair<engine::Ref<engine::Text>*, engine::Ref<engine::Image>*> values[] = {
      {&speedValueUpgradePanel, &speedFillbarUpgradePanel},
      {&capacityValueUpgradePanel, &capacityFillbarUpgradePanel},
      {&glorpValueUpgradePanel, &glorpFillbarUpgradePanel}};
  engine::Ref<engine::Text>* gains[] = {&speedImprovementUpgradePanel, &capacityImprovementUpgradePanel,
                                        &glorpImprovementUpgradePanel};
  const float nowValues[] = {now.x, now.y, now.z}, nextValues[] = {next.x, next.y, next.z};
  for (int i = 0; i < 3; ++i) {
    Set(*values[i].first, Zelvo::NumberFormat::Format("{0:0}", {nowValues[i]}));
    // The bar shows the share of the common maximum, so the three bars can be compared with one
    // another.
    SetFill(*values[i].second, nowValues[i] / DogStats::maxStat);
    // The label holds the difference, not the next value: 40 now and 46 at the next level reads
    // "+6".
    Set(*gains[i], Zelvo::NumberFormat::Format("+{0:0}", {nextValues[i] - nowValues[i]}));
  }
  // A name the player gave goes before the breed's default. The default name serves both as text
  // key and as fallback.
  Set(dogNameUpgradePanel, !dog->name.empty() ? dog->name : Text(entry->defaultName, entry->defaultName));
  Set(dogRaceUpgradePanel, Text(entry->raceName, "Error retrieving race"));
  const std::shared_ptr<const Skill> own = OwnSkill(*entry, skillSet.get());
  const std::string trick = own ? Text(own->skillName, own->skillName) : std::string();
  // The placeholder is replaced after the text lookup, so a translation may put it anywhere.
  // Without an own skill it is replaced by nothing.
  Set(dogDescriptionUpgradePanel, ScreenTexts::ReplaceAll(Text(entry->description, entry->description), "<trickname>", trick));
  Set(dogLevelUpgradePanel, std::to_string(level));
  const int cards = CardsHeld(Code(GlobalVariables::DogCards, dogID));
  // costs.cards is empty at the top level, so BarOf has to accept a missing requirement; the "MAX"
  // text then replaces its needed part.
  const UpgradeCosts::CardBar bar = UpgradeCosts::BarOf(cards, costs.cards);
  Set(currentDogCardsUpgradePanel, bar.owned);
  Set(desiredDogCardsUpgradePanel, costs.AtTop() ? std::string(UpgradeCosts::kMaxText) : bar.needed);
  SetFill(cardsFillbarUpgradePanel, bar.fill);
  // The top level: "MAX", no button, nothing to buy.
  SetShown(buttonUpgradeDog, !costs.AtTop());
  // Covers missing cards only. Missing bones leave the button lit and pressable, because
  // UpgradeDog answers that case with the conversion pop-up.
  const bool short_ = !costs.AtTop() && !bar.enough;
  SetMaterial(buttonUpgradeDog, grayScaleMaterial, short_);
  SetInteractable(buttonUpgradeDog, !costs.AtTop() && bar.enough);
  SetShown(buttonInfoUpgradePanel, short_);
  // short_ rules out the top level, so costs.cards holds a number here. With 20 needed and 14 held
  // the hint says 6 more cards.
  if (short_)
    Set(buttonInfoUpgradePanelText,
        ScreenTexts::ReplaceAll(Text("TOOLTIP_NOT_ENOUGH_CARDS", "<cardstotalnumber> more cards needed"),
                                "<cardstotalnumber>", std::to_string(*costs.cards - cards)));
  Bones(dogBonestickRequirements, costs.bones);
  SetSprite(dogIconUpgradePanel, entry->dogButton);
  if (const SkillSetScriptable::SkillSet* set = skillSet ? skillSet->GetSkillSet(dogID) : nullptr) {
    // Slot order has to match skillImages and skillCosts, which the builder fills from Skill1 to
    // Skill3. The loop also stops at the shorter of those two lists.
    const std::shared_ptr<const Skill>* slots[] = {&set->skill1, &set->skill2, &set->skill3};
    for (std::size_t i = 0; i < 3 && i < skillImages.size() && i < skillCosts.size(); ++i) {
      if (!*slots[i]) continue;
      SetSprite(skillImages[i], (*slots[i])->sprite);
      Set(skillCosts[i], std::to_string((*slots[i])->cost));
    }
  }
}

// Opening only shows the panel, so RefreshUpdateDogPanel must have filled it before. Closing does
// more: it brings the shelter's content back and refreshes its cards, since an upgrade may have
// changed levels and card counts.
void HomeUpgradePanels::ShowUpgradePanel(bool show) {
  HUD_MainMenu* home = mainMenu.Get();
  if (show) {
    ScreenTexts::Show(upgradePanel);
    return;
  }
  if (home)
    if (engine::RectTransform* content = home->dogShelterContentTransform.Get()) content->gameObject()->SetActive(true);
  // Done before the fade starts, so that the list behind the fading panel is already up to date.
  if (DogShelterUpgrades* s = shelter.Get()) s->RefreshCards();
  ScreenTexts::FadeOut(upgradePanel);
}

// Checks everything again at the moment of the tap, then sends the request. Nothing is deducted
// and no level is raised here; the outcome arrives in OnUpgradedDogRefresh.
void HomeUpgradePanels::UpgradeDog() {
  Data::GameData* record = Record();
  Net::GameSparksManager* online = MatchOnline::Manager();
  const Data::PlayerDogData* dog = DogRecord(_selectedDogUpgrade);
  // _upgrading is shared with UpgradeSkill, so one upgrade of either kind can be under way at a
  // time. A second tap before the answer does nothing.
  if (!record || !online || !dog || _upgrading) return;
  const UpgradeCosts::NextLevel costs = UpgradeCosts::DogNext(dog->level);
  if (costs.AtTop()) return;  // "MAX"
  // The refresh already disables the button in this case. The check is repeated because the count
  // may have changed since the panel was filled.
  if (CardsHeld(Code(GlobalVariables::DogCards, _selectedDogUpgrade)) < *costs.cards) return;
  if (record->SoftCurrency < *costs.bones) {
    if (HUD_NotEnoughBones* bones = notEnoughBones.Get()) {
      // The pop-up is told only the shortfall: a price of 300 against a balance of 220 asks for
      // 80. Its answer comes back through ResultFromNotEnoughBonesPanel.
      bones->SetConversionInfo(static_cast<int>(*costs.bones - record->SoftCurrency),
                               Zelvo::Callback<bool>(this, [this](bool ok) { ResultFromNotEnoughBonesPanel(ok); }));
      ScreenTexts::Show(bones->_panel);
    }
    // Leaves before _upgrading is set; otherwise the retry after a successful conversion would be
    // turned away by the guard above.
    return;
  }
  // Raised only when all checks have passed, so a tap that ends in the bones pop-up does not count
  // as an upgrade click for the tutorial.
  Zelvo::Raise(UsedEvents::Tutorial_Dog_UpgradeClicked);
  // Set ahead of the request: if the answer came within the call, setting it afterwards would
  // leave the flag up and block later upgrades.
  _upgrading = true;
  Set(dogRefusalText, "");
  online->Upgrade_Dog(_selectedDogUpgrade, *costs.cards, *costs.bones,
                      Zelvo::Callback<bool>(this, [this](bool ok) { OnUpgradedDogRefresh(ok); }));
}

// A yes starts UpgradeDog from the beginning, so level, cards and balance are checked against the
// record once more, and the pop-up returns if bones are still short. A no closes the skill panel
// as well as the dog panel.
void HomeUpgradePanels::ResultFromNotEnoughBonesPanel(bool result) {
  if (result) {
    UpgradeDog();
    return;
  }
  ShowSkillUpgradePanel(false);
  ShowUpgradePanel(false);
}

void HomeUpgradePanels::OnUpgradedDogRefresh(bool result) {
  // Cleared first and for both answers, or a refusal would leave both upgrade buttons without
  // effect.
  _upgrading = false;
  if (result) {
    if (hooks.playUpgradeJingle) hooks.playUpgradeJingle();
    // The result panel is filled from the record's level and the dog panel is then refilled from
    // the same record, so the two agree.
    AnimationUpgradePanel(_selectedDogUpgrade);
    RefreshUpdateDogPanel(_selectedDogUpgrade);
  } else {
    // The backend kept the level and the balances: said here, and no jingle.
    Set(dogRefusalText, Text("UPGRADE_REFUSED", "The upgrade did not go through."));
  }
  // The balances as the backend holds them, whatever it answered.
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->RefreshPlayerData({});
  if (HUD_MainMenu* home = mainMenu.Get()) home->RefreshPlayerData();
  Zelvo::Raise(UsedEvents::AddSoftCoins, -1);
  Zelvo::Raise(UsedEvents::AddHardCoins, -1);
}

// Feeds the result panel in a fixed order: general data, then one row per value, then the start.
// It gives three stat rows and up to two skill rows, which is why the builder makes five. If the
// entry, the record or the panel is missing, nothing is shown.
void HomeUpgradePanels::AnimationUpgradePanel(int dogID) {
  const DogInfo* entry = dogList ? dogList->GetDog(dogID) : nullptr;
  const Data::PlayerDogData* dog = DogRecord(dogID);
  UpgradeDogsAndSkills* done = upgradeDogAndSkills.Get();
  if (!entry || !dog || !done) return;
  _selectedDogUpgrade = dogID;
  const int level = dog->level;
  // The record's level counts as the level just reached. At level 4 the old stats are taken from
  // level 3 and the new ones from level 4.
  const engine::Vector3 before = DogStats::GetStatsValuesAtLevel(*entry, level - 1);
  const engine::Vector3 after = DogStats::GetStatsValuesAtLevel(*entry, level);
  done->SetGeneralData(entry->dogButton, !dog->name.empty() ? dog->name : Text(entry->defaultName, entry->defaultName),
                       level, CardsHeld(Code(GlobalVariables::DogCards, dogID)), UpgradeCosts::DogNext(level).cards);
  // Stands in when no look was set, so the sprites below can be read without a further test.
  const UpgradeLook fallback;
  const UpgradeLook& l = look ? *look : fallback;
  // A row takes the old value and the gain, not the old and new values: speed going from 30 to 33
  // is passed as 30 and 3. The last argument is false for the dog's stats and true for skill
  // parameters.
  done->AddUpgrade(l.speedSprite, Text("PARAM_SPEED", "Speed"), before.x, after.x - before.x, false);
  done->AddUpgrade(l.capacitySprite, Text("PARAM_TANK", "Capacity"), before.y, after.y - before.y, false);
  done->AddUpgrade(l.glorpSprite, Text("PARAM_GLORP", "Glorp"), before.z, after.z - before.z, false);
  // The own skill grows with the dog, so its parameters are read at the dog's levels. A breed
  // without one shows the stat rows only.
  if (const std::shared_ptr<const Skill> own = OwnSkill(*entry, skillSet.get())) {
    // The name is optional, and a parameter without a name gets no row.
    if (const std::optional<std::string> name1 = own->param1_Name())
      done->AddUpgrade(own->sprite, Text(*name1, *name1), own->GetParam1Value(level - 1),
                       own->GetParam1Value(level) - own->GetParam1Value(level - 1), true);
    if (const std::optional<std::string> name2 = own->param2_Name())
      done->AddUpgrade(own->sprite, Text(*name2, *name2), own->GetParam2Value(level - 1),
                       own->GetParam2Value(level) - own->GetParam2Value(level - 1), true);
  }
  // Comes last, when all rows have been handed over.
  done->StartUpgrading();
}

// ---- the skill upgrade panel ----

void HomeUpgradePanels::LoadSkillInfo(int slot) {
  // Slots count from 1 to 3 and refer to the dog chosen by RefreshUpdateDogPanel. Any other
  // number, a dog without a set or an empty slot logs a warning and leaves the panel and the
  // selected skill untouched.
  const SkillSetScriptable::SkillSet* set = skillSet ? skillSet->GetSkillSet(_selectedDogUpgrade) : nullptr;
  std::shared_ptr<const Skill> chosen;
  if (set && slot == 1) chosen = set->skill1;
  if (set && slot == 2) chosen = set->skill2;
  if (set && slot == 3) chosen = set->skill3;
  if (!chosen) {
    engine::Log::Warning("HomeUpgradePanels::LoadSkillInfo: no skill " + std::to_string(slot) + " for dog " +
                         std::to_string(_selectedDogUpgrade));
    return;
  }
  // UpgradeSkill acts on this skill, so it is set only once the slot has proved to hold one.
  _selectedSkill = chosen;
  const Data::GameData* record = Record();
  const int id = static_cast<int>(chosen->skillID);
  const Data::PlayerDogData* dog = DogRecord(_selectedDogUpgrade);
  const Data::PlayerCardData* card = record ? record->GetCard(id) : nullptr;
  const bool unlocked = record && record->IsCardUnlocked(id);
  // The dog's own skill has no level of its own: with the dog at level 5 it is shown at level 5.
  // Other skills take the level of their card. Without a record of the dog or card, level 1 is
  // shown.
  const int level = chosen->specialDogSkill ? (dog ? dog->level : 1) : (card ? card->level : 1);
  // Below the top, level 3 gives 4. At the top the clamp stops next from passing the maximum, so
  // level < next turns false and the improvement labels are hidden.
  const int next = std::clamp(level + 1, 1, UpgradeCosts::kMaxSkillLevel);
  const SkillLevelTexts t = SkillTextsAt(*chosen, level, next);
  Set(skillName, t.name);
  Set(skillDescription, t.description);
  Set(skillParam_1_Name, t.param1Name);
  Set(skillParam_1_Value, t.param1Value);
  SetShown(skillParam_1_Improvement, level < next);
  Set(skillParam_1_Improvement, t.param1Improvement);
  Set(skillLevel, std::to_string(level));
  Set(skillRefusalText, "");
  // Computed for the dog's own skill too, although its button and card counter are hidden below.
  const UpgradeCosts::NextLevel costs = UpgradeCosts::SkillNext(level);
  const int owned = CardsHeld(Code(GlobalVariables::Cards, id));
  const UpgradeCosts::CardBar bar = UpgradeCosts::BarOf(owned, costs.cards);
  // The dog's own skill grows with the dog; a locked card has nothing to upgrade.
  const bool upgradable = !chosen->specialDogSkill && unlocked && !costs.AtTop();
  // Two degrees of refusal: a skill that can't be upgraded at all loses the button, while one that
  // only lacks cards keeps it, grey and not pressable. Missing bones change neither, as
  // UpgradeSkill handles them by going to the shop.
  SetShown(buttonUpgradeSkill, upgradable);
  SetShown(skillCardsCounter, !chosen->specialDogSkill);
  Set(skillCardAvailables, bar.owned);
  Set(skillCardRequirement, costs.AtTop() ? std::string(UpgradeCosts::kMaxText) : bar.needed);
  Bones(skillBonestickRequirement, costs.bones);
  SetFill(skillCardAvailablesFillbar, bar.fill);
  SetMaterial(buttonUpgradeSkill, grayScaleMaterial, upgradable && !bar.enough);
  SetInteractable(buttonUpgradeSkill, upgradable && bar.enough);
  // The second parameter is optional. Its labels are hidden and also given new text, so nothing of
  // the skill shown before remains in them.
  SetShown(skillParam_2_Name, t.param2Name.has_value());
  SetShown(skillParam_2_Value, t.param2Name.has_value());
  SetShown(skillParam_2_Improvement, t.param2Name && level < next);
  Set(skillParam_2_Name, t.param2Name.value_or(""));
  Set(skillParam_2_Value, t.param2Value);
  Set(skillParam_2_Improvement, t.param2Improvement);
  // Shown only after every label is filled, so the previous skill does not flash up. SkillAnswered
  // reloads through this method too, which shows the panel again after an upgrade.
  ShowSkillUpgradePanel(true);
}

// The hide button is a child of the canvas, not of the panel, so it must be switched together with
// it. Left on, it would remain on the canvas after the panel has gone.
void HomeUpgradePanels::ShowSkillUpgradePanel(bool show) {
  SetShown(hideSkillUpgradePanelButton, show);
  if (show)
    ScreenTexts::Show(skillUpgradePanel);
  else
    ScreenTexts::FadeOut(skillUpgradePanel);
}

// Follows the same path as UpgradeDog, with cards and level taken from the skill's card. The main
// difference is a shortage of bones, which leads to the shop instead of a conversion pop-up.
void HomeUpgradePanels::UpgradeSkill() {
  Data::GameData* record = Record();
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!record || !online || !_selectedSkill || _upgrading) return;
  const int id = static_cast<int>(_selectedSkill->skillID);
  const Data::PlayerCardData* card = record->GetCard(id);
  // Repeats the conditions under which LoadSkillInfo hides the button: the card must exist and be
  // unlocked, and a dog's own skill can't be bought by itself.
  if (!card || !record->IsCardUnlocked(id) || _selectedSkill->specialDogSkill) return;
  const UpgradeCosts::NextLevel costs = UpgradeCosts::SkillNext(card->level);
  if (costs.AtTop()) return;  // "MAX"
  const int owned = CardsHeld(Code(GlobalVariables::Cards, id));
  if (owned < *costs.cards) return;
  if (record->SoftCurrency < *costs.bones) {
    // Both panels are closed before the shop opens, so they do not lie over it.
    ShowSkillUpgradePanel(false);
    ShowUpgradePanel(false);
    if (HUD_MainMenu* home = mainMenu.Get()) home->NavigationOnClickShop();
    return;
  }
  // What the result panel shows, as the skill stands before the upgrade.
  const HUD_Panel_SkillUpgraded::SkillUpgradedInfo info = SkillUpgradeBefore(*_selectedSkill, card->level, owned);
  // The same flag that UpgradeDog tests; SkillAnswered clears it.
  _upgrading = true;
  Set(skillRefusalText, "");
  // The ID and the info are captured by value, because the player may open another skill before
  // the answer arrives, and the answer must still apply to the card that was paid for.
  online->Upgrade_Card(id, *costs.cards, *costs.bones, Zelvo::Callback<bool>(this, [this, id, info](bool ok) {
                         SkillAnswered(id, info, ok);
                       }));
}

// A refusal writes its text and stops. A yes raises the level in the record, asks for the
// backend's data, shows the result panel with the figures taken before the upgrade, and reloads
// the skill panel.
void HomeUpgradePanels::SkillAnswered(int skillID, HUD_Panel_SkillUpgraded::SkillUpgradedInfo info, bool result) {
  _upgrading = false;
  Data::GameData* record = Record();
  // A record that has gone by now is treated like a refusal, since there is no card left to raise.
  if (!result || !record) {
    Set(skillRefusalText, Text("UPGRADE_REFUSED", "The upgrade did not go through."));
    return;
  }
  if (hooks.playUpgradeJingle) hooks.playUpgradeJingle();
  // The level rises with the backend's yes; its re-read then replaces it.
  record->LevelUpCard(skillID);
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->RefreshPlayerData({});
  if (HUD_Panel_SkillUpgraded* panel = skillUpgradedPanel.Get()) {
    // The info goes in before the panel is switched on, so it does not appear with the figures of
    // an earlier upgrade.
    panel->SetSkillUpgradeInfo(info);
    panel->gameObject()->SetActive(true);
  }
  Zelvo::Raise(UsedEvents::AddSoftCoins, -1);
  Zelvo::Raise(UsedEvents::AddHardCoins, -1);
  if (_selectedSkill) {
    const SkillSetScriptable::SkillSet* set = skillSet ? skillSet->GetSkillSet(_selectedDogUpgrade) : nullptr;
    // Turns the selected skill back into the slot number LoadSkillInfo expects, by comparing
    // pointers: a match with skill2 gives 2, and a match with neither of the first two gives 3.
    // Without a set it is 0, which LoadSkillInfo answers with a warning only.
    const int slot = !set ? 0 : set->skill1 == _selectedSkill ? 1 : set->skill2 == _selectedSkill ? 2 : 3;
    // Must follow LevelUpCard, so that the new level, the next price and the button's state are
    // the ones shown.
    LoadSkillInfo(slot);
  }
}

// ---- the builder ----

namespace {

// A row template (inactive): its pictures and texts by the names the row finds.
engine::GameObject* RowTemplate(engine::GameObject* parent, std::string_view name, bool dog) {
  // Child names are a contract with the row component: renaming one here without changing its
  // lookup loses that picture or text. Dog rows carry a skill icon where skill rows carry a cost.
  engine::GameObject* row = tree::Child(parent, name);
  row->AddComponent<engine::Image>();  // the row takes the touch
  tree::Node<engine::Image>(row, "Icon");
  engine::Text* title = tree::Label(row, "Title", "");
  title->gameObject()->AddComponent<engine::Outline>();
  tree::Label(row, "Level", "");
  engine::GameObject* cards = tree::Child(row, "Cards");
  tree::Label(cards, "Owned", "");
  tree::Label(cards, "Needed", "");
  tree::Node<engine::Image>(cards, "Bar");
  tree::Node<engine::Image>(cards, "Paw");
  tree::Node<engine::Image>(cards, "Arrow");
  tree::Label(row, "Bones", "");
  if (dog)
    tree::Node<engine::Image>(row, "SkillIcon");
  else
    tree::Label(row, "Cost", "");
  tree::Child(row, "Update");
  tree::Child(row, "Info");
  tree::Child(row, "NotFound")->SetActive(false);
  // Added last, when the children it finds by name are all in place.
  row->AddComponent<HUD_DogShelter_Upgrade_Button>();
  row->SetActive(false);
  return row;
}

// A row of the upgrade-done panel (inactive), entering with "Enter", cut short by "QuickEnd".
engine::GameObject* DoneRowTemplate(engine::GameObject* parent) {
  RegisterUpgradeRowsRelay();  // before the graph names it
  // Loaded at the first call and then shared by every template built later.
  static const auto graph = engine::AnimatorController::Load("Animation/UpgradeRow");
  engine::GameObject* row = tree::Child(parent, "RowTemplate");
  row->AddComponent<engine::RectTransform>();
  row->AddComponent<engine::Animator>()->SetController(graph);
  tree::Node<engine::Image>(row, "Icon");
  tree::Label(row, "Name", "");
  tree::Label(row, "Value", "");
  tree::Label(row, "Gain", "");
  row->SetActive(false);
  return row;
}

// Makes a captioned button and hooks one action to its click, registered under the owner and the
// call's name. The button is returned for callers that must later grey, hide or disable it; the
// close buttons ignore it.
engine::Button* Press(engine::GameObject* parent, std::string_view name, std::string caption, engine::Component* owner,
                      const char* call, std::function<void()> what) {
  engine::Button* button = tree::ButtonOn(parent, name, std::move(caption));
  button->onClick.AddListener(owner, call, std::move(what));
  return button;
}

}  // namespace

// Builds the three parts in order, shelter, home and result panel, and links them as each becomes
// available. The canvas, the shelter panel and the main menu are used without a null test, so they
// must exist. All the panels built here start hidden.
UpgradeScreens BuildUpgradeScreens(engine::GameObject* canvas, PanelFade* shelterPanel, HUD_MainMenu* mainMenu,
                                   HUD_NotEnoughBones* notEnoughBones, const PanelMaker& panels,
                                   std::shared_ptr<const DogList> dogs, std::shared_ptr<const SkillSetScriptable> skills,
                                   std::shared_ptr<const UpgradeLook> look) {
  UpgradeScreens made;
  // One grey material for all screens, made at the first call.
  static const auto grey = std::make_shared<engine::Material>("UI/GrayScale");
  // Has to come before the first use: the look is handed to both halves and read directly for the
  // result panel's speeds.
  if (!look) look = ShippedUpgradeLook();
  // The sound hooks hold this checked reference and ask it at each call, so they fall silent if
  // the menu is gone instead of using a dead pointer.
  const engine::Ref<HUD_MainMenu> home = mainMenu;
  auto jingle = [home] {
    if (HUD_MainMenu* m = home.Get())
      if (auto* sounds = m->gameObject()->GetComponent<HUD_SoundManager>()) sounds->PlayUpgradeSkillDog(true);
  };

  // The shelter's half: the two lists under its content, the skill pop-up beside it.
  engine::GameObject* shelter = shelterPanel->gameObject();
  // Reuses the panel's Content when it has one, so the upgrade lists join what is already there.
  engine::GameObject* content = tree::Find(shelter, "Content");
  if (!content) content = tree::Child(shelter, "Content");
  auto* s = made.shelter = shelter->AddComponent<DogShelterUpgrades>();
  s->skill = skills;
  s->dogList = dogs;
  s->look = look;
  s->grayScaleMaterial = grey;
  s->dogShelterContent = content;
  s->_notEnoughBones = notEnoughBones;
  // An inactive parent keeps the templates out of sight; the lists get their rows elsewhere, under
  // the content.
  engine::GameObject* templates = tree::Child(shelter, "UpgradeTemplates");
  templates->SetActive(false);
  s->dogUpgradePrefab = RowTemplate(templates, "DogRow", true);
  s->skillButtonPrefab = RowTemplate(templates, "SkillRow", false);
  s->dogUpgradeButtonsParent = tree::Child(content, "DogUpgrades");
  s->skillButtonsParent = tree::Child(content, "SkillUpgrades");
  s->hooks.playUpgradeJingle = jingle;
  s->hooks.playPopUp = [home] {
    if (HUD_MainMenu* m = home.Get())
      if (auto* sounds = m->gameObject()->GetComponent<HUD_SoundManager>()) sounds->PlayPopUpSound();
  };
  s->hooks.playButton = [home] {
    if (HUD_MainMenu* m = home.Get())
      if (auto* sounds = m->gameObject()->GetComponent<HUD_SoundManager>()) sounds->PlayButtonSound();
  };
  engine::GameObject* pop = tree::Panel(shelter, "SkillPopUp");
  s->skillInfoPanel = panels(pop);
  s->name = tree::Label(pop, "Name", "");
  s->skillType = tree::Label(pop, "Type", "");
  s->skillDescription = tree::Label(pop, "Description", "");
  s->skillIcon = tree::Node<engine::Image>(pop, "Icon");
  s->skillParameter1Name = tree::Label(pop, "Param1Name", "");
  s->skillParameter1Value = tree::Label(pop, "Param1Value", "");
  s->skillParameter1Improvement = tree::Label(pop, "Param1Improvement", "");
  s->skillParameter2Name = tree::Label(pop, "Param2Name", "");
  s->skillParameter2Value = tree::Label(pop, "Param2Value", "");
  s->skillParameter2Improvement = tree::Label(pop, "Param2Improvement", "");
  s->skillLevel = tree::Label(pop, "Level", "");
  engine::GameObject* cards = tree::Child(pop, "Cards");
  s->skillCardsAvailable = tree::Label(cards, "Owned", "");
  s->skillCardsRequirement = tree::Label(cards, "Needed", "");
  s->skillCardsFillbar = tree::Node<engine::Image>(cards, "Bar");
  s->skillBonesRequirement = tree::Label(pop, "Bones", "");
  engine::GameObject* cost = tree::Child(pop, "Cost");
  // Five cost points named Point0 to Point4, kept in that order so an index in skillCost matches
  // the name.
  for (int i = 0; i < 5; ++i) s->skillCost.emplace_back(tree::Child(cost, "Point" + std::to_string(i)));
  // The action keeps a plain pointer to s. The button sits below the object that carries s, and s
  // is also the listener's registered owner.
  s->skillUpgradeButton = Press(pop, "Upgrade", Text("UPGRADE_BUTTON", "Upgrade"), s, "UpgradeSkill", [s] { s->UpgradeSkill(); });
  engine::GameObject* hint = tree::Child(pop, "CardsHint");
  s->infoButton = hint;
  s->infoButtonText = tree::Label(hint, "Text", "");
  s->refusalText = tree::Label(pop, "Refusal", "");
  Press(pop, "Close", Text("UPGRADE_CLOSE", "Close"), s, "ShowSkillUpgradePanel", [s] { s->ShowSkillUpgradePanel(false); });
  pop->SetActive(false);

  // The home screen's dog upgrade panel, with the skill panel over it.
  auto* h = made.home = canvas->AddComponent<HomeUpgradePanels>();
  h->mainMenu = mainMenu;
  h->dogList = dogs;
  h->skillSet = skills;
  h->look = look;
  h->grayScaleMaterial = grey;
  h->notEnoughBones = notEnoughBones;
  h->shelter = s;
  h->hooks.playUpgradeJingle = jingle;
  // The link runs both ways: the shelter reaches the home panels through this, and the home panels
  // refresh the shelter's cards when they close.
  s->homeUpgrades = h;
  engine::GameObject* dogPanel = tree::Panel(canvas, "DogUpgrade");
  h->upgradePanel = panels(dogPanel);
  // The menu gets the bare object, while the component holds the fading panel made from it.
  mainMenu->upgradePanel = dogPanel;
  h->dogNameUpgradePanel = tree::Label(dogPanel, "Name", "");
  h->dogRaceUpgradePanel = tree::Label(dogPanel, "Race", "");
  h->dogDescriptionUpgradePanel = tree::Label(dogPanel, "Description", "");
  h->dogLevelUpgradePanel = tree::Label(dogPanel, "Level", "");
  h->dogIconUpgradePanel = tree::Node<engine::Image>(dogPanel, "Dog");
  engine::GameObject* stats = tree::Child(dogPanel, "Stats");
  h->speedValueUpgradePanel = tree::Label(stats, "Speed", "");
  h->speedFillbarUpgradePanel = tree::Node<engine::Image>(stats, "SpeedBar");
  h->speedImprovementUpgradePanel = tree::Label(stats, "SpeedGain", "");
  h->capacityValueUpgradePanel = tree::Label(stats, "Capacity", "");
  h->capacityFillbarUpgradePanel = tree::Node<engine::Image>(stats, "CapacityBar");
  h->capacityImprovementUpgradePanel = tree::Label(stats, "CapacityGain", "");
  h->glorpValueUpgradePanel = tree::Label(stats, "Glorp", "");
  h->glorpFillbarUpgradePanel = tree::Node<engine::Image>(stats, "GlorpBar");
  h->glorpImprovementUpgradePanel = tree::Label(stats, "GlorpGain", "");
  engine::GameObject* dogCards = tree::Child(dogPanel, "Cards");
  h->currentDogCardsUpgradePanel = tree::Label(dogCards, "Owned", "");
  h->desiredDogCardsUpgradePanel = tree::Label(dogCards, "Needed", "");
  h->cardsFillbarUpgradePanel = tree::Node<engine::Image>(dogCards, "Bar");
  h->dogBonestickRequirements = tree::Label(dogPanel, "Bones", "");
  h->buttonUpgradeDog = Press(dogPanel, "Upgrade", Text("UPGRADE_BUTTON", "Upgrade"), h, "UpgradeDog", [h] { h->UpgradeDog(); });
  engine::GameObject* dogHint = tree::Child(dogPanel, "CardsHint");
  h->buttonInfoUpgradePanel = dogHint;
  h->buttonInfoUpgradePanelText = tree::Label(dogHint, "Text", "");
  h->dogRefusalText = tree::Label(dogPanel, "Refusal", "");
  engine::GameObject* dogSkills = tree::Child(dogPanel, "Skills");
  // Counts from 1 because LoadSkillInfo does, while the lists count from 0: slot 1 fills
  // skillImages[0] and skillCosts[0]. Both lists must grow together, as the refresh uses one index
  // for both.
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string n = "Skill" + std::to_string(slot);
    engine::Button* b = Press(dogSkills, n, "", h, "LoadSkillInfo", [h, slot] { h->LoadSkillInfo(slot); });
    // The button's own image doubles as the skill's picture, so the refresh changes the sprite of
    // the thing that is tapped.
    h->skillImages.emplace_back(b->gameObject()->GetComponent<engine::Image>());
    h->skillCosts.emplace_back(tree::Label(dogSkills, n + "Cost", ""));
  }
  Press(dogPanel, "Close", Text("UPGRADE_CLOSE", "Close"), h, "ShowUpgradePanel", [h] { h->ShowUpgradePanel(false); });
  dogPanel->SetActive(false);

  engine::GameObject* skillPanel = tree::Panel(canvas, "SkillUpgrade");
  h->skillUpgradePanel = panels(skillPanel);
  h->skillName = tree::Label(skillPanel, "Name", "");
  h->skillDescription = tree::Label(skillPanel, "Description", "");
  h->skillLevel = tree::Label(skillPanel, "Level", "");
  h->skillParam_1_Name = tree::Label(skillPanel, "Param1Name", "");
  h->skillParam_1_Value = tree::Label(skillPanel, "Param1Value", "");
  h->skillParam_1_Improvement = tree::Label(skillPanel, "Param1Improvement", "");
  h->skillParam_2_Name = tree::Label(skillPanel, "Param2Name", "");
  h->skillParam_2_Value = tree::Label(skillPanel, "Param2Value", "");
  h->skillParam_2_Improvement = tree::Label(skillPanel, "Param2Improvement", "");
  engine::GameObject* counter = tree::Child(skillPanel, "Cards");
  h->skillCardsCounter = counter;
  h->skillCardAvailables = tree::Label(counter, "Owned", "");
  h->skillCardRequirement = tree::Label(counter, "Needed", "");
  h->skillCardAvailablesFillbar = tree::Node<engine::Image>(counter, "Bar");
  h->skillBonestickRequirement = tree::Label(skillPanel, "Bones", "");
  h->skillRefusalText = tree::Label(skillPanel, "Refusal", "");
  h->buttonUpgradeSkill = Press(skillPanel, "Upgrade", Text("UPGRADE_BUTTON", "Upgrade"), h, "UpgradeSkill", [h] { h->UpgradeSkill(); });
  skillPanel->SetActive(false);
  // Has no caption and lies on the canvas itself; it starts hidden and ShowSkillUpgradePanel
  // switches it with the panel.
  engine::Button* hide = Press(canvas, "HideSkillUpgrade", "", h, "ShowSkillUpgradePanel", [h] { h->ShowSkillUpgradePanel(false); });
  h->hideSkillUpgradePanelButton = hide->gameObject();
  hide->gameObject()->SetActive(false);
  engine::GameObject* result = tree::Child(canvas, "SkillResult");
  HUD_Panel_SkillUpgraded* upgraded = BuildSkillUpgradedPanel(result, 5);
  h->skillUpgradedPanel = upgraded;
  // The close action holds a checked reference, so a click after the panel is gone does nothing.
  const engine::Ref<HUD_Panel_SkillUpgraded> shownResult = upgraded;
  Press(upgraded->gameObject(), "Close", Text("UPGRADE_CLOSE", "Close"), upgraded, "Hide", [shownResult] {
    if (HUD_Panel_SkillUpgraded* p = shownResult.Get()) p->gameObject()->SetActive(false);
  });
  upgraded->gameObject()->SetActive(false);

  // The upgrade-done panel, its rows copies of one template.
  engine::GameObject* donePanel = tree::Child(canvas, "UpgradeDone");
  auto* d = made.done = donePanel->AddComponent<UpgradeDogsAndSkills>();
  d->speedOfValueIncreaseOnSkill = look->speedOfValueIncreaseOnSkill;
  d->speedOfValueIncreaseOnDogAttributes = look->speedOfValueIncreaseOnDogAttributes;
  d->cardsDrainPerStep = look->cardsDrainPerStep;
  d->cardName = tree::Label(donePanel, "Name", "");
  d->cardIcon = tree::Node<engine::Image>(donePanel, "Icon");
  d->cardsLevel = tree::Label(donePanel, "Level", "");
  engine::GameObject* bar = tree::Child(donePanel, "Cards");
  d->cardsAmount = tree::Label(bar, "Owned", "");
  d->cardsNeeded = tree::Label(bar, "Needed", "");
  d->cardsBar = tree::Node<engine::Image>(bar, "Bar");
  engine::GameObject* rowTemplates = tree::Child(donePanel, "Templates");
  engine::GameObject* rowTemplate = DoneRowTemplate(rowTemplates);
  // The rows sit two levels under the panel, where the end-of-entry relay looks.
  engine::GameObject* rows = tree::Child(donePanel, "Rows");
  // Five is the most AnimationUpgradePanel can ask for: speed, capacity and glorp plus two skill
  // parameters. A further kind of row would need this number raised.
  for (int i = 0; i < 5; ++i) {
    engine::GameObject* row = engine::GameObject::Instantiate(*rowTemplate, rows->transform());
    row->SetName("Row" + std::to_string(i));
    UpgradeDogsAndSkills::UpgradePanel panel;
    panel.parentGO = row;
    panel.parentRectTransform = row->GetComponent<engine::RectTransform>();
    panel.animator = row->GetComponent<engine::Animator>();
    // The copies keep the child names given in DoneRowTemplate, so these lookups and that function
    // must change together.
    panel.icon = tree::Find<engine::Image>(row, "Icon");
    panel.upgradeName = tree::Find<engine::Text>(row, "Name");
    panel.newData = tree::Find<engine::Text>(row, "Value");
    panel.upgradeData = tree::Find<engine::Text>(row, "Gain");
    d->upgradeData.push_back(panel);
  }
  // The result panel is built last because it needs the panels of both halves; they in turn
  // receive it just below, so either can start it.
  d->skillInfo = s->skillInfoPanel;
  d->dogInfo = h->upgradePanel;
  d->dogShelterContent = content;
  d->dogShelterController = s;
  s->upgradeDogsAndSkills = d;
  h->upgradeDogAndSkills = d;
  donePanel->SetActive(false);
  return made;
}
