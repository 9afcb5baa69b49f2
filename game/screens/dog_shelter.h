#pragma once
// The dog shelter's adoption half on the home scene: two offer cards from
// the rotation the backend client has run (GameData::DogShelterSequence and
// the listed offers), a coming-soon card wherever no offer is left, the
// details pop-up with its adopt button, and the stats panel. Adoption goes
// through the backend client (bought, consumed, unlocked: the backend
// decides); the bones shortage pop-up fills a missing balance first. A
// real-money offer goes to the store; the details panel that started it
// opens the adoption ceremony once that dog's unlock is heard.
//
// The card component is DogShelterItemCard: the name DogShelterItem holds
// the offer record the backend client fills (game/online/offer_records.h).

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
#include "game/foundation/panel_fade.h"
#include "game/online/offer_records.h"

class DogInfo;
class DogList;
class DogShelterController;
class EventScheduler;
class HUD_MainMenu;
class HUD_NotEnoughBones;
class HUD_DogAdoptedPanel;
class Skill;

// What a card shows of its offer or of a coming-soon dog.
struct ShelterCardLook {
  std::string softcoin = "Icons/Bones", hardcoin = "Icons/Coins";
  std::string backgroundNormal = "Shelter/Background", backgroundFancy = "Shelter/BackgroundFancy",
              backgroundComingSoon = "Shelter/BackgroundComingSoon";
  std::vector<std::string> dogIcons;            // by dog id
  std::vector<std::string> comingSoonDogIcons;  // by coming-soon index
  engine::Color colorNormal{1, 1, 1, 1}, colorFancy{1, 0.84f, 0, 1}, colorComingSoon{0.6f, 0.6f, 0.6f, 1};
};

class DogShelterItemCard : public engine::Component {
 public:
  engine::Ref<DogShelterController> dogShelterController;
  engine::Ref<engine::Text> reward, costText;
  engine::Ref<engine::Image> icon, costIcon, background;
  engine::Ref<engine::GameObject> buyButtonGO, comingSoon;
  engine::Ref<engine::Button> buyButton;
  std::shared_ptr<const ShelterCardLook> look;
  std::shared_ptr<const DogList> dogList;

  void SetDogItem(const DogShelterItem::DogShelterItemData& item, bool enabled);
  void SetComingSoonDog(int comingSoonDogID);
  void OnClickButton();

  const DogShelterItem::DogShelterItemData& Item() const { return _item; }
  const std::string& ItemID() const { return itemID; }
  bool IsComingSoonPreview() const { return _isComingSoonPreview; }

 private:
  DogShelterItem::DogShelterItemData _item;
  std::string itemID;
  bool _isComingSoonPreview = false;
};

class HUD_DogShelter_DogInfo : public engine::Component {
 public:
  struct DogShelter_DogInfo {
    int dogID = 0;
    std::string dogName, dogRace, dogDescription;
    float dogSpeed = 0, dogTank = 0, dogGlorp = 0;
    std::string dogSprite;
    const DogInfo* dogInfo = nullptr;
    std::shared_ptr<const Skill> dogSkill;  // the breed's own skill; none when unknown
    int dogPrice = 0;
    std::string itemID;  // empty: a coming-soon preview, which adopts nothing
    int costType = 0;
  };

  engine::Ref<HUD_MainMenu> mainMenu;
  engine::Ref<PanelFade> dogShelterPanel;
  engine::Ref<engine::GameObject> dogShelterContent;
  engine::Ref<HUD_NotEnoughBones> notEnoughBones;
  engine::Ref<PanelFade> notEnoughBonesPanel;
  engine::Ref<engine::Text> dogNameText, dogRaceText, dogDescriptionText, dogSpeedText, dogTankText, dogGlorpText,
      skillParameter1Name, skillParameter1Value, skillParameter2Name, skillParameter2Value, buttonPrice;
  // Says why the last adoption did not happen; empty otherwise.
  engine::Ref<engine::Text> refusalText;
  engine::Ref<engine::Image> dogIcon, skillIcon, dogSpeedFillbar, dogTankFillbar, dogGlorpFillbar;
  engine::Ref<engine::GameObject> skillParameter2;
  engine::Ref<engine::Button> adoptButton;
  engine::Ref<PanelFade> _panel;

