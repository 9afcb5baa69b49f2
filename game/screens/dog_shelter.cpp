/*
 * Runs the dog shelter screen: lists the dogs on offer, shows one's details, adopts it for bones,
 * coins or real money, and builds the widgets. The controller asks the backend for a list and
 * fills the cards when the GetDogShelterData event arrives; a card's button hands its offer back
 * to the controller, which opens the details pop-up or starts a store purchase. Bones and coins
 * adoptions answer through a callback on the pop-up, real-money ones through the DogUnlocked and
 * BuyItemError events. The controller keeps the selected offer so that DogUnlocked can book it.
 * Balances and adopted flags come from the shared game record.
 */
#include "game/screens/dog_shelter.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/core/number_format.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_stats.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/screens/event_scheduler.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/screen_texts.h"
#include "game/screens/shortage_popups.h"

namespace {

namespace tree = engine::tree;
using Offer = DogShelterItem::DogShelterItemData;
using ScreenTexts::Text;

// Values of an offer's costType, and of its gainType when the adoption is booked. A type matching
// none of them leaves the cost icon as it is and books nothing.
constexpr int kBones = 3, kCoins = 4, kRealMoney = 5;

Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

// The dog's id is its index in DogsData; a negative id, one past the end or a missing record
// counts as not adopted. With 12 records, ids 0 to 11 are looked up and 12 gives false.
bool Adopted(int dogID) {
  const Data::GameData* record = Record();
  return record && dogID >= 0 && static_cast<std::size_t>(dogID) < record->DogsData.size() &&
         record->DogsData[static_cast<std::size_t>(dogID)].adopted;
}

// Only the coin type reads the hard currency; any other type is measured against the bones.
// Without a record the balance is 0, so a dog with a positive price reads as too dear.
long long BalanceFor(int costType) {
  const Data::GameData* record = Record();
  if (!record) return 0;
  return costType == kCoins ? record->HardCurrency : record->SoftCurrency;
}

void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  if (engine::Image* i = image.Get()) i->sprite = sprite;
}
void SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
  if (engine::GameObject* g = go.Get()) g->SetActive(shown);
}
void SetFill(const engine::Ref<engine::Image>& image, float stat) {
  if (engine::Image* i = image.Get()) i->SetFillAmount(stat / DogStats::maxStat);
}
std::string Stat(float stat) { return Zelvo::NumberFormat::Format("{0:0}", {stat}); }

// Speed, tank and glorp: each bar filled by its share of the top stat, each text the stat.
struct StatWidgets {
  // The members are references to the caller's widget fields, so a StatWidgets must not outlive
  // the component it was built from; both callers pass a temporary to ShowStats.
  const engine::Ref<engine::Image>& speedBar;
  const engine::Ref<engine::Image>& tankBar;
  const engine::Ref<engine::Image>& glorpBar;
  const engine::Ref<engine::Text>& speed;
  const engine::Ref<engine::Text>& tank;
  const engine::Ref<engine::Text>& glorp;
};
void ShowStats(const StatWidgets& w, engine::Vector3 stats) {
  SetFill(w.speedBar, stats.x);
  SetFill(w.tankBar, stats.y);
  SetFill(w.glorpBar, stats.z);
  ScreenTexts::Set(w.speed, Stat(stats.x));
  ScreenTexts::Set(w.tank, Stat(stats.y));
  ScreenTexts::Set(w.glorp, Stat(stats.z));
}

// An index outside the list gives an empty name instead of reading past the end: with 3 pictures,
// index 2 gives the last one, while 3 or -1 gives an empty string.
std::string PictureOf(const std::vector<std::string>& pictures, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < pictures.size() ? pictures[static_cast<std::size_t>(index)]
                                                                         : std::string();
}

}  // namespace

// ---- a card ----

