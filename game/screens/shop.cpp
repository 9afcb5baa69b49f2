/*
 * Runs the shop screen: packs paid for with bones, coins or store money, plus tiles that sell
 * upgrade cards. BuildShop creates and wires the widgets; ShopController then asks the backend for
 * its goods, fills the pack cards when they arrive and starts the scheduled reveal. A pack click
 * goes to the controller, while a card tile opens HUD_Shop_CardConfirmationPanel, which buys
 * through the backend client and reports back to the tile by callback. Pack purchases are answered
 * by notifications, so the controller's pending flags and selected item decide which answers
 * belong to it. Balances and offers are read from the shared player record at the moment of use.
 */
#include "game/screens/shop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/core/number_format.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/sound_asset.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/event_scheduler.h"
#include "game/screens/hud_sound_manager.h"
#include "game/screens/screen_texts.h"
#include "game/screens/shortage_popups.h"

namespace {

namespace tree = engine::tree;
using Offer = ShopItem::ShopItemData;
using ScreenTexts::Text;
using CardType = HUD_ShopItem_Card::ShopItem_Card_Type;

// The codes compared with an offer's costType and gainType. The same number serves on both sides:
// 3 as a cost takes bones, 3 as a gain gives them.
constexpr int kBones = 3, kCoins = 4, kRealMoney = 5;
constexpr const char* kLookAsset = "Screens/Shop.json";
constexpr const char* kSoundAsset = "Sounds/Screens/Shop";

// Gives null when there is no data manager. Callers then go on with a zero balance, nothing bought
// and level 1, so the screen still draws.
Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

// These small setters skip a reference whose widget is gone or was never set, so the callers can
// update a partly wired screen without testing each widget.
void SetSprite(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  if (engine::Image* i = image.Get()) i->sprite = sprite;
}
void SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
  if (engine::GameObject* g = go.Get()) g->SetActive(shown);
}
void SetFill(const engine::Ref<engine::Image>& image, float fill) {
  if (engine::Image* i = image.Get()) i->SetFillAmount(fill);
}
// A missing bar reads as 0, the same as an empty one, so a loop that waits for the fill to rise
// has to test the reference as well.
float FillOf(const engine::Ref<engine::Image>& image) {
  const engine::Image* i = image.Get();
  return i ? i->fillAmount() : 0;
}
// A price in red while the bones do not cover it.
void SetPrice(const engine::Ref<engine::Text>& label, int price) {
  engine::Text* t = label.Get();
  if (!t) return;
  const Data::GameData* record = Record();
  t->text = Zelvo::NumberFormat::ToString(price);
  // Without a record the balance counts as 0, so a positive price turns red, while a price of 0
  // stays white.
  t->color = (record ? record->SoftCurrency : 0) < price ? ScreenTexts::kRed : ScreenTexts::kWhite;
}
// Clamps before the cast because converting a float outside the range of int is undefined. The
// fraction is dropped towards zero: 9.9 gives 9 and -9.9 gives -9.
int Whole(float quantity) { return static_cast<int>(std::trunc(std::clamp(quantity, -2e9f, 2e9f))); }

// The cards owned of that backend name: the backend's currency, 0 when absent.
int CardsOwned(const std::string& cardName) {
  const Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online || cardName.empty()) return 0;
  const platform::BackendData& currencies = online->Currencies();
  // The container, the key and the value's kind are checked before the read, so an account that
  // has never held this card counts as 0 instead of failing.
  if (!currencies.is_object() || !currencies.contains(cardName) || !currencies[cardName].is_number()) return 0;
  const double owned = currencies[cardName].get<double>();
  // Negative counts become 0 and huge ones stop at 2,000,000,000, which still fits an int.
  return owned <= 0 ? 0 : owned >= 2e9 ? 2'000'000'000 : static_cast<int>(owned);
}

// An unknown id gives an empty name, which CardsOwned in turn counts as 0 cards.
std::string TableName(const std::map<int, std::string>& table, int id) {
  const auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}

// What a tile or the panel shows of a card: its name, picture, level and offer.
struct CardFacts {
  std::string cardName, title, picture;
  int level = 1;
  // How often the current offer was bought, compared with Remote::shopMaxPerItem to tell whether
  // it is sold out.
  int bought = 0;
  ShopCardOffer offer;
};

// Both the tile and the panel take their facts from here, so the two agree on title, level and
// pack for the same card and record.
CardFacts FactsOf(CardType type, int id, const ShopLook& look, const DogList* dogs) {
  CardFacts facts;
  const Data::GameData* record = Record();
  if (type == CardType::DOG) {
    facts.cardName = TableName(GlobalVariables::DogCards, id);
    // The dog's id is also its index in DogsData. An id outside that list leaves dog null, and the
    // level then falls back to 1.
    const Data::PlayerDogData* dog = record && id >= 0 && static_cast<std::size_t>(id) < record->DogsData.size()
                                         ? &record->DogsData[static_cast<std::size_t>(id)]
                                         : nullptr;
    facts.level = dog ? dog->level : 1;
    const DogInfo* breed = dogs ? dogs->GetDog(id) : nullptr;
    // The title is the first one available: the name the player gave the dog, then the breed's
    // default name, then the bare id as digits.
    facts.title = dog && !dog->name.empty() ? dog->name
                  : breed                   ? Text(breed->defaultName, breed->defaultName)
                                            : std::to_string(id);
    facts.picture = ShopItemIcons::At(look.icons.dogCards, id).itemIcon;
    facts.bought = record ? record->ShopCurrentDogCardBought : 0;
  } else {
    facts.cardName = TableName(GlobalVariables::Cards, id);
    const Data::PlayerCardData* card = record ? record->GetCard(id) : nullptr;
    facts.level = card ? card->level : 1;
    const ShopItemIcons::ItemData entry = ShopItemIcons::At(look.icons.skillCards, id);
    // A card with no name in the look shows its backend name instead, so the title is blank only
    // when both are.
    facts.title = entry.itemName.empty() ? facts.cardName : Text(entry.itemName, entry.itemName);
    facts.picture = entry.itemIcon;
    facts.bought = record ? record->ShopCurrentSkillCardBought : 0;
  }
  // Has to come after the level is known, because the level selects both the requirement and the
  // pack.
  facts.offer = ShopCardOffer::For(type == CardType::DOG, facts.level);
  return facts;
}

// The bar, paw and arrow: the filled pictures from a full bar on.
void ShowBarState(const ShopLook& look, bool filled, const engine::Ref<engine::Image>& bar,
                  const engine::Ref<engine::Image>& paw, const engine::Ref<engine::Image>& arrow) {
  SetSprite(bar, filled ? look.fillbarFilled : look.fillbarNotFilled);
  SetSprite(paw, filled ? look.pawFilled : look.pawNotFilled);
  SetSprite(arrow, filled ? look.arrowFilled : look.arrowNotFilled);
}

// A missing requirement means there is no next level to collect for, and it shows as a dash.
std::string RequirementText(const std::optional<int>& requirement) {
  return requirement ? Zelvo::NumberFormat::ToString(*requirement) : std::string("-");
}

// The returned reference lives as long as the look it came from. With no look it points to one
// static empty ShopLook, so callers can read pictures and colours without a null test.
const ShopLook& LookOr(const std::shared_ptr<const ShopLook>& look) {
  static const ShopLook fallback;
  return look ? *look : fallback;
}

