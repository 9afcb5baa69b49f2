#pragma once
// The shop on the home screen's shop panel: the currency packs the backend
// lists (bones for coins, coins for real money through the store), listed
// afresh at every opening in the goods' order, and the two card offers of
// the rotation (a dog card and a skill card, the pack of the card's level
// at its table price). The offers stay hidden until the authored reveal
// schedule shows them. The backend decides every purchase: a balance or a
// card count shown is one it confirmed, and every refusal, from this screen
// or from the backend, stays on the screen until the next try.
//
// The pack card component is ShopItemCard: the name ShopItem holds the offer
// record the backend client fills (game/online/offer_records.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "framework/core/callback.h"
#include "framework/core/date_time.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/panel_fade.h"
#include "game/online/offer_records.h"

class CoinIndicator;
class DogList;
class EventScheduler;
class HUD_NotEnoughBones;
class HUD_SoundManager;
class HUD_Shop_CardConfirmationPanel;
class ShopController;

// Pictures and names of the cards the shop sells (authored).
struct ShopItemIcons {
  struct ItemData {
    std::string itemName;  // a text id for skill cards; shown as written for the cosmetic item
    std::string itemIcon;
  };
  std::vector<ItemData> dogCards;      // by dog id
  std::vector<ItemData> skillCards;    // by skill card id
  std::vector<ItemData> cosmeticItems;  // element 0 only

  // The entry at that index; an empty one when there is none.
  static ItemData At(const std::vector<ItemData>& list, int index);
};

// One step of the reveal: after `timer` seconds, the offers at those
// indices of the shop's groups come in, with the sound.
struct ShopRevealStep {
  float timer = 0;
  std::vector<int> offers;
  Zelvo::Sound::AudioClipWrapperPtr sound;
};

// The shop's authored look and feel ("Screens/Shop.json" and
// "Sounds/Screens/Shop" in the assets).
struct ShopLook {
  std::string softcoin = "Icons/Bones", hardcoin = "Icons/Coins";
  std::vector<std::string> softcoinIcons, hardcoinIcons;  // pack pictures by size
  std::string backgroundNormal = "Shop/Background", backgroundFancy = "Shop/BackgroundFancy";
  engine::Color colorNormal{1, 1, 1, 1}, colorFancy{1, 0.84f, 0, 1};
  std::vector<std::string> packNames;  // text ids of the pack cards' names, by card
  ShopItemIcons icons;
  std::vector<ShopRevealStep> reveal;
  Zelvo::Sound::AudioClipWrapperPtr buyBones, buyCards;
  std::string fillbarNotFilled = "Cards/BarNotFilled", fillbarFilled = "Cards/BarFilled", pawNotFilled = "Cards/Normal",
              pawFilled = "Cards/LevelUp", arrowNotFilled = "Cards/ArrowNormal", arrowFilled = "Cards/ArrowLevelUp";
};

// The pack and requirement of a card at a level: the next level's card
// requirement (none at the top level) and the last pack below it.
struct ShopCardOffer {
  std::optional<int> requirement;
  std::optional<int> packCards, packPrice;  // none at the top level
  // The bar's fill: owned over the requirement, full without one.
  static float Fill(int owned, const std::optional<int>& requirement);
  // The offer of a dog (dog == true) or a skill card at that level.
  static ShopCardOffer For(bool dog, int level);
};

// A pack card.
class ShopItemCard : public engine::Component {
 public:
  engine::Ref<ShopController> shopController;
  engine::Ref<engine::Text> reward, costText, packName;
  engine::Ref<engine::Image> icon, costIcon, background;
  std::shared_ptr<const ShopLook> look;

  void SetShopItem(const ShopItem::ShopItemData& item);
  void OnClickButton();

  const ShopItem::ShopItemData& Item() const { return _item; }
  const std::string& ItemID() const { return itemID; }
  bool Filled() const { return _filled; }

 private:
  ShopItem::ShopItemData _item;
  std::string itemID;
  bool _filled = false;
};

// A card offer's tile.
class HUD_ShopItem_Card : public engine::Component {
 public:
  enum class ShopItem_Card_Type { DOG = 0, SKILL = 1, COSMETIC = 2 };

  ShopItem_Card_Type spotType = ShopItem_Card_Type::DOG;
  engine::Ref<engine::Image> panelImage, cardsFillbar, cardsFillbarPaw, cardsFillbarArrow;
  engine::Ref<engine::Text> panelText, buttonText, cardsToBuyText, levelText, cardsAvailablesText,
      cardsRequirementText;
  engine::Ref<engine::GameObject> button, alreadyBoughtFeedback, advertising;
  engine::Ref<engine::Button> tileButton;
  engine::Ref<HUD_Shop_CardConfirmationPanel> confirmationPanel;
  std::shared_ptr<const ShopLook> look;
  std::shared_ptr<const DogList> dogList;

  void RefreshData(bool result);
  void SelectItem();

  int CardID() const { return _cardID; }
  int Price() const { return _price; }

 protected:
  void OnEnable() override;

 private:
  int _cardID = 0;
  int _price = 0;
};

// The card offer's purchase panel.
class HUD_Shop_CardConfirmationPanel : public engine::Component {
 public:
  using Type = HUD_ShopItem_Card::ShopItem_Card_Type;