void DogShelterItemCard::SetDogItem(const Offer& item, bool enabled) {
  _item = item;
  itemID = item.itemID;
  const DogInfo* dog = dogList ? dogList->GetDog(item.dogID) : nullptr;
  ScreenTexts::Set(reward, dog ? Text(dog->raceName, "Error retrieving race") : std::string("Error retrieving race"));
  ScreenTexts::Set(costText, Zelvo::NumberFormat::Format("{0:0.##}", {item.costQuantity}));
  // The fallback is a named local because l may refer to it until the method ends; a card without
  // a look then uses the default sprites and colours.
  const ShelterCardLook fallback;
  const ShelterCardLook& l = look ? *look : fallback;
  // A real-money price hides the icon, so the other two cases must switch it on again: cards are
  // refilled and may have shown a real-money offer before.
  if (engine::Image* cost = costIcon.Get()) {
    if (item.costType == kRealMoney) {
      cost->gameObject()->SetActive(false);
    } else if (item.costType == kCoins) {
      cost->gameObject()->SetActive(true);
      cost->sprite = l.hardcoin;
    } else if (item.costType == kBones) {
      cost->gameObject()->SetActive(true);
      cost->sprite = l.softcoin;
    }
  }
  SetSprite(icon, PictureOf(l.dogIcons, item.dogID));
  if (engine::Image* b = background.Get()) {
    b->sprite = item.isFancy ? l.backgroundFancy : l.backgroundNormal;
    if (engine::Text* title = reward.Get()) title->color = item.isFancy ? l.colorFancy : l.colorNormal;
  }
  if (engine::Button* button = buyButton.Get(); button && buyButtonGO.Get()) {
    button->interactable = enabled;
    SetShown(buyButtonGO, enabled);
  }
  // Undoes an earlier SetComingSoonDog; with the flag left set, a click would open the preview
  // instead of this offer.
  SetShown(comingSoon, false);
  _isComingSoonPreview = false;
}

// Here comingSoonDogID is an index into the coming-soon pictures. The stored offer and itemID are
// cleared so that nothing of a dog shown earlier on this card stays behind.
void DogShelterItemCard::SetComingSoonDog(int comingSoonDogID) {
  _item = {};
  itemID.clear();
  const ShelterCardLook fallback;
  const ShelterCardLook& l = look ? *look : fallback;
  ScreenTexts::Set(reward, Text("MENU_LOSTDOG", "Coming soon") + "<size=1>\n</size>");
  if (engine::Button* button = buyButton.Get()) button->interactable = false;
  SetShown(buyButtonGO, false);
  SetSprite(icon, PictureOf(l.comingSoonDogIcons, comingSoonDogID));
  SetSprite(background, l.backgroundComingSoon);
  if (engine::Text* title = reward.Get()) title->color = l.colorComingSoon;
  SetShown(comingSoon, true);
  _isComingSoonPreview = true;
}

void DogShelterItemCard::OnClickButton() {
  DogShelterController* controller = dogShelterController.Get();
  if (!controller) return;
  if (_isComingSoonPreview) return controller->ShowComingSoonPreview(0);
  // Real money goes to the store purchase without opening the details pop-up. The offer is
  // selected first so that the controller's DogAdopted can book it when the unlock event comes.
  if (_item.costType == kRealMoney) {
    controller->SetItemSelected(_item);
    if (HUD_DogShelter_DogInfo* details = controller->dogInfoPanel.Get()) details->StartRealMoneyAdoption(_item);
    return;
  }
  controller->ShowConfirmationPopUp(_item);
}

// ---- the details pop-up ----

void HUD_DogShelter_DogInfo::SetDogInfo(const DogShelter_DogInfo& info) {
  // Kept because AdoptDog later reads the price, cost type and item id from here, so the pop-up
  // must be filled before an adoption can start.
  _currentInfo = info;
  ScreenTexts::Set(dogNameText, info.dogName);
  ScreenTexts::Set(dogRaceText, info.dogRace);
  ScreenTexts::Set(dogDescriptionText, info.dogDescription);
  SetSprite(dogIcon, info.dogSprite);
  ShowStats({dogSpeedFillbar, dogTankFillbar, dogGlorpFillbar, dogSpeedText, dogTankText, dogGlorpText},
            {info.dogSpeed, info.dogTank, info.dogGlorp});
  const Skill* skill = info.dogSkill.get();
  if (skill) {
    SetSprite(skillIcon, skill->sprite);
    const std::optional<std::string> name1 = skill->param1_Name();
    ScreenTexts::Set(skillParameter1Name, name1 ? Text(*name1, *name1) : std::string());
    ScreenTexts::Set(skillParameter1Value, Zelvo::NumberFormat::ToString(skill->param1_Value_Min()));
    const std::optional<std::string> name2 = skill->param2_Name();
    SetShown(skillParameter2, name2.has_value());
    if (name2) {
      ScreenTexts::Set(skillParameter2Name, Text(*name2, *name2));
      ScreenTexts::Set(skillParameter2Value, Zelvo::NumberFormat::ToString(skill->param2_Value_Min()));
    }
  } else {
    SetShown(skillParameter2, false);
  }
  if (engine::Text* price = buttonPrice.Get()) {
    price->text = Zelvo::NumberFormat::ToString(info.dogPrice);
    // Red only when the balance falls short: at a price of 500, a balance of 499 shows red and 500
    // shows white. AdoptDog uses the same comparison.
    price->color = BalanceFor(info.costType) < info.dogPrice ? ScreenTexts::kRed : ScreenTexts::kWhite;
  }
  // A coming-soon preview offers no adoption.
  if (engine::Button* adopt = adoptButton.Get()) {
    adopt->interactable = !info.itemID.empty();
    adopt->gameObject()->SetActive(!info.itemID.empty());
  }
  ScreenTexts::Set(refusalText, "");
}