// An image without an animator is left alone, so the purchase still completes on a screen that has
// no animations.
void Trigger(const engine::Ref<engine::Image>& image, std::string_view trigger) {
  if (engine::Image* i = image.Get())
    if (auto* animator = i->gameObject()->GetComponent<engine::Animator>()) animator->SetTrigger(trigger);
}

}  // namespace

// ---- tables ----

ShopItemIcons::ItemData ShopItemIcons::At(const std::vector<ItemData>& list, int index) {
  // An index outside the list gives an empty entry rather than an error; the name and picture are
  // then blank.
  return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : ItemData{};
}

float ShopCardOffer::Fill(int owned, const std::optional<int>& requirement) {
  // No requirement counts as a full bar, and the test for zero or less also keeps the division
  // below from dividing by zero.
  if (!requirement || *requirement <= 0) return 1;
  // With 5 owned of 20 needed the bar is at 0.25; with 30 of 20 it stops at 1, so surplus cards do
  // not overfill it.
  return std::clamp(static_cast<float>(owned) / static_cast<float>(*requirement), 0.0f, 1.0f);
}

ShopCardOffer ShopCardOffer::For(bool dog, int level) {
  ShopCardOffer offer;
  const auto& table = dog ? GlobalVariables::DogNextLevelCardRequeriments : GlobalVariables::SkillNextLevelCardRequeriments;
  // A level missing from the table and a level stored with an empty requirement come out the same:
  // no requirement, and so no pack.
  offer.requirement = GlobalVariables::TryGetValue(table, level).value_or(std::nullopt);
  if (!offer.requirement) return offer;
  for (const auto& [cards, bones] : dog ? GlobalVariables::PackDogCards : GlobalVariables::PackSkillCards)
    if (cards < *offer.requirement) {
      // Each match overwrites the one before, so the last pack in table order that is smaller than
      // the requirement wins. For example, with packs of 10, 50 and 100 and a requirement of 60,
      // 10 is taken, 50 replaces it and 100 is passed over. A pack equal to the requirement does
      // not qualify. If none qualifies both fields stay empty, and the tile and panel offer
      // nothing to buy.
      offer.packCards = cards;
      offer.packPrice = bones;
    }
  return offer;
}

// ---- a pack card ----

void ShopItemCard::SetShopItem(const Offer& item) {
  // The card keeps its own copy of the offer, because a click comes later and hands that copy to
  // the controller.
  _item = item;
  itemID = item.itemID;
  _filled = true;
  // The pack's name comes from the label already on the card, not from the backend's offer. The
  // copy kept here carries it to the pop-up's question.
  if (const engine::Text* name = packName.Get()) _item.packName = name->text;
  ScreenTexts::Set(reward, "x" + Zelvo::NumberFormat::ToString(item.gainQuantity));
  // Shows at most two decimals and no trailing zeros: 4.5 stays 4.5 and 100 shows as 100. For real
  // money this text is replaced below by the store's price.
  ScreenTexts::Set(costText, Zelvo::NumberFormat::Format("{0:0.##}", {item.costQuantity}));
  const ShopLook& l = LookOr(look);
  if (engine::Image* cost = costIcon.Get()) {
    if (item.costType == kRealMoney) {
      cost->gameObject()->SetActive(false);
      Zelvo::Purchase::PurchaseManager2* purchases = Comp::MainGame::purchaseManager;
      // "Error" stays while the store has no product list; the lower-case "error" means the list
      // is there but this offer's product is not in it, or the offer names no product.
      std::string price = "Error";
      if (purchases && purchases->ProductsCollection()) {
        const platform::ProductMetadata* product = item.appStoreID ? purchases->RetrieveProductData(*item.appStoreID) : nullptr;
        // The store's own localized text is shown as it is, so currency and format follow the
        // player's store account and not the offer's costQuantity.
        price = product ? product->localizedPriceString : "error";
      }
      ScreenTexts::Set(costText, price);
    } else if (item.costType == kCoins || item.costType == kBones) {
      cost->gameObject()->SetActive(true);
      cost->sprite = item.costType == kCoins ? l.hardcoin : l.softcoin;
    }
  }
  // The picture list follows what the pack gives, not what it costs. A gain that is neither coins
  // nor bones leaves the icon as it was.
  const std::vector<std::string>* pictures =
      item.gainType == kCoins ? &l.hardcoinIcons : item.gainType == kBones ? &l.softcoinIcons : nullptr;
  if (pictures && !pictures->empty()) {
    // A size beyond the pictures shows the largest.
    const int last = static_cast<int>(pictures->size()) - 1;
    SetSprite(icon, (*pictures)[static_cast<std::size_t>(std::clamp(item.iconSize, 0, last))]);
  }
  if (engine::Image* b = background.Get()) b->sprite = item.isFancy ? l.backgroundFancy : l.backgroundNormal;
  if (engine::Text* r = reward.Get()) r->color = item.isFancy ? l.colorFancy : l.colorNormal;
}

// Real money skips the shop's own pop-up and goes straight to the store purchase; bones and coins
// are confirmed first. A card that has not yet received an offer ignores the click.
void ShopItemCard::OnClickButton() {
  ShopController* controller = shopController.Get();
  if (!controller || !_filled) return;
  if (_item.costType == kRealMoney) return controller->BuyWithRealMoney(_item);
  controller->ShowConfirmationPopUp(_item);
}

// ---- a card offer's tile ----

void HUD_ShopItem_Card::OnEnable() { RefreshData(true); }

// Redraws the whole tile from the current record. The flag is ignored: it is there so the method
// fits the purchase callback, and a refusal needs a redraw as much as a success does.
void HUD_ShopItem_Card::RefreshData(bool) {
  const ShopLook& l = LookOr(look);
  SetShown(advertising, false);
  // The cosmetic spot is only an advertisement: it takes the look's first cosmetic item, hides the
  // button and returns before any player data is read.
  if (spotType == CardType::COSMETIC) {
    SetShown(advertising, true);
    const ShopItemIcons::ItemData item = ShopItemIcons::At(l.icons.cosmeticItems, 0);
    ScreenTexts::Set(panelText, item.itemName);
    SetSprite(panelImage, item.itemIcon);
    _price = 0;
    SetPrice(buttonText, 0);
    ScreenTexts::Set(cardsToBuyText, "x0");
    SetShown(button, false);
    SetShown(alreadyBoughtFeedback, false);
    return;
  }
  const Data::GameData* record = Record();
  // With no record the id is 0, so the tile shows the card with that id at level 1 rather than
  // nothing.
  _cardID = record ? (spotType == CardType::DOG ? record->ShopCurrentDogCardID : record->ShopCurrentSkillCardID) : 0;
  const CardFacts facts = FactsOf(spotType, _cardID, l, dogList.get());
  ScreenTexts::Set(panelText, facts.title);
  SetSprite(panelImage, facts.picture);
  // The limit is counted per offer, not per card owned. With a limit of 3, the offer is sold out
  // from the third purchase on.
  const bool soldOut = facts.bought >= Remote::shopMaxPerItem;
  // The top level has no pack: "MAX", and nothing to buy.
  const bool onSale = !soldOut && facts.offer.packCards.has_value();
  if (engine::Button* b = tileButton.Get()) b->interactable = onSale;
  SetShown(button, onSale);
  // "Bought" appears only when there was a pack to sell. A card without a pack shows "MAX" below,
  // even if its purchase count has reached the limit.
  SetShown(alreadyBoughtFeedback, soldOut && facts.offer.packCards.has_value());
  _price = facts.offer.packPrice.value_or(0);
  if (facts.offer.packCards) {
    SetPrice(buttonText, _price);
    ScreenTexts::Set(cardsToBuyText, "x" + Zelvo::NumberFormat::ToString(*facts.offer.packCards));
  } else {
    ScreenTexts::Set(buttonText, "");
    ScreenTexts::Set(cardsToBuyText, "MAX");
  }
  const int owned = CardsOwned(facts.cardName);
  ScreenTexts::Set(levelText, Zelvo::NumberFormat::ToString(facts.level));
  ScreenTexts::Set(cardsAvailablesText, Zelvo::NumberFormat::ToString(owned));
  ScreenTexts::Set(cardsRequirementText, RequirementText(facts.offer.requirement));
  // The bar is measured against the requirement and not the pack size, and the filled pictures
  // appear from exactly 1 on.
  const float fill = ShopCardOffer::Fill(owned, facts.offer.requirement);
  SetFill(cardsFillbar, fill);
  ShowBarState(l, fill >= 1, cardsFillbar, cardsFillbarPaw, cardsFillbarArrow);
}

