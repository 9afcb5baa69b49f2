#pragma once
// The home screen: the one component of the home scene "MainMenu". It shows
// the selected dog with its panel and the carousel of adopted dogs, the
// player header (name, level from the rating, rating, flag), the tab bar
// (home, shelter, shop), the information pop-ups, the play button with
// matchmaking, and in debug builds the hacks panel.
//
// One class over several files: hud_main_menu.cpp (start, header, tabs,
// pop-ups, matchmaking, hacks), hud_main_menu_dog_panel.cpp (the dog panel,
// carousel, sleep, taps and sound loops) and hud_main_menu_care.cpp (the
// care buttons, the rewarded bonus and the interstitials; the feels bubbles
// and the gift reach their code through hooks). Every delayed call and
// routine of the screen is the component's own, so cancelling them (the
// start of a care activity) reaches all of it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/time/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "framework/core/date_time.h"
#include "framework/services/input/touch_ex.h"
#include "game/foundation/dog_feelings.h"
#include "game/foundation/panel_fade.h"
#include "game/foundation/touch_zone.h"

class CoinIndicator;
class DogActivity;
class DogAnimator;
class FoodActivity;
class HUD_ActivityButton;
class WaterActivity;
class DogList;
class DogSounds;
class HUD_SoundManager;
class SkillSetScriptable;

namespace engine {
class Collider;
}

class HUD_MainMenu : public engine::Component {
 public:
  // ---- scene references: panels ----
  engine::Ref<PanelFade> mainMenuPanel, matchmakingPanel, navigationPanel, shopPanel, dogShelterPanel,
      playerDataPanel, dogAdoptedPanel, optionsPanel, debugPanel;
  // ---- play ----
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::Text> playButtonText;
  // ---- debug ----
  engine::Ref<engine::GameObject> hacks;
  // ---- tabs ----
  engine::Ref<engine::GameObject> homeGO, dogShelterGO, shopPanelGO;
  engine::Ref<engine::GameObject> homeText, dogShelterText, shopPanelText;
  engine::Ref<engine::GameObject> homeYetToolTip, dogShelterYetToolTip, shopYetToolTip;
  engine::Ref<engine::GameObject> dogShelterDisabledTooltip, shopDisabledTooltip;
  engine::Ref<engine::RectTransform> shopContentTransform, dogShelterContentTransform;
  // ---- header ----
  engine::Ref<engine::Text> playerName, playerLevel, eloText;
  engine::Ref<engine::Image> flagImage;
  std::string CountryFileCSV;  // the country table's text
  engine::Ref<CoinIndicator> softCoinIndicator;
  // ---- pop-ups ----
  engine::Ref<engine::GameObject> closeInfoButton, closeOnlyInfoButton;
  // ---- layout ----
  engine::Ref<engine::RectTransform> rectCurrencyData, rectPlayerData, rectDogShelter, rectShop,
      rectTransformDogSelectorAndPlay;
  std::vector<engine::Ref<engine::RectTransform>> rectTransformActivities;

  // ---- tuning ----
  float _homeScaleWhenButtonActive = 1.2f;
  float _dogShelterScaleWhenButtonActive = 1.2f;
  float _shopScaleWhenButtonActive = 1.2f;
  float scaleFactorDogSelectorPlayExtraWideDevices = 0.8f;
  float scaleVerticalOffsetDogSelectorPlayExtraWideDevices = -100;
  float scaleFactorActivitiesExtraWideDevices = 0.8f;
  float scaleVerticalOffseActivitiesExtraWideDevices = -100;