void HUD_DogShelter_DogInfo::Refuse(const std::string& why) { ScreenTexts::Set(refusalText, why); }

// Checks in order for a request already out, a missing offer, too small a balance and a missing
// backend client. Only then is the request sent, and DogAdopted receives its answer.
void HUD_DogShelter_DogInfo::AdoptDog() {
  if (_adopting) return;
  if (_currentInfo.itemID.empty()) {
    engine::Log::Info("HUD_DogShelter_DogInfo: dog " + std::to_string(_currentInfo.dogID) +
                      " has no offer to adopt it with; nothing sent");
    return Refuse(Text("SHELTER_NOT_OFFERED", "This dog cannot be adopted yet."));
  }
  const long long balance = BalanceFor(_currentInfo.costType);
  if (balance < _currentInfo.dogPrice) {
    if (_currentInfo.costType == kCoins)
      return Refuse(Text("SHELTER_NOT_ENOUGH_COINS", "You do not have enough coins for this dog."));
    const Data::GameData* record = Record();
    // The shortage pop-up is told just the shortfall: a price of 500 with 320 bones gives 180. It
    // is worked out in long long and capped at 1,000,000,000 before the cast, so it fits an int.
    const long long missing = _currentInfo.dogPrice - (record ? record->SoftCurrency : 0);
    if (HUD_NotEnoughBones* shortage = notEnoughBones.Get()) {
      shortage->SetConversionInfo(static_cast<int>(std::min<long long>(missing, 1'000'000'000)),
                                  Zelvo::Callback<bool>(this, [this](bool bought) { ResultFromNotEnoughBonesPanel(bought); }));
      ScreenTexts::Show(notEnoughBonesPanel);
    }
    return;
  }
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("HUD_DogShelter_DogInfo: no backend client to adopt with");
    return Refuse(Text("SHELTER_REFUSED", "The adoption was refused: nothing was charged."));
  }
  // Set before the call, so that an answer arriving during the call is not overwritten afterwards.
  // Until DogAdopted clears it, further presses do nothing.
  _adopting = true;
  if (engine::Button* adopt = adoptButton.Get()) adopt->interactable = false;
  online->AdoptDog(_currentInfo.itemID, _currentInfo.costType, _currentInfo.dogID,
                   Zelvo::Callback<bool>(this, [this](bool adopted) { DogAdopted(adopted); }));
}

// After a purchase AdoptDog starts over with all its checks, so a balance still too low opens the
// shortage pop-up again. Without a purchase the details close.
void HUD_DogShelter_DogInfo::ResultFromNotEnoughBonesPanel(bool result) {
  SetShown(dogShelterContent, true);
  if (result)
    AdoptDog();
  else
    ScreenTexts::FadeOut(_panel);
}

void HUD_DogShelter_DogInfo::ShowDogInfoPanel(bool show) {
  if (show)
    ScreenTexts::Show(_panel);
  else
    ScreenTexts::FadeOut(_panel);
}

// Both ways to adopt end here: the backend's callback for bones and coins, and
// RealMoneyDogUnlocked for real money. A refusal leaves the panel as it is and makes the button
// usable again, so the person can retry.
void HUD_DogShelter_DogInfo::DogAdopted(bool adopted) {
  _adopting = false;
  if (engine::Button* adopt = adoptButton.Get()) adopt->interactable = !_currentInfo.itemID.empty();
  if (!adopted) {
    Refuse(Text("SHELTER_REFUSED", "The adoption was refused: nothing was charged."));
    return;
  }
  ScreenTexts::FadeOut(_panel);
  ScreenTexts::FadeOut(dogShelterPanel);
  SetShown(dogShelterContent, true);
  HUD_MainMenu* menu = mainMenu.Get();
  if (!menu) return;
  // The order matters: the old dog is switched off while it is still the current one, then the new
  // one is selected and switched on. Selecting first would switch off the new dog instead.
  menu->SetActiveCurrentDog(false);
  menu->SelectDog(_currentInfo.dogID);
  menu->SetActiveCurrentDog(true);
  menu->DogAdopted();
}

// Sends the purchase and returns; the outcome comes later through the controller, which calls
// RealMoneyDogUnlocked or RealMoneyRefused on its events. A set _realMoneyDog marks that a
// purchase is out.
void HUD_DogShelter_DogInfo::StartRealMoneyAdoption(const Offer& item) {
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("HUD_DogShelter_DogInfo: no backend client to buy with");
    return;
  }
  if (item.itemID.empty() || !item.appStoreID || item.appStoreID->empty()) {
    engine::Log::Warning("HUD_DogShelter_DogInfo: the real-money offer of dog " + std::to_string(item.dogID) +
                         " names no good or store product; nothing bought");
    return;
  }
  _currentInfo = {};
  _currentInfo.dogID = item.dogID;
  _currentInfo.itemID = item.itemID;
  _currentInfo.costType = item.costType;
  _realMoneyDog = item.dogID;
  online->BuyShopItemWithRealMoney(item.itemID, *item.appStoreID);
}