void HUD_ShopItem_Card::SelectItem() {
  HUD_Shop_CardConfirmationPanel* panel = confirmationPanel.Get();
  if (!panel || spotType == CardType::COSMETIC) return;
  const Data::GameData* record = Record();
  // The id is read from the record again instead of reusing _cardID, so the panel opens on the
  // offer that holds now, even if the tile was drawn before it changed.
  const int id = record ? (spotType == CardType::DOG ? record->ShopCurrentDogCardID : record->ShopCurrentSkillCardID) : 0;
  // The panel calls this back after a refusal as well as after a success, and the tile then
  // redraws its count, price and sold-out state.
  panel->SetCardData(id, spotType, Zelvo::Callback<bool>(this, [this](bool result) { RefreshData(result); }));
}

// ---- the card offer's panel ----

int HUD_Shop_CardConfirmationPanel::Bought() const {
  // Read from the record at each call instead of being kept from the panel's opening, so BuyItem
  // tests the limit against the present count.
  const Data::GameData* record = Record();
  if (!record) return 0;
  return _currentCardType == Type::DOG ? record->ShopCurrentDogCardBought : record->ShopCurrentSkillCardBought;
}

void HUD_Shop_CardConfirmationPanel::SetCardData(int cardID, Type type, Zelvo::Callback<bool> callback) {
  // Opens the panel for one card. The fields are filled first, then RefreshData draws from them,
  // and the panel object is switched on last, so it does not appear with the previous card's
  // values.
  _currentCardID = cardID;
  _currentCardType = type;
  _callback = std::move(callback);
  _animating = false;
  // A fill still running from an earlier purchase would go on moving the bar of the card shown
  // now.
  if (_fill) StopRoutine(_fill);
  const ShopLook& l = LookOr(look);
  ScreenTexts::Set(refusalText, "");
  if (type == Type::COSMETIC) {
    SetShown(buyButton, false);
    // Without a pack BuyItem refuses, so a cosmetic cannot be bought even if the hidden button
    // were triggered.
    _pack.reset();
  } else {
    const CardFacts facts = FactsOf(type, cardID, l, dogList.get());
    cardName = facts.cardName;
    _level = facts.level;
    ScreenTexts::Set(title, facts.title);
    for (const auto& image : icons) SetSprite(image, facts.picture);
    SetSprite(iconIfOnlyOne, facts.picture);
    _nextLevelCardsRequirement = facts.offer.requirement;
    _pack = facts.offer.packCards;
    _cardsToBuy = facts.offer.packCards.value_or(0);
    _price = facts.offer.packPrice.value_or(0);
    // Buy is offered only when there is a pack and the limit is not reached. BuyItem checks both
    // again, because the record can change while the panel is open.
    SetShown(buyButton, _pack && facts.bought < Remote::shopMaxPerItem);
  }
  // A pack of one card uses only the single icon. For larger packs the group of icons is shown too
  // and animated one after another.
  for (const auto& image : icons)
    if (engine::Image* i = image.Get()) i->gameObject()->SetActive(_cardsToBuy != 1);
  if (engine::Image* single = iconIfOnlyOne.Get()) {
    single->gameObject()->SetActive(true);
    // The purchase animation leaves this icon dark after a larger pack, so its colour is reset at
    // each opening.
    single->color = engine::Color::White();
  }
  _currentCardsOwned = CardsOwned(cardName);
  ScreenTexts::Set(level, Zelvo::NumberFormat::ToString(_level));
  ScreenTexts::Set(nextLevelCardsRequirement, RequirementText(_nextLevelCardsRequirement));
  ShowBarState(l, ShopCardOffer::Fill(_currentCardsOwned, _nextLevelCardsRequirement) >= 1, currentFillbar, fillbarPaw,
               fillbarArrow);
  ScreenTexts::Set(amountCards, _pack ? "x" + Zelvo::NumberFormat::ToString(_cardsToBuy) : std::string("MAX"));
  // Both belong to a finished purchase and may still be on from the last one.
  SetShown(boughtGO, false);
  SetShown(closeButtonWhenBought, false);
  RefreshData();
  // The panel replaces the shop's content while it is open; HideConfirmationPanel brings the
  // content back.
  SetShown(shopContent, false);
  if (PanelFade* panel = _panel.Get()) panel->gameObject()->SetActive(true);
}

void HUD_Shop_CardConfirmationPanel::RefreshData() {
  if (_pack)
    SetPrice(buyText, _price);
  else
    ScreenTexts::Set(buyText, "");
  SetFill(currentFillbar, ShopCardOffer::Fill(_currentCardsOwned, _nextLevelCardsRequirement));
  // The second bar shows where the purchase would lead. With 10 owned, a pack of 20 and 40 needed,
  // the current bar is at 0.25 and this one at 0.75. Without a pack both stand at the same place.
  SetFill(speculativeFillbar, ShopCardOffer::Fill(_currentCardsOwned + (_pack ? _cardsToBuy : 0), _nextLevelCardsRequirement));
  ScreenTexts::Set(cards, Zelvo::NumberFormat::ToString(_currentCardsOwned));
}

void HUD_Shop_CardConfirmationPanel::Refuse(const std::string& why) { ScreenTexts::Set(refusalText, why); }