  // ---- scene references: the dogs ----
  std::shared_ptr<const DogList> dogList;
  engine::Ref<engine::GameObject> dogsParent;  // child i is the model of dog id i
  std::shared_ptr<const SkillSetScriptable> skillSet;
  // ---- carousel ----
  engine::Ref<engine::Image> homeButton, nextDogSprite, previousDogSprite;
  std::vector<std::string> dogHomeButtons;  // sprite ids by dog id
  // ---- dog panel ----
  engine::Ref<engine::Text> dogName, dogRace, dogLevel, dogCardsAvailables, dogCardsRequirements, dogFeelingState,
      dogBonestickRequirements;
  engine::Ref<engine::Image> dogGenderImage;
  std::string femaleSprite = "Icons/Female", maleSprite = "Icons/Male";
  engine::Ref<engine::Image> dogCardsImage, dogCardsArrowImage, dogCardsProgressFillbar;
  std::string dogNormalCardSprite = "Cards/Normal", dogLevelUpCardSprite = "Cards/LevelUp",
              dogCardsNormalArrowSprite = "Cards/ArrowNormal", dogCardsLevelUpArrowSprite = "Cards/ArrowLevelUp",
              progressBarNotFilled = "Cards/BarNotFilled", progressBarFilled = "Cards/BarFilled";
  engine::Ref<engine::Image> statSpeed, statCapacity, statSplash;
  engine::Ref<engine::Text> statSpeedText, statCapacityText, statSplashText;
  engine::Ref<engine::Image> skill1Image, skill2Image, skill3Image;
  engine::Ref<engine::Text> skill1Cost, skill2Cost, skill3Cost;
  // The three feelings. The nine-level feeling indicators of the feels
  // minigames take these places once they are built; until then each shows
  // the level as a number.
  engine::Ref<engine::Text> loveIndicator, joyIndicator, disciplineIndicator;
  engine::Ref<engine::Image> dogSkillFrame;
  engine::Ref<engine::Text> dogSkillCost, dogSkillParam1_Name, dogSkillParam1_Value, dogSKillParam1_Improvement,
      dogSkillParam2_Name, dogSkillParam2_Value, dogSKillParam2_Improvement;
  // ---- care and upgrades ----
  engine::Ref<engine::GameObject> activitiesButtonPanel;
  engine::Ref<engine::GameObject> upgradePanel;
  engine::Ref<PanelFade> activitiesPanel;  // shown while an activity runs
  engine::Ref<FoodActivity> foodActivity;
  engine::Ref<WaterActivity> waterActivity;
  // The wash and the exercise come with their own code: started through the
  // base, the dog handed over by hooks.
  engine::Ref<DogActivity> washActivity, exerciseActivity;
  engine::Ref<HUD_ActivityButton> foodActivityButton, waterActivityButton, washActivityButton,
      exerciseActivityButton, giftActivityButton;
  engine::Ref<engine::Image> waterActivityImage, foodActivityImage, exerciseActivityImage, washActivityImage;
  // ---- the rewarded bonus offer ----
  engine::Ref<PanelFade> panelAds, panelAdsTick, panelAdsBoneImage, panelAdsCloseButton;
  engine::Ref<engine::Image> activityIcon;
  engine::Ref<engine::Text> rewardedBonus, bonesAcquiredFromActivity;
  engine::Ref<engine::GameObject> panelAdsVideoButton;
  // Where a refused grant is said to the player.
  engine::Ref<engine::Text> careMessage;
  // ---- feels bubbles ----
  std::vector<engine::Ref<engine::Transform>> feelsMinigamesSpawnPoints;

  // What the later parts of the home screen and their neighbours do; each
  // logs what it would do until the code that does it is built.
  struct Hooks {
    // The gift drawn but never opened, opened again (restored: true).
    std::function<void(bool restored)> openGift;
    // The dog handed to the wash / the exercise once started.
    std::function<void(DogActivity* activity, engine::GameObject* model)> handOverWash, handOverExercise;
    // The daily gift asked for (its answer comes to OpenGift).
    std::function<void()> askGift;
    // The feels minigames: how many the scene has, a bubble for minigame i
    // at a spawn point, minigame i started.
    std::function<int()> feelsMinigameCount;
    std::function<void(engine::Transform* at, int minigame)> spawnFeelsBubble;
    std::function<void(int minigame)> startFeelsMinigame;
    // The feels bubbles came on after being off (the feelings tutorial is
    // offered then); the tutorial's layer fills it.
    std::function<void()> feelsBubblesOn;
    // The shelter's choice of dog when it opens (-1: none); BuildDogShelter fills it.
    std::function<void(int dog)> shelterAutoSelectDog;
    // The adoption ceremony's dog; BuildAdoptionCeremony fills it.
    std::function<void(int dog)> adoptionCeremonyDog;
    // The dog's touchable zones: wash and exercise colliders on or off, and
    // the zone of a collider hit on the home screen.
    std::function<void(engine::GameObject* model, bool wash, bool exercise)> setTouchColliders;
    std::function<TouchZone(engine::GameObject* model, const engine::Collider* hit)> touchZoneOf;
    // The shelter and shop tabs unlocked (the gift tutorial).
    std::function<void()> enableNavigation;
    // The screen has started: the tutorial layer offers what is due.
    std::function<void()> offerTutorials;
  } hooks;