void HUD_DogShelter_DogInfo::RealMoneyDogUnlocked() {
  // DogUnlocked brings no dog id with it, so the record is asked whether this dog is adopted; if
  // not, the purchase stays pending for a later event.
  if (!_realMoneyDog || !Adopted(*_realMoneyDog)) return;
  // Set again because the pop-up may have been filled for another dog since the purchase began,
  // and DogAdopted selects _currentInfo.dogID.
  _currentInfo.dogID = *_realMoneyDog;
  _realMoneyDog.reset();
  DogAdopted(true);
}

void HUD_DogShelter_DogInfo::RealMoneyRefused() {
  if (!_realMoneyDog) return;
  _realMoneyDog.reset();
  Refuse(Text("SHELTER_REFUSED", "The adoption was refused: nothing was charged."));
}

// ---- the stats panel ----

void DogShelterInfoPanel::SetDogInfo(int dogID) {
  const DogInfo* dog = dogList ? dogList->GetDog(dogID) : nullptr;
  if (!dog) return;
  ShowStats({fillSpeed, fillCapacity, fillGlorp, speedValue, capacityValue, glorpValue}, DogStats::GetStatsValues(*dog));
  SetSprite(avatarIcon, PictureOf(dogIcons, dog->id));
}

// ---- the controller ----

void DogShelterController::Awake() {
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::DogUnlocked, Zelvo::Callback<>(this, [this] { DogAdopted(); })));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::BuyItemError, Zelvo::Callback<>(this, [this] { ErrorBuying(); })));
}

// Makes the cards invisible and unclickable but leaves their objects active, so they can be filled
// meanwhile; Reveal brings them back.
void DogShelterController::HideCards() {
  for (const auto& group : dogItemsCanvasGroup)
    if (engine::CanvasGroup* g = group.Get()) {
      g->SetAlpha(0);
      g->interactable = false;
    }
}

void DogShelterController::AwaitList() {
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("DogShelterController: no backend client to list the shelter's offers");
    return;
  }
  // A list is out until "GetDogShelterData" comes: the rotation check waits for it.
  _waitingOnRefresh = true;
  // One connection serves however many requests go out before an answer; a second one would run
  // RetrievedDataFromDogShelter twice for the same event.
  if (!_listening) {
    _listening = true;
    _listArrived = Zelvo::Notifications<>::Connect(UsedEvents::GetDogShelterData,
                                                   Zelvo::Callback<>(this, [this] { RetrievedDataFromDogShelter(); }));
  }
  online->ListVirtualGoodsDogs();
}

void DogShelterController::OnEnable() {
  HideCards();
  ScreenTexts::Set(refusalText, "");
  const Net::GameSparksManager* online = MatchOnline::Manager();
  const Data::GameData* record = Record();
  // The list already held is shown again only if refreshing is off and both the offers and the dog
  // sequence are there; otherwise a new one is requested.
  if (!refreshListOnEnable && online && online->virtualGoodsDogShelter() && record &&
      !record->DogShelterSequence.empty()) {
    PrintItems(std::min<int>(2, static_cast<int>(record->DogShelterSequence.size())));
    SetShown(shelterPanel, true);
  } else {
    AwaitList();
  }
  // A skill panel left open would make the next HidePopUp close just that panel and leave the
  // pop-up standing.
  if (PanelFade* skills = skillInfoPanel.Get(); skills && skills->gameObject()->activeSelf()) skills->gameObject()->SetActive(false);
  if (PanelFade* info = infoPanel.Get(); info && info->gameObject()->activeSelf()) info->gameObject()->SetActive(false);
  SetShown(dogShelterContent, true);
}

void DogShelterController::Update() {
  if (_waitingOnRefresh) return;
  const Net::GameSparksManager* online = MatchOnline::Manager();
  // A default DateTime means that no rotation time is known yet, so there is nothing to compare
  // the server's clock with.
  if (!online || !online->HasServerTime() || online->NextShopRefreshTime() == Zelvo::DateTime()) return;
  if ((online->NextShopRefreshTime() - online->ServerTimeNow()).TotalSeconds() > 0) return;
  // The client learns the next rotation time a little after the list comes:
  // one request per rotation time.
  if (_refreshedFor == online->NextShopRefreshTime()) return;
  // A rotation at 12:00 is noted here; if the list has arrived but the next time still reads
  // 12:00, the check above stops a second request.
  _refreshedFor = online->NextShopRefreshTime();
  HideCards();
  AwaitList();
}