void HUD_Shop_CardConfirmationPanel::BuyItem() {
  // One purchase at a time: _buying covers the wait for the backend and _animating the fill after
  // it. A second click in either phase is dropped without a message.
  if (_buying || _animating) return;
  if (_currentCardType == Type::COSMETIC || !_pack) {
    engine::Log::Info("HUD_Shop_CardConfirmationPanel: " + cardName + " is at its last level; nothing to buy");
    return Refuse(Text("SHOP_CARD_MAX", "This card is at its top level."));
  }
  // Tested before the balance, so a player is not invited to get more bones for an offer that is
  // already sold out.
  if (Bought() >= Remote::shopMaxPerItem) {
    SetShown(buyButton, false);
    return Refuse(Text("SHOP_CARD_SOLD_OUT", "Sold out: come back at the next refresh."));
  }
  const Data::GameData* record = Record();
  const long long bones = record ? record->SoftCurrency : 0;
  if (bones < _price) {
    if (HUD_NotEnoughBones* shortage = notEnoughBones.Get()) {
      // Passes on only what is missing: at a price of 500 with 320 bones it is 180. With no
      // shortage panel wired, the refusal text says it instead.
      shortage->SetConversionInfo(static_cast<int>(_price - bones),
                                  Zelvo::Callback<bool>(this, [this](bool result) { CloseNotEnoughBonesPanel(result); }));
      ScreenTexts::Show(notEnoughBonesPanel);
    } else {
      Refuse(Text("SHOP_NOT_ENOUGH_BONES", "You do not have enough bones."));
    }
    return;
  }
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("HUD_Shop_CardConfirmationPanel: no backend client to buy with");
    return Refuse(Text("SHOP_CARD_REFUSED", "The purchase was refused: nothing was charged."));
  }
  // Set before the request goes out. If the answer came back during the call, setting it
  // afterwards would overwrite ItemBought's reset and block further purchases.
  _buying = true;
  ScreenTexts::Set(refusalText, "");
  SetShown(buyButton, false);
  // Card name, amount and price are the values fixed when the panel opened, so the request matches
  // what the player saw on the button.
  online->BuyCard(cardName, _cardsToBuy, _price, static_cast<int>(_currentCardType),
                  Zelvo::Callback<bool>(this, [this](bool result) { ItemBought(result); }));
}

void HUD_Shop_CardConfirmationPanel::CloseNotEnoughBonesPanel(bool result) {
  // Runs the whole purchase again instead of sending the request directly, so limit and balance
  // are tested anew. If the bones still fall short, the shortage panel comes back.
  if (result) BuyItem();
}

void HUD_Shop_CardConfirmationPanel::ItemBought(bool result) {
  // Cleared for both outcomes before anything else, since the panel can be reused for another card
  // after a refusal too.
  _buying = false;
  if (!result) {
    engine::Log::Info("Error buying card");
    // Buy stays hidden: the record is read again after a refusal, and the
    // panel opened afresh offers what it then says.
    Refuse(Text("SHOP_CARD_REFUSED", "The purchase was refused: nothing was charged."));
    if (_callback) _callback(false);
    return;
  }
  // The cards arrive as the backend counted them, read with the account.
  const int before = _currentCardsOwned;
  _currentCardsOwned = CardsOwned(cardName);
  // An unchanged count is only logged: the purchase did succeed, so the feedback and the tile's
  // refresh still follow.
  if (_currentCardsOwned == before)
    engine::Log::Warning("HUD_Shop_CardConfirmationPanel: the backend sold " + cardName + " but the count read " +
                         std::to_string(before) + " still");
  // The player can close the panel before the answer arrives. The animation is then skipped, and
  // _animating is not set with no routine running to clear it.
  if (gameObject()->activeInHierarchy()) {
    _animating = true;
    _fill = StartRoutine(SetCurrentFillBar());
  }
  if (_callback) _callback(true);
  Zelvo::Raise(UsedEvents::AddSoftCoins, 1);
  Zelvo::Raise(UsedEvents::AddHardCoins, -1);
}

// Plays the purchase in steps: the icons first, then the bar creeping up to the new count, and the
// "bought" mark and close button last. _currentCardsOwned already holds the new count when this
// starts, while the bar still shows the old one.
engine::Routine HUD_Shop_CardConfirmationPanel::SetCurrentFillBar() {
  HUD_SoundManager* sounds = soundManager.Get();
  if (_cardsToBuy == 1) {
    if (sounds) sounds->PlayBuyBones(true);
    Trigger(iconIfOnlyOne, "Start");
  } else {
    if (sounds) sounds->PlayBuyCards(true);
    for (const auto& image : icons) {
      Trigger(image, "Start");
      // The icons start 0.2 seconds apart, so the four that BuildShop makes take 0.8 seconds
      // before the bar begins to move.
      co_await engine::WaitForSeconds{0.2f};
    }
    if (engine::Image* single = iconIfOnlyOne.Get()) single->color = engine::Color{0.32f, 0.32f, 0.32f, 0.8f};
  }
  // A step of at least a hundredth, so the count always ends.
  const float step = std::max(_speedFillCurrentFillBar, 0.01f);
  const float target = ShopCardOffer::Fill(_currentCardsOwned, _nextLevelCardsRequirement);
  // The reference is tested as well because a bar that has gone reads as 0 and would keep the loop
  // running below any positive target.
  while (FillOf(currentFillbar) < target && currentFillbar.Get()) {
    SetFill(currentFillbar, FillOf(currentFillbar) + step);
    // The same step is both the rise and the wait in seconds, so a full bar takes about one second
    // whatever the step. From 0.25 to 0.75 takes about half a second; a smaller step only makes it
    // smoother.
    co_await engine::WaitForSeconds{step};
  }
  // The last step may overshoot, so the exact value is set at the end. At a step of 0.1, a bar at
  // 0.7 with a target of 0.75 first goes to 0.8.
  SetFill(currentFillbar, target);
  SetFill(speculativeFillbar, target);
  ScreenTexts::Set(cards, Zelvo::NumberFormat::ToString(_currentCardsOwned));
  if (target >= 1) ShowBarState(LookOr(look), true, currentFillbar, fillbarPaw, fillbarArrow);
  SetShown(boughtGO, true);
  SetShown(closeButtonWhenBought, true);
  _animating = false;
}

void HUD_Shop_CardConfirmationPanel::HideConfirmationPanel() {
  if (_fill) StopRoutine(_fill);
  // A stopped routine does not reach its own last line, so the flag has to be cleared here, or
  // BuyItem would ignore clicks at the next opening.
  _animating = false;
  ScreenTexts::FadeOut(_panel);
  SetShown(shopContent, true);
  SetSprite(currentFillbar, LookOr(look).fillbarNotFilled);
  SetShown(boughtGO, false);
  SetShown(closeButtonWhenBought, false);
  // Going back reopens the shop in full: the offers are hidden, listed again and revealed anew.
  // _buying is left alone, so a request still on its way keeps blocking a second one.
  if (ShopController* shop = shopController.Get()) shop->Open();
}

// ---- the controller ----

std::vector<Offer> ShopController::Sorted(const std::vector<Offer>& items) {
  std::vector<Offer> rest = items, sorted;
  sorted.reserve(items.size());
  while (!rest.empty()) {
    // The first of the smallest order: ties keep the list's order.
    auto first = std::min_element(rest.begin(), rest.end(), [](const Offer& a, const Offer& b) { return a.order < b.order; });
    // The element is erased right after being moved from, so no emptied offer takes part in the
    // next comparison. Orders 2, 1, 2 come out as 1, then the first 2, then the second.
    sorted.push_back(std::move(*first));
    rest.erase(first);
  }
  return sorted;
}

std::string ShopController::Countdown(Zelvo::TimeSpan remaining) {
  // Each part is padded to two digits: 3 hours, 5 minutes and 9 seconds give 03:05:09. The text
  // has no part for days.
  const auto part = [](int value) { return Zelvo::NumberFormat::Format("{0:00}", {value}); };
  return part(remaining.Hours()) + ":" + part(remaining.Minutes()) + ":" + part(remaining.Seconds());
}