  // ---- read by others ----
  engine::Ref<HUD_SoundManager> hudSoundManager;

  // Where the play button leads.
  enum class PlayRoute { Matchmaking, GameplayTutorial, SkillsTutorial };
  // By the tutorials the backend has reported (its tutorial-id store).
  static PlayRoute RouteOfPlay(bool gameplayTutorialReported, bool skillsTutorialReported);

  // ---- start, header ----
  static int EvaluatePlayerLevel(long long eloPoints);
  void RefreshPlayerData();
  void EnablePlayButton();
  void HandleRemoteUpdate();

  // ---- panels ----
  void DogAdopted();
  void ShowNavigation(bool enabled);
  void ShowPlayerData(bool enabled);
  void ShowDogAdoptedPanel(bool enabled);
  void ShowDebugPanel(bool enabled);
  void ShowOptionsPanel(bool enabled);
  void TutorialEnableNavigation();

  // ---- tabs ----
  void NavigationOnClickHome();
  void NavigationOnClickShop();
  void NavigationOnClickDogShelter();
  void NavigationOnClickNotUnlockedDog();

  // ---- information pop-ups ----
  void ShowInfoButton(engine::GameObject* infoGo);
  void ShowOnlyInfoButton(engine::GameObject* infoGo);
  void CloseInfo();

  // ---- play and matchmaking ----
  void OnClickButton();
  void StartMatchmaking();
  void CancelMatchmaking();
  void OnMatchFound();
  void OnMatchMakingCanceled();
  void ClickOnDog() {}

  // ---- debug hacks (their handlers exist only with the debug tools) ----
  void ToggleHacks();
#if GLORP_DEBUG_TOOLS
  void Hack_TutorialIntro();
  void Hack_TutorialGameplay();
  void Hack_TutorialSkill();
  void TestPostMatchMinigames();
  void Hack_GetMoney();
  void Hack_DogState();
  void SelectInput(int id);
#endif

  // ---- the dog panel, carousel, sleep and taps ----
  void RefreshDogInfo();
  void RefreshDogInfo(int id);
  void SelectDog(int id);
  void SetActiveCurrentDog(bool enabled);
  DogAnimator* GetCurrentDogAnimator() const;
  void SelectNextDog();
  void SelectPreviousDog();
  int GetNewActiveDog(bool goForward) const;
  void RefreshCarrouselDogs();
  void CheckIfDogShouldSleep();
  void WakeUp();
  void OnDogTouched(const Zelvo::In::TouchExPtr& touch);
  void SoundsUpdate(bool activate);

  // ---- care ----
  void GiveDogFood();
  void GiveDogDrink();
  void GiveDogWash();
  void GiveDogExercise();
  void StartFoodActivity();
  void StartWaterActivity();
  void StartWashActivity();
  void StartExerciseActivity();
  void EnableActivityPanel();
  // "ActivityFinished": the gift ends with extra true and goes straight home;
  // a care activity leads to the bonus offer.
  void HideActivityPanel(bool extra);
  void RefreshActivitiesNotification();
  // ---- the gift (its code reached through hooks) ----
  void UnlockGift(engine::GameObject* infoGo);
  void ShowInfoGift(engine::GameObject* infoGo);
  void OpenGift(bool restored);
  // The gift's answer: granted, the opening has started and the home view
  // gives way to it; refused, the home view stays.
  void GiftAnswered(DogActivity* gift, bool granted);
  // ---- the rewarded bonus and the interstitials ----
  void ShowRewardedAdPanel();
  void WathRewardedAd();
  void RewardedAdClosed(bool completed);
  void HideRewarededAdPanel();
  void SendActivityDiscardRewardedAnalytics();
  engine::Routine ActivatePanelAds();
  engine::Routine Bounce(engine::Ref<engine::GameObject> goToScale, float minScale, float maxScale, float timeToScale);
  // ---- feels minigames ----
  void PlayFeelsMinigame(int i);
  void FeelsMinigameEnded();
  engine::Routine DelayFeelsMinigame(int i);