void DogShelterController::RetrievedDataFromDogShelter() {
  if (Data::GameData* record = Record()) {
    auto& sequence = record->DogShelterSequence;
    // Adopted dogs leave the record's own sequence before the count, so the dogs behind them move
    // up: 4, 7, 9 with dog 4 adopted becomes 7, 9, and both cards can still show a dog.
    sequence.erase(std::remove_if(sequence.begin(), sequence.end(), [](int id) { return Adopted(id); }), sequence.end());
    PrintItems(std::min<int>(2, static_cast<int>(sequence.size())));
  } else {
    PrintItems(0);
  }
  SetShown(shelterPanel, true);
  // One answer ends the wait: clearing _listening lets AwaitList connect again, and clearing
  // _waitingOnRefresh lets Update watch the rotation time again.
  _listArrived.Disconnect();
  _listening = false;
  _waitingOnRefresh = false;
}

std::optional<Offer> DogShelterController::GetItemData(int id) const {
  const Net::GameSparksManager* online = MatchOnline::Manager();
  if (online && online->virtualGoodsDogShelter())
    for (const Offer& offer : *online->virtualGoodsDogShelter())
      if (offer.dogID == id) return offer;
  return std::nullopt;
}

void DogShelterController::PrintItems(int availableDogs) {
  const Data::GameData* record = Record();
  const std::vector<int> sequence = record ? record->DogShelterSequence : std::vector<int>{};
  int comingSoon = 0;
  _missingOffers = 0;
  for (std::size_t i = 0; i < shopItems.size(); ++i) {
    DogShelterItemCard* card = shopItems[i].Get();
    if (!card) continue;
    std::optional<Offer> offer;
    // Card i belongs to the dog at place i of the sequence. availableDogs limits how many cards
    // may show an offer, and the adopted check covers a sequence that was not cleaned first, as
    // when OnEnable prints the list already held.
    const bool listed = static_cast<int>(i) < availableDogs && i < sequence.size() && !Adopted(sequence[i]);
    if (listed) {
      offer = GetItemData(sequence[i]);
      if (!offer) {
        // The other cards still show and the cards still come in.
        engine::Log::Warning("DogShelterController: Dog shelter item not found by ID " + std::to_string(sequence[i]) +
                             "; card " + std::to_string(i) + " shows a coming-soon dog");
        ++_missingOffers;
      }
    }
    if (offer) {
      card->SetDogItem(*offer, true);
      continue;
    }
    // Coming-soon cards are numbered on their own: if only card 1 lacks an offer, it still gets
    // picture 0. Moving them to the end keeps them behind the real offers among the siblings.
    card->SetComingSoonDog(comingSoon++);
    card->transform()->SetAsLastSibling();
  }
  Reveal();
}

void DogShelterController::Reveal() {
  if (EventScheduler* schedule = bounceScheduler.Get(); schedule && !schedule->actions.empty()) {
    schedule->StartSchedule();
    return;
  }
  for (const auto& group : dogItemsCanvasGroup)
    if (engine::CanvasGroup* g = group.Get()) {
      g->SetAlpha(1);
      g->interactable = true;
    }
}

// The selection is what DogAdopted books and ShowInfo displays. The shelter's content is hidden
// here and has to be shown again when the pop-up closes, as HidePopUp does.
void DogShelterController::SetItemSelected(const Offer& item) {
  _selectedItem = item;
  ScreenTexts::Set(refusalText, "");
  SetShown(dogShelterContent, false);
}

// Leaves price, item id and cost type for the caller: ShowConfirmationPopUp fills them in, while a
// preview's empty item id makes the pop-up offer no adoption. An id not in the catalogue returns
// early with the number as its name.
HUD_DogShelter_DogInfo::DogShelter_DogInfo DogShelterController::DetailsOf(int dogID) const {
  HUD_DogShelter_DogInfo::DogShelter_DogInfo info;
  info.dogID = dogID;
  const DogInfo* dog = dogList ? dogList->GetDog(dogID) : nullptr;
  if (!dog) {
    info.dogName = std::to_string(dogID);
    info.dogRace = "Error retrieving race name";
    return info;
  }
  info.dogName = Text(dog->defaultName, std::to_string(dogID));
  info.dogRace = Text(dog->raceName, "Error retrieving race name");
  info.dogSprite = dog->dogButton;
  // The breed's own skill: the catalogue's, else the first of its set, as the home screen finds it.
  info.dogSkill = dog->dogSkill;
  // Tried only when the dog names a skill asset but holds no skill object, and the home screen has
  // skill sets to look in.
  if (const HUD_MainMenu* menu = mainMenu.Get(); !info.dogSkill && !dog->dogSkillAsset.empty() && menu && menu->skillSet)
    if (const SkillSetScriptable::SkillSet* set = menu->skillSet->GetSkillSet(dogID)) info.dogSkill = set->skill1;
  std::string description = Text(dog->description, dog->description);
  if (info.dogSkill)
    description = ScreenTexts::ReplaceAll(std::move(description), "<trickname>",
                                          Text(info.dogSkill->skillName, info.dogSkill->skillName));
  info.dogDescription = std::move(description);
  const engine::Vector3 stats = DogStats::GetStatsValues(*dog);
  info.dogSpeed = stats.x;
  info.dogTank = stats.y;
  info.dogGlorp = stats.z;
  info.dogInfo = dog;
  return info;
}