void ShopController::Awake() {
  // Answers to listings and pack purchases come only through these notifications, not through the
  // calls that caused them. Other screens can raise the same events, so the purchase handlers
  // first check the controller's own flags.
  Keep(Zelvo::Notifications<std::vector<Offer>>::Connect(
      UsedEvents::GetShopData,
      Zelvo::Callback<std::vector<Offer>>(this, [this](const std::vector<Offer>& items) { ShopDataRetrieved(items); })));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::GetDogShelterData, Zelvo::Callback<>(this, [this] { RefreshCards(); })));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::BuyItemSuccess, Zelvo::Callback<>(this, [this] { ItemBought(); })));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::BuyItemError, Zelvo::Callback<>(this, [this] { ErrorBuying(); })));
  using Failed = Zelvo::Notifications<platform::Product*, platform::PurchaseFailureReason>;
  Keep(Failed::Connect(Zelvo::Purchase::PurchaseManager2::kPurchaseProductPurchaseFailedEvent,
                       Zelvo::Callback<platform::Product*, platform::PurchaseFailureReason>(
                           this, [this](platform::Product*, platform::PurchaseFailureReason reason) {
                             PurchaseFailed(static_cast<int>(reason));
                           })));
}

void ShopController::OnEnable() { Open(); }

void ShopController::Open() {
  // Hidden before the new listing is asked for, so the old offers can be neither seen nor clicked
  // until the reveal brings them in.
  HideOffers();
  if (_realMoneyPending) {
    // The store's purchase had no answer from the backend: a new one may start.
    engine::Log::Info("ShopController: the last store purchase was not credited; the shop opens without it");
    // Only a store purchase is given up here. One paid with bones or coins stays pending across a
    // reopening, until ItemBought or ErrorBuying answers it.
    _realMoneyPending = false;
    _waitingOnServerResponse = false;
    _selectedItem.reset();
  }
  if (CoinIndicator* coins = coinIndicator.Get()) coins->SetAutoTrigger(true);
  // The opening's own request is the one a past rotation time would make.
  _waitingOnRefresh = true;
  AskGoods();
  SetShown(shopContent, true);
  if (PanelFade* p = popUpPanel.Get()) p->gameObject()->SetActive(false);
  if (PanelFade* p = buyCardsPanel.Get()) p->gameObject()->SetActive(false);
  ScreenTexts::Set(refusalText, "");
}

void ShopController::HideOffers() {
  for (const auto& group : itemsCanvasGroup)
    if (engine::CanvasGroup* g = group.Get()) {
      // Transparency alone would leave the buttons working, so interaction is switched off as
      // well. The objects stay active and can still be filled while hidden.
      g->SetAlpha(0);
      g->interactable = false;
    }
}

// The index follows the order in which BuildShop adds the groups: 0 to 5 are the packs, 6 the dog
// card, 7 the skill card and 8 the cosmetic.
void ShopController::RevealOffer(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= itemsCanvasGroup.size()) {
    engine::Log::Warning("ShopController: the reveal names offer " + std::to_string(index) + ", which the shop has not");
    return;
  }
  if (engine::CanvasGroup* g = itemsCanvasGroup[static_cast<std::size_t>(index)].Get()) {
    g->SetAlpha(1);
    g->interactable = true;
  }
}

void ShopController::AskGoods() {
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("ShopController: no backend client to list the shop's goods");
    return;
  }
  ++_listings;
  // This request stands for the rotation time the client holds now; the
  // goods come before the client learns the next one.
  _refreshedFor = online->NextShopRefreshTime();
  // The goods do not come back from this call; they arrive later through the GetShopData
  // notification, in ShopDataRetrieved.
  online->ListVirtualGoods();
}

void ShopController::Update() {
  const double now = engine::Time::GameTime();
  // Lets the rest run about once a second, which is enough for a countdown in whole seconds and
  // avoids rebuilding the text each frame.
  if (now <= _nextTimeRefresh) return;
  _nextTimeRefresh = static_cast<float>(now) + 1;
  const Net::GameSparksManager* online = MatchOnline::Manager();
  // A default DateTime means the rotation time is not known yet. The description then keeps its
  // present text instead of counting down to a meaningless date.
  if (!online || !online->HasServerTime() || online->NextShopRefreshTime() == Zelvo::DateTime()) return;
  // Measured against the server's clock, so a wrong clock on the device does not shift the
  // countdown.
  const Zelvo::TimeSpan remaining = online->NextShopRefreshTime() - online->ServerTimeNow();
  ScreenTexts::Set(shopDescriptionRemainingTime, ScreenTexts::ReplaceAll(Text("SHOP_CARDS_DESC", "New cards in <remainingtime>"),
                                                                         "<remainingtime>", Countdown(remaining)));
  if (remaining.TotalSeconds() > 0 || _waitingOnRefresh) return;
  // One request per rotation time: the backend client moves the time on
  // once the new goods are in.
  if (_refreshedFor == online->NextShopRefreshTime()) return;
  _waitingOnRefresh = true;
  HideOffers();
  AskGoods();
}

void ShopController::ShopDataRetrieved(const std::vector<Offer>& items) {
  const std::vector<Offer> sorted = Sorted(items);
  // Stops at the shorter of the two lists: with eight offers and six cards the last two offers are
  // not shown, and with four offers the last two cards keep what they had.
  for (std::size_t i = 0; i < shopItems.size() && i < sorted.size(); ++i)
    if (ShopItemCard* card = shopItems[i].Get()) card->SetShopItem(sorted[i]);
  // Cleared even if the shop has been closed meanwhile, because the listing has been answered
  // either way.
  _waitingOnRefresh = false;
  EventScheduler* schedule = bounceScheduler.Get();
  if (!schedule) {
    engine::Log::Error("ShopController: no reveal schedule; the offers stay hidden");
    return;
  }
  // A closed shop reveals at its next opening; a running reveal shows every offer already.
  if (!gameObject()->activeInHierarchy() || schedule->IsRunning()) return;
  // Started only after the cards are filled, so an offer does not become visible with old
  // contents.
  schedule->StartSchedule();
}

void ShopController::RefreshCards() {
  // The cosmetic tile is left out because it is drawn from the look alone and does not depend on
  // the player's record.
  for (const auto* tile : {&dogCardButton, &skillCardButton})
    if (HUD_ShopItem_Card* t = tile->Get()) t->RefreshData(true);
}

void ShopController::SetItemSelected(const Offer& item) { _selectedItem = item; }

void ShopController::Refuse(const std::string& why) { ScreenTexts::Set(refusalText, why); }

void ShopController::ShowConfirmationPopUp(const Offer& item) {
  // Turned away before _selectedItem is touched: ItemBought reads that item to know what the
  // pending purchase gives and costs.
  if (_waitingOnServerResponse) return Refuse(Text("SHOP_PURCHASE_PENDING", "A purchase is on its way: wait for it."));
  _selectedItem = item;
  ScreenTexts::Set(refusalText, "");
  ScreenTexts::Set(popUpText, ScreenTexts::ReplaceAll(Text("SHOP_BUYBONESTICKS_TITTLE", "Buy <nombreproducto>?"),
                                                      "<nombreproducto>", item.packName.value_or("")));
  if (ShopItemCard* copy = itemPopUp.Get()) copy->SetShopItem(item);
  // ConfirmBuy hides this button once a request is sent, so it must be switched on again for the
  // next offer.
  SetShown(confirmBuyButton, true);
  if (PanelFade* p = popUpPanel.Get()) p->gameObject()->SetActive(true);
  SetShown(shopContent, false);
}