  engine::Ref<HUD_SoundManager> soundManager;
  engine::Ref<HUD_NotEnoughBones> notEnoughBones;
  engine::Ref<PanelFade> notEnoughBonesPanel;
  engine::Ref<engine::Text> title, level, cards, nextLevelCardsRequirement, buyText, amountCards;
  // Says why the last purchase did not happen; empty otherwise.
  engine::Ref<engine::Text> refusalText;
  std::vector<engine::Ref<engine::Image>> icons;
  engine::Ref<engine::Image> iconIfOnlyOne, currentFillbar, speculativeFillbar, fillbarPaw, fillbarArrow;
  engine::Ref<engine::GameObject> buyButton, boughtGO, closeButtonWhenBought, shopContent;
  engine::Ref<ShopController> shopController;
  engine::Ref<PanelFade> _panel;
  std::shared_ptr<const ShopLook> look;
  std::shared_ptr<const DogList> dogList;
  float _speedFillCurrentFillBar = 0.01f;

  void SetCardData(int cardID, Type type, Zelvo::Callback<bool> callback);
  void RefreshData();
  void BuyItem();
  void CloseNotEnoughBonesPanel(bool result);
  void ItemBought(bool result);
  void HideConfirmationPanel();

  const std::string& CardName() const { return cardName; }
  int CardsToBuy() const { return _cardsToBuy; }
  int PackPrice() const { return _price; }
  int Owned() const { return _currentCardsOwned; }
  bool Buying() const { return _buying; }
  bool Animating() const { return _animating; }

 private:
  engine::Routine SetCurrentFillBar();
  void Refuse(const std::string& why);
  // The offer's bought counter in the record.
  int Bought() const;

  int _currentCardID = 0;
  Type _currentCardType = Type::DOG;
  std::string cardName;
  int _level = 1;
  int _currentCardsOwned = 0;
  std::optional<int> _nextLevelCardsRequirement;
  std::optional<int> _pack;  // none: nothing to buy (top level, cosmetic)
  int _cardsToBuy = 5;
  int _price = 0;
  bool _buying = false;
  bool _animating = false;
  Zelvo::Callback<bool> _callback;
  engine::RoutineHandle _fill;
};

class ShopController : public engine::Component {
 public:
  engine::Ref<HUD_SoundManager> hudSoundManager;
  // The coin counter: nothing else lets it count, and the shop changes coins.
  engine::Ref<CoinIndicator> coinIndicator;
  std::vector<engine::Ref<ShopItemCard>> shopItems;
  engine::Ref<PanelFade> popUpPanel, buyCardsPanel;
  engine::Ref<ShopItemCard> itemPopUp;
  engine::Ref<HUD_ShopItem_Card> dogCardButton, skillCardButton, cosmeticButton;
  engine::Ref<engine::GameObject> confirmBuyButton, shopContent, closeButtonWhenBought;
  engine::Ref<EventScheduler> bounceScheduler;
  std::vector<engine::Ref<engine::CanvasGroup>> itemsCanvasGroup;
  engine::Ref<engine::Text> shopDescriptionRemainingTime, popUpText;
  // Says why the last pack purchase did not happen; empty otherwise.
  engine::Ref<engine::Text> refusalText;

  void ShopDataRetrieved(const std::vector<ShopItem::ShopItemData>& items);
  void RefreshCards();
  void ShowConfirmationPopUp(const ShopItem::ShopItemData& item);
  void HidePopUp();
  void ConfirmBuy();
  void ItemBought();
  void ErrorBuying();
  void CloseButton();
  void LoadMainShopWindow();
  void SetItemSelected(const ShopItem::ShopItemData& item);
  // A real-money pack: the store's purchase, then the backend client's
  // verification and credit ("BuyItemSuccess").
  void BuyWithRealMoney(const ShopItem::ShopItemData& item);
  // The opening's steps (also the card panel's, when it closes).
  void Open();
  // An offer comes in (the reveal schedule's action).
  void RevealOffer(int index);

  // The goods in the order they are shown: by `order`, ties as listed.
  static std::vector<ShopItem::ShopItemData> Sorted(const std::vector<ShopItem::ShopItemData>& items);
  // The countdown's text of a time left: hours, minutes and seconds parts.
  static std::string Countdown(Zelvo::TimeSpan remaining);

  const std::optional<ShopItem::ShopItemData>& SelectedItem() const { return _selectedItem; }
  bool WaitingOnServerResponse() const { return _waitingOnServerResponse; }
  bool WaitingOnRefresh() const { return _waitingOnRefresh; }
  int Listings() const { return _listings; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void HideOffers();
  void AskGoods();
  void Refuse(const std::string& why);
  void PurchaseFailed(int reason);

  std::optional<ShopItem::ShopItemData> _selectedItem;
  bool _waitingOnServerResponse = false;
  bool _waitingOnRefresh = false;
  // The pending purchase is the store's (real money), not the pop-up's.
  bool _realMoneyPending = false;
  float _nextTimeRefresh = 0;
  Zelvo::DateTime _refreshedFor;  // the rotation time fresh goods were last asked for
  int _listings = 0;
};

// The shop's content on the home screen's shop panel: the game, the
// demonstration and the tests build it here.
struct ShopScreens {
  ShopController* controller = nullptr;
  HUD_Shop_CardConfirmationPanel* cardPanel = nullptr;
};
ShopScreens BuildShop(PanelFade* shopPanel, HUD_SoundManager* sounds, HUD_NotEnoughBones* notEnoughBones,
                      CoinIndicator* coins, const PanelMaker& panels, std::shared_ptr<const DogList> dogs,
                      std::shared_ptr<const ShopLook> look);
// The shop's authored look; defaults (logged) where the assets are unreadable.
std::shared_ptr<const ShopLook> ShippedShopLook();