void DogShelterController::ShowConfirmationPopUp(const Offer& item) {
  SetItemSelected(item);
  if (DogShelterItemCard* copy = itemPopUp.Get()) copy->SetDogItem(item, true);
  ScreenTexts::Show(popUpPanel);
  HUD_DogShelter_DogInfo::DogShelter_DogInfo info = DetailsOf(item.dogID);
  // Truncated towards zero, so 249.9 becomes 249. The clamp keeps the value inside int's range,
  // since casting a float beyond it would be undefined.
  info.dogPrice = static_cast<int>(std::trunc(std::clamp(item.costQuantity, -2e9f, 2e9f)));
  info.itemID = item.itemID;
  info.costType = item.costType;
  if (HUD_DogShelter_DogInfo* details = dogInfoPanel.Get()) {
    details->SetDogInfo(info);
    details->ShowDogInfoPanel(true);
  }
}

void DogShelterController::ShowComingSoonPreview(int id) {
  if (DogShelterItemCard* copy = itemPopUp.Get()) copy->SetComingSoonDog(id);
  ScreenTexts::Show(popUpPanel);
  HUD_DogShelter_DogInfo::DogShelter_DogInfo info = DetailsOf(id);
  if (HUD_DogShelter_DogInfo* details = dogInfoPanel.Get()) {
    details->SetDogInfo(info);
    details->ShowDogInfoPanel(true);
  }
}

void DogShelterController::HidePopUp() {
  SetShown(dogShelterContent, true);
  ScreenTexts::FadeOut(infoPanel);
  // An open skill panel takes the press for itself: it closes, and the pop-up stays until the next
  // press.
  if (ScreenTexts::Shown(skillInfoPanel)) {
    ScreenTexts::FadeOut(skillInfoPanel);
    return;
  }
  // A negative autoSelectDog means that the shelter was opened without a chosen dog, so closing
  // returns to the cards; otherwise it leads back to the home screen.
  if (autoSelectDog < 0) {
    ScreenTexts::FadeOut(popUpPanel);
  } else if (HUD_MainMenu* menu = mainMenu.Get()) {
    menu->NavigationOnClickHome();
  }
}

void DogShelterController::ShowInfo() {
  if (!_selectedItem) return;
  PanelFade* info = infoPanel.Get();
  if (!info) return;
  if (auto* stats = info->gameObject()->GetComponent<DogShelterInfoPanel>()) stats->SetDogInfo(_selectedItem->dogID);
  info->gameObject()->SetActive(true);
}

void DogShelterController::DogAdopted() {
  // Comes before the selection check, since a pending real-money dog is tracked apart from
  // _selectedItem.
  if (HUD_DogShelter_DogInfo* details = dogInfoPanel.Get()) details->RealMoneyDogUnlocked();
  if (!_selectedItem) return;
  engine::Log::Info("DogShelterController: Success");
  const Offer item = *_selectedItem;
  // Copied and cleared before anything is raised, so a second DogUnlocked, even one raised by a
  // listener below, books nothing more.
  _selectedItem.reset();
  // Raises a balance change in whole units. An amount that truncates to 0 raises nothing, nor does
  // a type other than bones and coins, so a real-money cost leaves the balances alone.
  auto book = [](int type, float quantity) {
    const int amount = static_cast<int>(std::trunc(std::clamp(quantity, -2e9f, 2e9f)));
    if (amount == 0) return;
    if (type == kCoins) Zelvo::Raise(UsedEvents::AddHardCoins, amount);
    if (type == kBones) Zelvo::Raise(UsedEvents::AddSoftCoins, amount);
  };
  book(item.gainType, item.gainQuantity);
  // The cost goes in negated: a dog for 300 bones raises AddSoftCoins with -300.
  book(item.costType, -item.costQuantity);
  if (HUD_MainMenu* menu = mainMenu.Get()) menu->RefreshDogInfo();
}