  void SetDogInfo(const DogShelter_DogInfo& info);
  void AdoptDog();
  void ResultFromNotEnoughBonesPanel(bool result);
  void ShowDogInfoPanel(bool show);
  void DogAdopted(bool adopted);
  // A real-money offer: the store's purchase, then the backend client's
  // verification, consumption and unlock; the ceremony opens on that dog's
  // "DogUnlocked".
  void StartRealMoneyAdoption(const DogShelterItem::DogShelterItemData& item);
  // "DogUnlocked" heard: the real-money adoption this panel started, if its dog is now adopted.
  void RealMoneyDogUnlocked();
  // "BuyItemError" heard while a real-money adoption was on its way.
  void RealMoneyRefused();

  const DogShelter_DogInfo& CurrentInfo() const { return _currentInfo; }
  bool Adopting() const { return _adopting; }
  std::optional<int> RealMoneyDog() const { return _realMoneyDog; }

 private:
  void Refuse(const std::string& why);

  DogShelter_DogInfo _currentInfo;
  bool _adopting = false;
  std::optional<int> _realMoneyDog;
};

class DogShelterInfoPanel : public engine::Component {
 public:
  engine::Ref<engine::Image> fillSpeed, fillCapacity, fillGlorp, avatarIcon;
  engine::Ref<engine::Text> speedValue, capacityValue, glorpValue;
  std::shared_ptr<const DogList> dogList;
  std::vector<std::string> dogIcons;

  void SetDogInfo(int dogID);
};

class DogShelterController : public engine::Component {
 public:
  engine::Ref<HUD_MainMenu> mainMenu;
  std::vector<engine::Ref<DogShelterItemCard>> shopItems;
  std::vector<engine::Ref<engine::CanvasGroup>> dogItemsCanvasGroup;
  engine::Ref<EventScheduler> bounceScheduler;
  engine::Ref<engine::GameObject> shelterPanel;
  engine::Ref<PanelFade> popUpPanel;
  engine::Ref<DogShelterItemCard> itemPopUp;
  engine::Ref<HUD_DogShelter_DogInfo> dogInfoPanel;
  engine::Ref<PanelFade> infoPanel;
  engine::Ref<engine::GameObject> dogShelterContent;
  engine::Ref<PanelFade> skillInfoPanel;
  // Says why the last purchase did not happen; empty otherwise.
  engine::Ref<engine::Text> refusalText;
  std::shared_ptr<const DogList> dogList;
  bool refreshListOnEnable = false;
  int autoSelectDog = -1;

  void PrintItems(int availableDogs);
  void RetrievedDataFromDogShelter();
  // The first listed offer of that dog; nothing (logged) when there is none.
  std::optional<DogShelterItem::DogShelterItemData> GetItemData(int id) const;
  void SetItemSelected(const DogShelterItem::DogShelterItemData& item);
  void ShowConfirmationPopUp(const DogShelterItem::DogShelterItemData& item);
  void ShowComingSoonPreview(int id);
  void HidePopUp();
  void ShowInfo();
  void DogAdopted();
  void ErrorBuying();

  const std::optional<DogShelterItem::DogShelterItemData>& SelectedItem() const { return _selectedItem; }
  bool WaitingOnRefresh() const { return _waitingOnRefresh; }
  // Cards made coming-soon because their sequence dog had no offer.
  int MissingOffers() const { return _missingOffers; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void HideCards();
  void AwaitList();
  // The cards come in: the authored schedule when there is one, else at once.
  void Reveal();
  // Name, race, picture and description of a catalogue dog, as the pop-up shows them.
  HUD_DogShelter_DogInfo::DogShelter_DogInfo DetailsOf(int dogID) const;

  std::optional<DogShelterItem::DogShelterItemData> _selectedItem;
  bool _waitingOnRefresh = false;
  bool _listening = false;
  Zelvo::DateTime _refreshedFor;  // the rotation time a list was last asked for
  int _missingOffers = 0;
  engine::Connection _listArrived;
};

// The shelter's content on the home screen's shelter panel, and the hooks
// that tie it to the home screen: the game, the demonstration and the tests
// build it here.
struct ShelterScreens {
  DogShelterController* controller = nullptr;
  HUD_DogShelter_DogInfo* details = nullptr;
};
ShelterScreens BuildDogShelter(PanelFade* shelterPanel, HUD_MainMenu* mainMenu, HUD_NotEnoughBones* notEnoughBones,
                               const PanelMaker& panels, std::shared_ptr<const DogList> dogs,
                               std::shared_ptr<const ShelterCardLook> look);
// The shelter's authored look ("Screens/Shelter.json" in the assets): the
// coming-soon pictures, the cards' sprites; defaults (logged) when unreadable.
std::shared_ptr<const ShelterCardLook> ShippedShelterLook(const DogList* dogs);