void ShopController::ConfirmBuy() {
  if (_waitingOnServerResponse || !_selectedItem) return;
  // Works on a copy, so the offer stays the same through the checks, the messages and the request.
  const Offer item = *_selectedItem;
  const Data::GameData* record = Record();
  const long long balance = !record ? 0 : item.costType == kCoins ? record->HardCurrency : record->SoftCurrency;
  // Compared in whole units with the fraction dropped: a cost of 99.5 counts as 99. A balance
  // equal to the cost is enough.
  if (balance < Whole(item.costQuantity)) {
    engine::Log::Info("ShopController: " + item.itemID + " costs more than the balance; nothing sent");
    // The refusal text lies in the shop's content, which the pop-up hides, so the content is
    // brought back before the message is set.
    HidePopUp();
    return Refuse(item.costType == kCoins ? Text("SHOP_NOT_ENOUGH_COINS", "You do not have enough coins for this pack.")
                                          : Text("SHOP_NOT_ENOUGH_BONES", "You do not have enough bones."));
  }
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("ShopController: no backend client to buy with");
    HidePopUp();
    return Refuse(Text("SHOP_REFUSED", "The purchase was refused: nothing was charged."));
  }
  // From here until the answer the pop-up cannot be closed, since HidePopUp returns while this is
  // set. It is set before the request so that an immediate answer is recognised as this shop's.
  _waitingOnServerResponse = true;
  _realMoneyPending = false;
  SetShown(confirmBuyButton, false);
  online->BuyShopItem(item.itemID, item.costType);
}

void ShopController::BuyWithRealMoney(const Offer& item) {
  // The same flag guards both ways of paying, so a store purchase cannot start while one with
  // bones or coins is pending, and the reverse.
  if (_waitingOnServerResponse) return Refuse(Text("SHOP_PURCHASE_PENDING", "A purchase is on its way: wait for it."));
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online || !Comp::MainGame::purchaseManager || !item.appStoreID || item.appStoreID->empty()) {
    engine::Log::Warning("ShopController: " + item.itemID + " cannot be bought: no store or no store product");
    return Refuse(Text("SHOP_STORE_UNAVAILABLE", "The store is not available: nothing was charged."));
  }
  _selectedItem = item;
  _waitingOnServerResponse = true;
  // Marks the pending purchase as the store's. Only then does PurchaseFailed react, and only then
  // may Open drop it without an answer.
  _realMoneyPending = true;
  ScreenTexts::Set(refusalText, "");
  online->BuyShopItemWithRealMoney(item.itemID, *item.appStoreID);
}

void ShopController::PurchaseFailed(int reason) {
  // The store's failure event matters only while this shop waits for the store; without this test
  // it could end a pending purchase paid with bones or coins.
  if (!_realMoneyPending) return;
  _realMoneyPending = false;
  _waitingOnServerResponse = false;
  _selectedItem.reset();
  // The reason travels as a plain int, and only the player's own cancellation is told apart; the
  // other reasons share one message.
  const bool cancelled = reason == static_cast<int>(platform::PurchaseFailureReason::UserCancelled);
  engine::Log::Info(std::string("ShopController: the store purchase ") + (cancelled ? "was cancelled" : "failed"));
  Refuse(cancelled ? Text("SHOP_STORE_CANCELLED", "The purchase was cancelled: nothing was charged.")
                   : Text("SHOP_STORE_FAILED", "The store could not complete the purchase: nothing was charged."));
}

void ShopController::ItemBought() {
  // An adoption raises the same event: only this shop's own purchase counts.
  if (!_waitingOnServerResponse || !_selectedItem) return;
  engine::Log::Info("ShopController: Success");
  // Copied before events are raised, since their listeners run other code that could change the
  // selection.
  const Offer item = *_selectedItem;
  _waitingOnServerResponse = false;
  _realMoneyPending = false;
  if (HUD_SoundManager* sounds = hudSoundManager.Get()) sounds->PlayBuyBones(true);
  // The two events carry signed amounts: the gain is raised as a positive number and the cost as a
  // negative one. A pack that gives 1000 bones for 50 coins raises AddSoftCoins with 1000 and then
  // AddHardCoins with -50.
  if (item.gainType == kCoins) Zelvo::Raise(UsedEvents::AddHardCoins, Whole(item.gainQuantity));
  if (item.gainType == kBones) {
    SetShown(closeButtonWhenBought, true);
    Zelvo::Raise(UsedEvents::AddSoftCoins, Whole(item.gainQuantity));
  }
  if (item.costType == kCoins) Zelvo::Raise(UsedEvents::AddHardCoins, Whole(-item.costQuantity));
  if (item.costType == kBones) Zelvo::Raise(UsedEvents::AddSoftCoins, Whole(-item.costQuantity));
  // The tiles colour their prices by the bones the record holds, so they are redrawn after a
  // purchase.
  RefreshCards();
}

void ShopController::ErrorBuying() {
  if (!_waitingOnServerResponse) return;
  engine::Log::Info("ShopController: Error");
  // Must be cleared before HidePopUp, which does nothing while a purchase is pending; the pop-up
  // would otherwise stay open over the refusal.
  _waitingOnServerResponse = false;
  _realMoneyPending = false;
  _selectedItem.reset();
  HidePopUp();
  Refuse(Text("SHOP_REFUSED", "The purchase was refused: nothing was charged."));
}

void ShopController::HidePopUp() {
  // Keeps the pop-up in place until the backend has answered, so the player does not return to the
  // packs with a purchase undecided.
  if (_waitingOnServerResponse) return;
  SetShown(shopContent, true);
  ScreenTexts::FadeOut(popUpPanel);
}

void ShopController::CloseButton() {
  HidePopUp();
  if (_waitingOnServerResponse) return;
  SetShown(shopContent, true);
  SetShown(closeButtonWhenBought, false);
}

// Returns to the offers at once, switching both panels off without a fade. Unlike Open it asks for
// no new goods and leaves the purchase flags as they are.
void ShopController::LoadMainShopWindow() {
  SetShown(shopContent, true);
  if (PanelFade* p = popUpPanel.Get()) p->gameObject()->SetActive(false);
  if (PanelFade* p = buyCardsPanel.Get()) p->gameObject()->SetActive(false);
}

// ---- the look and the builder ----

namespace {

// Entries that are not strings are dropped, so the later ones move up a place. A missing key or a
// value that is not a list gives an empty result.
std::vector<std::string> Strings(const nlohmann::json& json, const char* key) {
  std::vector<std::string> out;
  if (json.is_object() && json.contains(key) && json[key].is_array())
    for (const auto& s : json[key])
      if (s.is_string()) out.push_back(s.get<std::string>());
  return out;
}

std::vector<ShopItemIcons::ItemData> Items(const nlohmann::json& json, const char* key) {
  std::vector<ShopItemIcons::ItemData> out;
  if (!json.is_object() || !json.contains(key) || !json[key].is_array()) return out;
  // An entry that is not an object becomes an empty item instead of being dropped. These lists are
  // looked up by card id, so a bad entry at 2 must not move the card with id 3 out of place.
  for (const auto& item : json[key])
    out.push_back({item.is_object() ? item.value("itemName", "") : "", item.is_object() ? item.value("itemIcon", "") : ""});
  return out;
}

}  // namespace