void DogShelterController::ErrorBuying() {
  engine::Log::Info("DogShelterController: Error");
  // Dropped so that a later DogUnlocked does not book an offer that was refused.
  _selectedItem.reset();
  // The refusal stays on the screen (and on the pop-up, when it is open)
  // until the person closes it.
  ScreenTexts::Set(refusalText, Text("SHELTER_REFUSED", "The adoption was refused: nothing was charged."));
  SetShown(dogShelterContent, true);
  if (HUD_DogShelter_DogInfo* details = dogInfoPanel.Get()) details->RealMoneyRefused();
}

// ---- the look and the builder ----

std::shared_ptr<const ShelterCardLook> ShippedShelterLook(const DogList* dogs) {
  auto look = std::make_shared<ShelterCardLook>();
  // dogIcons is filled in list order but read by dog id, so the catalogue must hold dog n at
  // position n.
  if (dogs)
    for (const DogInfo& dog : dogs->list) look->dogIcons.push_back(dog.dogButton);
  const std::optional<std::string> text = engine::Assets::LoadText("Screens/Shelter.json");
  // With exceptions off, broken JSON gives a discarded value that is not an object, and a missing
  // file gives null. Both end in the warning below, with the dog icons still returned.
  const nlohmann::json json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  const nlohmann::json* pictures = json.is_object() && json.contains("comingSoonDogIcons") ? &json["comingSoonDogIcons"] : nullptr;
  if (!pictures || !pictures->is_array()) {
    engine::Log::Warning("DogShelter: Screens/Shelter.json has no list of coming-soon pictures; the cards show none");
    return look;
  }
  for (const auto& picture : *pictures)
    if (picture.is_string()) look->comingSoonDogIcons.push_back(picture.get<std::string>());
  return look;
}

namespace {

DogShelterItemCard* Card(engine::GameObject* parent, std::string_view name, DogShelterController* controller,
                         const std::shared_ptr<const DogList>& dogs, const std::shared_ptr<const ShelterCardLook>& look) {
  engine::GameObject* go = tree::Child(parent, name);
  auto* card = go->AddComponent<DogShelterItemCard>();
  card->dogShelterController = controller;
  card->dogList = dogs;
  card->look = look;
  card->background = tree::Node<engine::Image>(go, "Background");
  card->reward = tree::Label(go, "Title", "");
  card->icon = tree::Node<engine::Image>(go, "Dog");
  card->costText = tree::Label(go, "Cost", "");
  card->costIcon = tree::Node<engine::Image>(go, "CostIcon");
  engine::Button* buy = tree::ButtonOn(go, "Buy", Text("SHELTER_SEE", "See"));
  buy->onClick.AddListener(card, "OnClickButton", [card] { card->OnClickButton(); });
  card->buyButton = buy;
  card->buyButtonGO = buy->gameObject();
  engine::GameObject* soon = tree::Child(go, "ComingSoon");
  soon->SetActive(false);
  card->comingSoon = soon;
  return card;
}

}  // namespace