  // ---- read-back ----
  int CurrentDog() const { return _currentDog; }
  bool CurrentDogIsAdopted() const { return _currentDogIsAdopted; }
  bool FeelMinigamesEnabled() const { return _feelMinigamesEnabled; }
  bool InputWaitingServerResponse() const { return _inputWaitingServerResponse; }
  void SetInputWaitingServerResponse(bool waiting) { _inputWaitingServerResponse = waiting; }
  const std::optional<std::string>& CurrentCountryLoaded() const { return _currentCountryLoaded; }
  int CountryLookups() const { return countryLookups_; }
  engine::GameObject* CurrentActiveInfo() const { return _currentActiveInfo.Get(); }
  int HackState() const { return hackState; }
  const std::optional<Zelvo::DateTime>& ServerUTCTime() const { return _serverUTCTime; }
  DogActivity* CurrentActivity() const { return _currentActivity.Get(); }
  int CurrentRewardedBonus() const { return _currentRewardedBonus; }
  bool ListeningRewardedAd() const { return listeningRewarded_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void Subscribe();
  void StepCarouselTo(int id);
  void SetTabs(engine::GameObject* active, float activeScale);
  void ClickTab(const engine::Ref<engine::Animator>& animator);
  void FirstAction(const std::string& action);
  void FeelsBubblesOff();
  void FeelsBubblesOn();
  void FadeOutIfActive(const engine::Ref<PanelFade>& panel);
  void UnlockCardsOfLevel();
  void AdaptToScreen(float width, float height);
  void SaveServerTime(Zelvo::DateTime serverTime);
  std::string Message(std::string_view id, std::string_view fallback) const;
  engine::GameObject* DogModel(int id) const;
  bool IsAdopted(int id) const;
  int CatalogueSize() const;
  DogFeelings* CurrentFeelings();
  bool CurrentDogSleeping();
  // The four care buttons' shared steps, and a start operation's.
  void GiveCare(const char* firstAction, void (DogAnimator::*flag)(), void (HUD_MainMenu::*start)(),
                const char* startName);
  void BeginActivity(DogActivity* activity);
  void StartHandedOver(DogActivity* activity, const std::function<void(DogActivity*, engine::GameObject*)>& handOver,
                       const char* missing);
  void InterstitialRule();
  void SendActivityEnd(bool rewarded);
  void BackHome();
  void ShowCareMessage(const std::string& text);
  void UpdateFeelsBubbles();

  int _currentDog = 0;
  engine::Ref<DogAnimator> _currentDogAnimator;
  engine::Ref<DogSounds> _currentDogSounds;
  bool _currentDogIsAdopted = false;
  bool _feelMinigamesEnabled = false;
  engine::Vector3 _homeGoBaseScale{1, 1, 1}, _dogShelterGoBaseScale{1, 1, 1}, _shopGoBaseScale{1, 1, 1};
  engine::Ref<engine::Animator> _homeAnimator, _dogShelterAnimator, _shopAnimator;
  std::optional<std::string> _currentCountryLoaded;
  engine::Ref<engine::GameObject> _currentActiveInfo;
  bool _inputWaitingServerResponse = false;
  std::optional<Zelvo::DateTime> _serverUTCTime;
  float _elapsedTimeSinceLastServerTimeRequest = 0;
  int hackState = 0;
  int countryLookups_ = 0;
  engine::Ref<DogActivity> _currentActivity;
  float _timeToSpawnFeelMinigame = 0;
  int _currentRewardedBonus = 0;
  bool listeningRewarded_ = false;
};