std::shared_ptr<const ShopLook> ShippedShopLook() {
  auto look = std::make_shared<ShopLook>();
  const std::optional<std::string> text = engine::Assets::LoadText(kLookAsset);
  // Parsing without exceptions turns malformed text into a discarded value, which is not an
  // object. A missing asset and a broken one therefore take the same branch below.
  const nlohmann::json json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!json.is_object()) {
    engine::Log::Warning(std::string("Shop: ") + kLookAsset + " is unreadable; the offers come in at once, with no pictures");
    // The reveal is what makes hidden offers visible, so the fallback still needs one step naming
    // all nine: six packs and three tiles.
    look->reveal.push_back({0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr});
    return look;
  }
  look->softcoinIcons = Strings(json, "softcoinIcons");
  look->hardcoinIcons = Strings(json, "hardcoinIcons");
  look->packNames = Strings(json, "packNames");
  const nlohmann::json icons = json.value("shopItemIcons", nlohmann::json::object());
  look->icons.dogCards = Items(icons, "dogCards");
  look->icons.skillCards = Items(icons, "skillCards");
  look->icons.cosmeticItems = Items(icons, "cosmeticItems");
  if (json.contains("reveal") && json["reveal"].is_array())
    for (const auto& step : json["reveal"]) {
      if (!step.is_object()) continue;
      ShopRevealStep s;
      s.timer = step.value("timer", 0.0f);
      if (step.contains("offers") && step["offers"].is_array())
        for (const auto& i : step["offers"])
          if (i.is_number_integer()) s.offers.push_back(i.get<int>());
      const std::string sound = step.value("sound", "");
      if (!sound.empty()) s.sound = SoundAsset::Get(kSoundAsset, sound);
      look->reveal.push_back(std::move(s));
    }
  if (look->reveal.empty()) {
    engine::Log::Warning(std::string("Shop: ") + kLookAsset + " has no reveal; the offers come in at once");
    // An empty reveal would leave the offers hidden for good, so the same step as for an
    // unreadable asset is used.
    look->reveal.push_back({0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr});
  }
  look->buyBones = SoundAsset::Get(kSoundAsset, "buyBonesSound");
  look->buyCards = SoundAsset::Get(kSoundAsset, "buyCardsSound");
  return look;
}

namespace {

// The number of packs also fixes where the tiles start in the reveal order. Changing it moves the
// dog card away from index 6, so the authored reveal and the two fallback lists would have to
// change too.
constexpr int kPackCards = 6;

// Builds both the packs in the shop and the copy inside the pop-up. The copy gets no button of its
// own, because the pop-up has a separate confirm button.
ShopItemCard* PackCard(engine::GameObject* parent, std::string_view name, std::string packName, ShopController* controller,
                       const std::shared_ptr<const ShopLook>& look, bool withButton) {
  engine::GameObject* go = tree::Child(parent, name);
  auto* card = go->AddComponent<ShopItemCard>();
  card->shopController = controller;
  card->look = look;
  card->background = tree::Node<engine::Image>(go, "Background");
  // SetShopItem reads the pack's name back from this label, so the text has to be in place before
  // the first offer arrives.
  card->packName = tree::Label(go, "Name", std::move(packName));
  card->reward = tree::Label(go, "Reward", "");
  card->icon = tree::Node<engine::Image>(go, "Icon");
  card->costText = tree::Label(go, "Cost", "");
  card->costIcon = tree::Node<engine::Image>(go, "CostIcon");
  if (withButton)
    tree::ButtonOn(go, "Buy", Text("SHOP_BUY", "Buy"))->onClick.AddListener(card, "OnClickButton", [card] { card->OnClickButton(); });
  return card;
}

HUD_ShopItem_Card* Tile(engine::GameObject* parent, std::string_view name, CardType type, HUD_Shop_CardConfirmationPanel* panel,
                        const std::shared_ptr<const ShopLook>& look, const std::shared_ptr<const DogList>& dogs) {
  engine::GameObject* go = tree::Child(parent, name);
  auto* tile = go->AddComponent<HUD_ShopItem_Card>();
  tile->spotType = type;
  tile->look = look;
  tile->dogList = dogs;
  tile->confirmationPanel = panel;
  tile->panelImage = tree::Node<engine::Image>(go, "Picture");
  tile->panelText = tree::Label(go, "Name", "");
  tile->levelText = tree::Label(go, "Level", "");
  tile->cardsAvailablesText = tree::Label(go, "Owned", "");
  tile->cardsRequirementText = tree::Label(go, "Needed", "");
  tile->cardsFillbar = tree::Node<engine::Image>(go, "Bar");
  tile->cardsFillbarPaw = tree::Node<engine::Image>(go, "Paw");
  tile->cardsFillbarArrow = tree::Node<engine::Image>(go, "Arrow");
  tile->cardsToBuyText = tree::Label(go, "Pack", "");
  engine::Button* buy = tree::ButtonOn(go, "Buy", "");
  buy->onClick.AddListener(tile, "SelectItem", [tile] { tile->SelectItem(); });
  tile->tileButton = buy;
  tile->button = buy->gameObject();
  // The price sits under the button, so hiding the button for a sold-out or top-level card hides
  // the price with it.
  tile->buttonText = tree::Label(buy->gameObject(), "Price", "");
  engine::GameObject* sold = tree::Child(go, "SoldOut");
  tree::Label(sold, "Text", Text("SHOP_CARD_BOUGHT", "Bought"));
  sold->SetActive(false);
  tile->alreadyBoughtFeedback = sold;
  engine::GameObject* advert = tree::Child(go, "Advert");
  advert->SetActive(false);
  tile->advertising = advert;
  return tile;
}

}  // namespace