// Builds the shelter under shelterPanel and wires it to the home screen. shelterPanel and mainMenu
// must not be null; notEnoughBones and look may be, and a card without a look falls back to the
// defaults.
ShelterScreens BuildDogShelter(PanelFade* shelterPanel, HUD_MainMenu* mainMenu, HUD_NotEnoughBones* notEnoughBones,
                               const PanelMaker& panels, std::shared_ptr<const DogList> dogs,
                               std::shared_ptr<const ShelterCardLook> look) {
  ShelterScreens made;
  engine::GameObject* shelter = shelterPanel->gameObject();
  auto* c = made.controller = shelter->AddComponent<DogShelterController>();
  c->mainMenu = mainMenu;
  c->dogList = dogs;
  // A fresh list at each opening: dogs adopted since drop out of the offers.
  c->refreshListOnEnable = true;
  engine::GameObject* content = tree::Find(shelter, "Content");
  if (!content) content = tree::Child(shelter, "Content");
  c->dogShelterContent = content;
  engine::GameObject* offers = tree::Child(content, "Offers");
  // Hidden until a list has been printed; OnEnable or RetrievedDataFromDogShelter shows it.
  offers->SetActive(false);
  c->shelterPanel = offers;
  c->refusalText = tree::Label(content, "Refusal", "");
  // Two cards, matching the limit of 2 put on the count given to PrintItems; a third card would
  // show nothing but coming-soon dogs.
  for (int i = 0; i < 2; ++i) {
    DogShelterItemCard* card = Card(offers, "Card" + std::to_string(i), c, dogs, look);
    c->shopItems.push_back(card);
    c->dogItemsCanvasGroup.push_back(card->gameObject()->AddComponent<engine::CanvasGroup>());
  }

  // The details pop-up: the card's copy, the dog's details with the adopt
  // button, and the stats panel behind the info button.
  engine::GameObject* popUp = tree::Panel(shelter, "PopUp");
  c->popUpPanel = panels(popUp);
  c->itemPopUp = Card(popUp, "Card", c, dogs, look);
  if (engine::GameObject* copyButton = c->itemPopUp.Get()->buyButtonGO.Get()) copyButton->SetActive(false);
  engine::GameObject* detailsGo = tree::Panel(popUp, "Details");
  PanelFade* detailsPanel = panels(detailsGo);
  auto* d = made.details = detailsGo->AddComponent<HUD_DogShelter_DogInfo>();
  c->dogInfoPanel = d;
  d->_panel = detailsPanel;
  d->mainMenu = mainMenu;
  d->dogShelterPanel = shelterPanel;
  d->dogShelterContent = content;
  d->notEnoughBones = notEnoughBones;
  if (notEnoughBones) d->notEnoughBonesPanel = notEnoughBones->_panel;
  d->dogNameText = tree::Label(detailsGo, "Name", "");
  d->dogRaceText = tree::Label(detailsGo, "Race", "");
  d->dogDescriptionText = tree::Label(detailsGo, "Description", "");
  d->dogIcon = tree::Node<engine::Image>(detailsGo, "Dog");
  engine::GameObject* stats = tree::Child(detailsGo, "Stats");
  d->dogSpeedFillbar = tree::Node<engine::Image>(stats, "SpeedBar");
  d->dogSpeedText = tree::Label(stats, "Speed", "");
  d->dogTankFillbar = tree::Node<engine::Image>(stats, "TankBar");
  d->dogTankText = tree::Label(stats, "Tank", "");
  d->dogGlorpFillbar = tree::Node<engine::Image>(stats, "GlorpBar");
  d->dogGlorpText = tree::Label(stats, "Glorp", "");
  engine::GameObject* skill = tree::Child(detailsGo, "Skill");
  d->skillIcon = tree::Node<engine::Image>(skill, "Icon");
  d->skillParameter1Name = tree::Label(skill, "Param1Name", "");
  d->skillParameter1Value = tree::Label(skill, "Param1Value", "");
  engine::GameObject* second = tree::Child(skill, "Param2");
  d->skillParameter2 = second;
  d->skillParameter2Name = tree::Label(second, "Name", "");
  d->skillParameter2Value = tree::Label(second, "Value", "");
  engine::Button* adopt = tree::ButtonOn(detailsGo, "Adopt", Text("SHELTER_ADOPT", "Adopt"));
  adopt->onClick.AddListener(d, "AdoptDog", [d] { d->AdoptDog(); });
  d->adoptButton = adopt;
  d->buttonPrice = tree::Label(adopt->gameObject(), "Price", "");
  d->refusalText = tree::Label(detailsGo, "Refusal", "");
  tree::ButtonOn(popUp, "Close", Text("SHELTER_CLOSE", "Close"))
      ->onClick.AddListener(c, "HidePopUp", [c] { c->HidePopUp(); });
  tree::ButtonOn(popUp, "Info", "i")->onClick.AddListener(c, "ShowInfo", [c] { c->ShowInfo(); });

  engine::GameObject* infoGo = tree::Panel(popUp, "Info Panel");
  c->infoPanel = panels(infoGo);
  // ShowInfo looks for this component on the panel's own object, so it must sit on infoGo and not
  // on a child.
  auto* info = infoGo->AddComponent<DogShelterInfoPanel>();
  info->dogList = dogs;
  if (look) info->dogIcons = look->dogIcons;
  info->fillSpeed = tree::Node<engine::Image>(infoGo, "SpeedBar");
  info->speedValue = tree::Label(infoGo, "Speed", "");
  info->fillCapacity = tree::Node<engine::Image>(infoGo, "CapacityBar");
  info->capacityValue = tree::Label(infoGo, "Capacity", "");
  info->fillGlorp = tree::Node<engine::Image>(infoGo, "GlorpBar");
  info->glorpValue = tree::Label(infoGo, "Glorp", "");
  info->avatarIcon = tree::Node<engine::Image>(infoGo, "Avatar");
  // Each panel is switched off itself, so activating the pop-up later does not bring the details
  // or the stats up with it.
  infoGo->SetActive(false);
  detailsGo->SetActive(false);
  popUp->SetActive(false);

  // The home screen opens the shelter with no dog chosen.
  engine::Ref<DogShelterController> controller(c);
  mainMenu->hooks.shelterAutoSelectDog = [controller](int dog) {
    if (DogShelterController* shelter = controller.Get()) shelter->autoSelectDog = dog;
  };
  return made;
}