// The shop panel is required, while the sound manager, shortage panel and coin indicator may be
// null. Without a look the shipped one is loaded, and the cards, tiles and panel share that single
// object.
ShopScreens BuildShop(PanelFade* shopPanel, HUD_SoundManager* sounds, HUD_NotEnoughBones* notEnoughBones,
                      CoinIndicator* coins, const PanelMaker& panels, std::shared_ptr<const DogList> dogs,
                      std::shared_ptr<const ShopLook> look) {
  ShopScreens made;
  if (!look) look = ShippedShopLook();
  if (sounds) {
    // A sound the manager already has is kept; the look only fills the gaps.
    if (!sounds->buyBones) sounds->buyBones = look->buyBones;
    if (!sounds->buyCards) sounds->buyCards = look->buyCards;
  }
  engine::GameObject* shop = shopPanel->gameObject();
  const bool wasActive = shop->activeSelf();
  shop->SetActive(false);  // wired before its first opening
  auto* c = made.controller = shop->AddComponent<ShopController>();
  c->hudSoundManager = sounds;
  c->coinIndicator = coins;
  engine::GameObject* content = tree::Find(shop, "Content");
  // Content that already exists in the panel is used as it is, and a new node is made only when
  // there is none.
  if (!content) content = tree::Child(shop, "Content");
  c->shopContent = content;
  c->shopDescriptionRemainingTime = tree::Label(content, "Description", "");
  c->refusalText = tree::Label(content, "Refusal", "");
  engine::GameObject* packs = tree::Child(content, "Packs");
  for (int i = 0; i < kPackCards; ++i) {
    // A pack beyond the list of names gets an empty label, and its pop-up question then has an
    // empty name as well.
    const std::string id = static_cast<std::size_t>(i) < look->packNames.size() ? look->packNames[static_cast<std::size_t>(i)] : "";
    ShopItemCard* card = PackCard(packs, "Pack" + std::to_string(i), id.empty() ? "" : Text(id, id), c, look, true);
    c->shopItems.push_back(card);
    // The position in this list is the index the reveal uses, so the packs must be added before
    // the tiles.
    c->itemsCanvasGroup.push_back(card->gameObject()->AddComponent<engine::CanvasGroup>());
  }

  // The pack pop-up: the question, the pack's copy, confirm and close.
  engine::GameObject* popUp = tree::Panel(shop, "PopUp");
  c->popUpPanel = panels(popUp);
  c->popUpText = tree::Label(popUp, "Question", "");
  c->itemPopUp = PackCard(popUp, "Card", "", c, look, false);
  engine::Button* confirm = tree::ButtonOn(popUp, "Confirm", Text("SHOP_BUY", "Buy"));
  confirm->onClick.AddListener(c, "ConfirmBuy", [c] { c->ConfirmBuy(); });
  c->confirmBuyButton = confirm->gameObject();
  tree::ButtonOn(popUp, "Close", Text("SHOP_CLOSE", "Close"))->onClick.AddListener(c, "HidePopUp", [c] { c->HidePopUp(); });
  engine::Button* closeBought = tree::ButtonOn(popUp, "CloseWhenBought", Text("SHOP_CLOSE", "Close"));
  closeBought->onClick.AddListener(c, "CloseButton", [c] { c->CloseButton(); });
  closeBought->gameObject()->SetActive(false);
  c->closeButtonWhenBought = closeBought->gameObject();
  popUp->SetActive(false);

  // The card offers' panel.
  engine::GameObject* cardsGo = tree::Panel(shop, "BuyCards");
  c->buyCardsPanel = panels(cardsGo);
  auto* p = made.cardPanel = cardsGo->AddComponent<HUD_Shop_CardConfirmationPanel>();
  p->_panel = c->buyCardsPanel;
  p->soundManager = sounds;
  p->notEnoughBones = notEnoughBones;
  // Without a shortage panel BuyItem falls back to a text message, so this reference is set only
  // when there is one.
  if (notEnoughBones) p->notEnoughBonesPanel = notEnoughBones->_panel;
  p->look = look;
  p->dogList = dogs;
  p->shopContent = content;
  p->shopController = c;
  p->title = tree::Label(cardsGo, "Title", "");
  engine::GameObject* flying = tree::Child(cardsGo, "Icons");
  for (int i = 0; i < 4; ++i) p->icons.emplace_back(tree::Node<engine::Image>(flying, "Icon" + std::to_string(i)));
  p->iconIfOnlyOne = tree::Node<engine::Image>(cardsGo, "Single");
  p->currentFillbar = tree::Node<engine::Image>(cardsGo, "Bar");
  p->speculativeFillbar = tree::Node<engine::Image>(cardsGo, "BarAfter");
  p->fillbarPaw = tree::Node<engine::Image>(cardsGo, "Paw");
  p->fillbarArrow = tree::Node<engine::Image>(cardsGo, "Arrow");
  p->level = tree::Label(cardsGo, "Level", "");
  p->cards = tree::Label(cardsGo, "Owned", "");
  p->nextLevelCardsRequirement = tree::Label(cardsGo, "Needed", "");
  p->amountCards = tree::Label(cardsGo, "Amount", "");
  engine::Button* buy = tree::ButtonOn(cardsGo, "Buy", "");
  buy->onClick.AddListener(p, "BuyItem", [p] { p->BuyItem(); });
  p->buyButton = buy->gameObject();
  p->buyText = tree::Label(buy->gameObject(), "Price", "");
  p->refusalText = tree::Label(cardsGo, "Refusal", "");
  engine::GameObject* bought = tree::Child(cardsGo, "Bought");
  tree::Label(bought, "Text", Text("SHOP_CARD_BOUGHT", "Bought"));
  bought->SetActive(false);
  p->boughtGO = bought;
  tree::ButtonOn(cardsGo, "Close", Text("SHOP_CLOSE", "Close"))
      ->onClick.AddListener(p, "HideConfirmationPanel", [p] { p->HideConfirmationPanel(); });
  // A second close button that does the same as the first but stays hidden until the purchase
  // animation has finished.
  engine::Button* closeCards = tree::ButtonOn(cardsGo, "CloseWhenBought", Text("SHOP_CLOSE", "Close"));
  closeCards->onClick.AddListener(p, "HideConfirmationPanel", [p] { p->HideConfirmationPanel(); });
  closeCards->gameObject()->SetActive(false);
  p->closeButtonWhenBought = closeCards->gameObject();
  cardsGo->SetActive(false);

  // The card tiles, after the panel they open.
  engine::GameObject* offers = tree::Child(content, "Cards");
  // Pairs each tile with the controller field that keeps it, so one loop can build all three. The
  // row order gives them the reveal indexes 6, 7 and 8.
  const struct {
    const char* name;
    CardType type;
    engine::Ref<HUD_ShopItem_Card> ShopController::*tile;
  } tiles[] = {{"DogCard", CardType::DOG, &ShopController::dogCardButton},
               {"SkillCard", CardType::SKILL, &ShopController::skillCardButton},
               {"Cosmetic", CardType::COSMETIC, &ShopController::cosmeticButton}};
  for (const auto& t : tiles) {
    HUD_ShopItem_Card* tile = Tile(offers, t.name, t.type, p, look, dogs);
    c->*t.tile = tile;
    c->itemsCanvasGroup.push_back(tile->gameObject()->AddComponent<engine::CanvasGroup>());
  }

  // The reveal: the authored steps, each showing its offers with its sound.
  auto* schedule = shop->AddComponent<EventScheduler>();
  c->bounceScheduler = schedule;
  // The scheduled actions hold references instead of plain pointers and look the object up when
  // they run, so an action whose target has gone does nothing.
  const engine::Ref<ShopController> controller(c);
  const engine::Ref<EventScheduler> scheduler(schedule);
  for (const ShopRevealStep& step : look->reveal) {
    ProgrammableAction action;
    // A step keeps its authored delay; its offers are added first and its sound last, all within
    // the same action.
    action.timer = step.timer;
    for (int index : step.offers)
      action.action.push_back([controller, index] {
        if (ShopController* s = controller.Get()) s->RevealOffer(index);
      });
    if (step.sound)
      action.action.push_back([scheduler, sound = step.sound] {
        if (EventScheduler* s = scheduler.Get()) s->PlayFXSound(sound);
      });
    schedule->actions.push_back(std::move(action));
  }
  // Restored only after everything is wired, the reveal schedule included. A panel that was active
  // before opens now and needs the schedule once its goods arrive.
  shop->SetActive(wasActive);
  return made;
}
