// The home screen's care: the four care buttons start their activities, the
// end of one offers the rewarded bonus, interstitials come after every few
// offers and feels minigames, and the buttons' badges follow the dog's
// needs. The gift is reached through hooks the scene fills; the feels
// bubbles spawn nothing until their hooks are filled.
#include <string>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/game_object.h"
#include "engine/time/time.h"
#include "framework/core/easing.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/ads/ad_mob_provider.h"
#include "framework/services/ads/ads_manager.h"
#include "game/care/dog_activity.h"
#include "game/care/food_activity.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/match_analytics.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/hud_activity_button.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/hud_sound_manager.h"

namespace {

// Null until the data manager exists. The pointer leads into the manager's own game data, so a
// write through it, such as InterstitialRule's count, changes the record itself.
Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

// The dog the record names as selected, or null with no record or an index outside DogsData: with
// 3 dogs, 0 to 2 give a dog, -1 and 3 give null. The gift handlers read its victories and must
// handle the null.
const Data::PlayerDogData* SelectedDog() {
  const Data::GameData* record = Record();
  if (!record || record->SelectedDog < 0 || static_cast<std::size_t>(record->SelectedDog) >= record->DogsData.size())
    return nullptr;
  return &record->DogsData[static_cast<std::size_t>(record->SelectedDog)];
}

Zelvo::Ads::AdMobProvider* AdMob() {
  Zelvo::Ads::AdsManager* ads = Comp::MainGame::adsManager;
  return ads ? ads->GetAdMobProvider() : nullptr;
}

// The panel helpers here pass over an empty reference, so a scene without one of the panels still
// runs the remaining steps of a sequence.
void Enable(const engine::Ref<PanelFade>& panel) {
  if (PanelFade* p = panel.Get()) p->Enable({});
}

void Disable(const engine::Ref<PanelFade>& panel) {
  if (PanelFade* p = panel.Get()) p->Disable();
}

// Switches the panel's object directly instead of calling its Enable or Disable. ActivatePanelAds
// uses it to reset the offer's parts before showing them one by one.
void SetPanelActive(const engine::Ref<PanelFade>& panel, bool active) {
  if (PanelFade* p = panel.Get()) p->gameObject()->SetActive(active);
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->text = std::move(text);
}

}  // namespace

// ---- care buttons ----

void HUD_MainMenu::GiveDogFood() {
  GiveCare("Food Activity", &DogAnimator::StartFoodActivity, &HUD_MainMenu::StartFoodActivity, "StartFoodActivity");
}
void HUD_MainMenu::GiveDogDrink() {
  GiveCare("Water Activity", &DogAnimator::StartFoodActivity, &HUD_MainMenu::StartWaterActivity, "StartWaterActivity");
}
void HUD_MainMenu::GiveDogWash() {
  GiveCare("Wash Activity", &DogAnimator::StartBathActivity, &HUD_MainMenu::StartWashActivity, "StartWashActivity");
}
void HUD_MainMenu::GiveDogExercise() {
  GiveCare("Exercise Activity", &DogAnimator::StartExerciseActivity, &HUD_MainMenu::StartExerciseActivity,
           "StartExerciseActivity");
}

// The shared path of the four buttons: hold the bones, swap the home view for the activity's, set
// the dog's animator flag, then start. startName must name the same method as start, because a
// sleeping dog takes the delayed call by name and an awake one the direct call.
void HUD_MainMenu::GiveCare(const char* firstAction, void (DogAnimator::*flag)(), void (HUD_MainMenu::*start)(),
                            const char* startName) {
  // UnlockGift sets this flag while a gift's answer is awaited. A care activity started meanwhile
  // would compete with the gift for the panels and _currentActivity, so the tap is dropped.
  if (_inputWaitingServerResponse) return;
  // The bones the activity pays wait on the counter until the offer closes.
  if (CoinIndicator* bones = softCoinIndicator.Get()) bones->SetAutoTrigger(false);
  EnableActivityPanel();
  SoundsUpdate(false);
  Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, false);
  FirstAction(firstAction);
  if (DogAnimator* dog = _currentDogAnimator.Get()) (dog->*flag)();
  // A sleeping dog is woken first and gets one second before the start. The panels have already
  // changed by then, so the home buttons are out of the way during the wait.
  if (IsAdopted(_currentDog) && CurrentDogSleeping()) {
    WakeUp();
    Invoke(startName, 1);
    return;
  }
  (this->*start)();
}

// BackHome is the counterpart that brings the three home panels back. A path that leaves an
// activity has to reach it or repeat its steps, or the player is left without the home view.
void HUD_MainMenu::EnableActivityPanel() {
  Disable(mainMenuPanel);
  Disable(navigationPanel);
  Disable(playerDataPanel);
  FeelsBubblesOff();
  SetPanelActive(activitiesPanel, true);
}

// BeginActivity also deals with a missing activity, so the null check here only guards the handing
// over of the dog. SetDog comes after StartActivity, and the water activity keeps the same order.
void HUD_MainMenu::StartFoodActivity() {
  FoodActivity* food = foodActivity.Get();
  BeginActivity(food);
  if (food) food->SetDog(_currentDogAnimator.Get());
}

void HUD_MainMenu::StartWaterActivity() {
  WaterActivity* water = waterActivity.Get();
  BeginActivity(water);
  if (water) water->SetDog(_currentDogAnimator.Get());
}

void HUD_MainMenu::StartWashActivity() {
  StartHandedOver(washActivity.Get(), hooks.handOverWash, "the wash would take the dog's touch zones and home behaviour");
}

void HUD_MainMenu::StartExerciseActivity() {
  StartHandedOver(exerciseActivity.Get(), hooks.handOverExercise, "the exercise would take the dog and its sounds");
}

// For activities started through the base class: the dog's model goes through a hook once the
// activity runs. With the hook unfilled the activity still starts, and only a log line marks the
// missing handover.
void HUD_MainMenu::StartHandedOver(DogActivity* activity,
                                   const std::function<void(DogActivity*, engine::GameObject*)>& handOver,
                                   const char* missing) {
  BeginActivity(activity);
  if (!activity) return;
  if (handOver)
    handOver(activity, DogModel(_currentDog));
  else
    engine::Log::Info(std::string("HUD_MainMenu: ") + missing + " here");
}

// Common start of the care activities. It cancels delayed calls before anything else, so a
// ShowRewardedAdPanel or CheckIfDogShouldSleep still pending from the previous activity can't fire
// during this one.
void HUD_MainMenu::BeginActivity(DogActivity* activity) {
  // What the start leaves pending of the screen goes: the sleep check, any delayed call.
  CancelInvoke();
  StopAllRoutines();
  // GiveCare has already held the bones, hidden the home panels and stopped the idle breakers.
  // Without an activity no end would ever undo that, so it is undone here before returning.
  if (!activity) {
    engine::Log::Warning("HUD_MainMenu: the scene has no activity for this care button; back home");
    if (CoinIndicator* bones = softCoinIndicator.Get()) bones->SetAutoTrigger(true);
    SetPanelActive(activitiesPanel, false);
    Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, true);
    BackHome();
    return;
  }
  // Set before StartActivity, so the activity is already the current one if its start leads back
  // into this screen. HideActivityPanel, the offer and the analytics all work from this reference.
  _currentActivity = activity;
  activity->StartActivity();
}

// ---- the end of an activity ----

void HUD_MainMenu::HideActivityPanel(bool extra) {
  // The dog counts as awake up to this moment. The stamp is written before the sleep check is
  // scheduled, so the check five seconds later finds the new time.
  if (DogFeelings* feelings = CurrentFeelings()) feelings->timeLastAwake = Zelvo::DateTime::Now();
  Invoke("CheckIfDogShouldSleep", 5);
  if (DogActivity* activity = _currentActivity.Get()) activity->EndActivity();
  // The gift has no bonus offer and returns to the home view at once. For a care activity the home
  // panels stay hidden until the offer is closed, by RewardedAdClosed or HideRewarededAdPanel.
  if (extra) {
    if (PanelFade* panel = activitiesPanel.Get();
        panel && panel->gameObject()->activeInHierarchy() && panel->enabled())
      panel->Disable();
    RefreshActivitiesNotification();
    if (PanelFade* home = mainMenuPanel.Get()) home->gameObject()->SetActive(true);
    if (PanelFade* bar = navigationPanel.Get()) bar->gameObject()->SetActive(true);
    Enable(playerDataPanel);
  } else {
    // Called by name, so it belongs to the calls CancelInvoke drops: a care activity begun within
    // these 2.5 seconds removes the offer of the one before.
    Invoke("ShowRewardedAdPanel", 2.5f);
  }
  Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, true);
  FeelsBubblesOn();
}

// ---- the rewarded bonus offer ----

void HUD_MainMenu::ShowRewardedAdPanel() {
  // The offer's picture and factor by the activity; any other keeps both.
  using Type = DogActivity::ActivityType;
  // Each row ties an activity type to the member holding its picture and to its factor. The table
  // is built on every call, so the factors are read from Remote each time. A new care activity
  // needs its row here and a case in SendActivityEnd.
  const struct {
    Type type;
    engine::Ref<engine::Image> HUD_MainMenu::*picture;
    int factor;
  } offers[] = {
      {Type::Water, &HUD_MainMenu::waterActivityImage, Remote::rewardedAdMultiplierFoodWater},
      {Type::Food, &HUD_MainMenu::foodActivityImage, Remote::rewardedAdMultiplierFoodWater},
      {Type::Exercise, &HUD_MainMenu::exerciseActivityImage, Remote::rewardedAdMultiplierExercise},
      {Type::Wash, &HUD_MainMenu::washActivityImage, Remote::rewardedAdMultiplierWash},
  };
  if (const DogActivity* activity = _currentActivity.Get())
    for (const auto& offer : offers) {
      if (offer.type != activity->currentActivity) continue;
      _currentRewardedBonus = offer.factor;
      const engine::Image* picture = (this->*offer.picture).Get();
      if (engine::Image* icon = activityIcon.Get(); icon && picture) icon->sprite = picture->sprite;
    }
  SetText(rewardedBonus, "x" + std::to_string(_currentRewardedBonus));
  StartRoutine(ActivatePanelAds());
  // The flag keeps a single registration however often the offer is shown. A second one would call
  // RewardedAdClosed twice for one video and ask for the bonus twice.
  if (!listeningRewarded_) {
    listeningRewarded_ = true;
    Zelvo::Notifications<bool>::AddListener(Zelvo::Ads::AdsManager::Event_RewardedAdCompleted,
                                            Zelvo::Callback<bool>::Bind<&HUD_MainMenu::RewardedAdClosed>(this));
  }
}

// Plays the offer in steps: the empty panel, the tick after 0.5 s, the bone after 1 s, and the
// count from 1.5 s. It reads the bones still queued on the counter, which works because GiveCare
// turned their automatic release off.
engine::Routine HUD_MainMenu::ActivatePanelAds() {
  if (HUD_SoundManager* sounds = hudSoundManager.Get()) sounds->PlayActivityEnd(true);
  SetText(bonesAcquiredFromActivity, "");
  // The parts are switched off before the panel itself comes on, otherwise those left from the
  // last offer would show for a moment.
  SetPanelActive(panelAdsTick, false);
  SetPanelActive(panelAdsBoneImage, false);
  SetPanelActive(panelAdsCloseButton, false);
  SetPanelActive(panelAds, true);
  co_await engine::WaitForSeconds{0.5f};
  Enable(panelAdsTick);
  co_await engine::WaitForSeconds{0.5f};
  Enable(panelAdsBoneImage);
  co_await engine::WaitForSeconds{0.5f};
  auto queued = [this] {
    const CoinIndicator* bones = softCoinIndicator.Get();
    return bones ? bones->GetCoinsInQueue() : 0;
  };
  // The queue is read again on every pass, so bones arriving during the count are included. With 3
  // queued it shows +0, +1 and +2, a tenth of a second each, and the line after the loop sets the
  // final +3.
  for (int i = 0; i < queued(); ++i) {
    SetText(bonesAcquiredFromActivity, "+" + std::to_string(i));
    co_await engine::WaitForSeconds{0.1f};
  }
  SetText(bonesAcquiredFromActivity, "+" + std::to_string(queued()));
  // Started as its own routine and not awaited, so the close button appears together with the
  // video button's bounce. Until then the count has run undisturbed by that button.
  StartRoutine(Bounce(panelAdsVideoButton, 1, 1.3f, 0.2f));
  Enable(panelAdsCloseButton);
}

// Scales up to maxScale and back within twice timeToScale, x and y only. The object is held by
// value, so the reference lives in the routine across its waits, and it is looked up again at each
// step in case it has gone. minScale must not exceed maxScale, as std::clamp requires.
engine::Routine HUD_MainMenu::Bounce(engine::Ref<engine::GameObject> goToScale, float minScale, float maxScale,
                                     float timeToScale) {
  auto scale = [&goToScale](float s) {
    if (engine::GameObject* go = goToScale.Get()) {
      const engine::Vector3 v = go->transform()->localScale();
      go->transform()->SetLocalScale({s, s, v.z});
    }
  };
  const Zelvo::Easing::Back ease;
  scale(minScale);
  for (float elapsed = 0; elapsed < timeToScale; elapsed += engine::Time::DeltaTime()) {
    // Back easing overshoots its target, and the clamp cuts that off. From 1 to 1.3, an eased
    // value of 1.1 would give 1.33 and is held at 1.3.
    scale(std::clamp(minScale + ease.EaseOut(elapsed / timeToScale) * (maxScale - minScale), minScale, maxScale));
    co_await engine::NextFrame{};
  }
  // Sets the exact end value, since the last frame of the loop usually stops short of timeToScale.
  // It also makes a timeToScale of zero work: both loops are skipped and nothing is divided by it.
  scale(maxScale);
  for (float elapsed = 0; elapsed < timeToScale; elapsed += engine::Time::DeltaTime()) {
    scale(std::clamp(maxScale + ease.EaseIn(elapsed / timeToScale) * (minScale - maxScale), minScale, maxScale));
    co_await engine::NextFrame{};
  }
  scale(minScale);
}

// With a video loaded, the rest happens in RewardedAdClosed when the completion notification
// arrives. Without one, that method is called directly with false, so the player still gets home
// and the listener is removed.
void HUD_MainMenu::WathRewardedAd() {
  Disable(panelAds);
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->EndActivity();
  Zelvo::Ads::AdMobProvider* admob = AdMob();
  if (admob && admob->IsRewardedAdLoaded()) {
    admob->PlayRewardedAd();
    return;
  }
  engine::Log::Info("HUD_MainMenu: no rewarded video loaded; one is asked for and no bonus is paid");
  if (admob) admob->LoadRewardedAd();
  RewardedAdClosed(false);
}

// Ends the offer after the video, completed or not. The bonus is worked out first, because it
// depends on the queued bones and SetAutoTrigger(true) further down lets them go.
void HUD_MainMenu::RewardedAdClosed(bool completed) {
  if (completed) {
    const CoinIndicator* bones = softCoinIndicator.Get();
    // The queued bones are the activity's own pay, so only the factor's surplus is added: 10
    // queued with a factor of 3 give a bonus of 20, 30 in all.
    const int bonus = (bones ? bones->GetCoinsInQueue() : 0) * (_currentRewardedBonus - 1);
    if (Net::GameSparksManager* online = MatchOnline::Manager()) {
      // The counter hears of the bonus only once the backend has granted it.
      // The grant goes once the ad's reward has reached the backend, and the
      // balance is read after it.
      online->Grant_SoftCoins(bonus, Zelvo::Callback<bool>(this, [this, bonus](bool granted) {
        if (granted) {
          Zelvo::Raise(UsedEvents::AddSoftCoins, bonus);
          if (Net::GameSparksManager* backend = MatchOnline::Manager()) backend->RefreshPlayerData({});
          return;
        }
        engine::Log::Warning("HUD_MainMenu: the backend refused the rewarded bonus of " + std::to_string(bonus) +
                             " bones; nothing was paid");
        ShowCareMessage(Message("CARE_BONUS_REFUSED", "The bonus could not be paid"));
      }));
    } else {
      engine::Log::Warning("HUD_MainMenu: no backend; the rewarded bonus of " + std::to_string(bonus) +
                           " bones is not paid");
      ShowCareMessage(Message("CARE_BONUS_REFUSED", "The bonus could not be paid"));
    }
  }
  SendActivityEnd(completed);
  FeelsBubblesOn();
  if (CoinIndicator* bones = softCoinIndicator.Get()) bones->SetAutoTrigger(true);
  if (listeningRewarded_) {
    listeningRewarded_ = false;
    Zelvo::Notifications<bool>::RemoveListener(Zelvo::Ads::AdsManager::Event_RewardedAdCompleted,
                                               Zelvo::Callback<bool>::Bind<&HUD_MainMenu::RewardedAdClosed>(this));
  }
  if (Zelvo::Ads::AdMobProvider* admob = AdMob()) admob->LoadRewardedAd();
  BackHome();
}

// The offer declined. The listener goes, so a rewarded video completed later can't pay for this
// offer. Unlike RewardedAdClosed, this path counts towards the next interstitial.
void HUD_MainMenu::HideRewarededAdPanel() {
  Disable(panelAds);
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->EndActivity();
  if (listeningRewarded_) {
    listeningRewarded_ = false;
    Zelvo::Notifications<bool>::RemoveListener(Zelvo::Ads::AdsManager::Event_RewardedAdCompleted,
                                               Zelvo::Callback<bool>::Bind<&HUD_MainMenu::RewardedAdClosed>(this));
  }
  BackHome();
  if (CoinIndicator* bones = softCoinIndicator.Get()) bones->SetAutoTrigger(true);
  FeelsBubblesOn();
  InterstitialRule();
  SendActivityDiscardRewardedAnalytics();
}

void HUD_MainMenu::SendActivityDiscardRewardedAnalytics() { SendActivityEnd(false); }

// Refreshes the badges before the home panels return, so the buttons appear with the dog's present
// needs.
void HUD_MainMenu::BackHome() {
  RefreshActivitiesNotification();
  if (PanelFade* home = mainMenuPanel.Get()) home->gameObject()->SetActive(true);
  if (PanelFade* bar = navigationPanel.Get()) bar->gameObject()->SetActive(true);
  Enable(playerDataPanel);
}

void HUD_MainMenu::ShowCareMessage(const std::string& text) {
  if (engine::Text* label = careMessage.Get()) {
    label->text = text;
    label->gameObject()->SetActive(true);
  }
}

// Reports the end of the current care activity with the dog's name and whether the bonus was
// earned. It relies on _currentActivity staying set after the activity has ended; without one
// nothing is sent.
void HUD_MainMenu::SendActivityEnd(bool rewarded) {
  const DogActivity* activity = _currentActivity.Get();
  if (!activity) return;
  std::unique_ptr<Analytics_Events::Event> event;
  // A generic lambda, because the setters are called on the concrete event type before the pointer
  // is moved into the base one. Without a record or a dog list the name is sent empty.
  auto fill = [&](auto made) {
    const Data::GameData* record = Record();
    const DogInfo* info = record && dogList ? dogList->GetDog(record->SelectedDog) : nullptr;
    made->SetDog_Name(info ? info->developmentName : std::string());
    made->SetRewarded(rewarded);
    event = std::move(made);
  };
  using Type = DogActivity::ActivityType;
  switch (activity->currentActivity) {
    case Type::Water: fill(std::make_unique<Analytics_Events::Activity_Water_End>()); break;
    case Type::Food: fill(std::make_unique<Analytics_Events::Activity_Food_End>()); break;
    case Type::Exercise: fill(std::make_unique<Analytics_Events::Activity_Exercise_End>()); break;
    case Type::Wash: fill(std::make_unique<Analytics_Events::Activity_Wash_End>()); break;
    // Types without an end event here, the gift's among them, report nothing.
    default: return;
  }
  MatchAnalytics::Report(std::move(event));
}

// After every few offers declined and feels minigames: an interstitial, when one is loaded.
void HUD_MainMenu::InterstitialRule() {
  Data::GameData* record = Record();
  if (!record) return;
  int count = record->InterstitialCount + 1;
  Zelvo::Ads::AdMobProvider* admob = AdMob();
  const int trigger = Zelvo::Game::Blackboard().GetVariable<int>(BlackBoardVariables::InterstitialTriggerCount, true);
  if (admob && count >= trigger && admob->IsAdLoaded()) {
    Zelvo::Game::Blackboard().SetVariable(
        BlackBoardVariables::InterstitialTriggerCount,
        engine::Random::Range(Remote::interstitial_Count_Min, Remote::interstitial_Count_Max), true);
    admob->PlayAd();
    // Reset only when an ad was played. If none was loaded the count keeps growing past the
    // trigger, so the interstitial stays due and comes on the next occasion that finds one ready.
    count = 0;
  } else if (admob && !admob->IsAdLoaded()) {
    admob->LoadAd();
  }
  record->InterstitialCount = count;
}

// ---- badges ----

void HUD_MainMenu::RefreshActivitiesNotification() {
  if (!IsAdopted(_currentDog)) return;
  const Data::GameData* record = Record();
  if (!record) return;
  using Need = DogHealth::HealthStates;
  const struct {
    const engine::Ref<HUD_ActivityButton>* button;
    bool enabled;
  } buttons[] = {
      {&foodActivityButton, record->IsOutOfHealth(Need::HUNGRY)},
      {&waterActivityButton, record->IsOutOfHealth(Need::THIRSTY)},
      {&exerciseActivityButton, record->IsOutOfHealth(Need::OUT_OF_FIT)},
      {&washActivityButton, record->IsOutOfHealth(Need::DIRTY)},
      {&giftActivityButton, record->IsGiftEnabled()},
  };
  for (const auto& b : buttons)
    if (HUD_ActivityButton* button = b.button->Get()) button->EnableButton(b.enabled, false);
}

// ---- the gift ----

void HUD_MainMenu::ShowInfoGift(engine::GameObject* infoGo) {
  const Data::PlayerDogData* dog = SelectedDog();
  if (dog && dog->victories < GlobalVariables::victoriesToOpenGift) ShowInfoButton(infoGo);
}

// Too few victories, or no selected dog, leads to the explanation instead of the gift. Otherwise
// the request goes out and GiftAnswered continues from the reply.
void HUD_MainMenu::UnlockGift(engine::GameObject* infoGo) {
  if (_inputWaitingServerResponse) return;
  const Data::PlayerDogData* dog = SelectedDog();
  if (!dog || dog->victories < GlobalVariables::victoriesToOpenGift) {
    ShowInfoButton(infoGo);
    return;
  }
  if (hooks.askGift) {
    // Set before the hook runs: if the answer came back within the call, GiftAnswered would clear
    // the flag first and setting it afterwards would block the care buttons for good.
    _inputWaitingServerResponse = true;
    hooks.askGift();
    Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, false);
    return;
  }
  engine::Log::Info("HUD_MainMenu: the daily gift of dog " + std::to_string(_currentDog) + " would be asked for here");
}

// Must be called for a refusal too, as it frees the input that UnlockGift locked. On a grant it
// makes the gift the current activity without BeginActivity, since the opening is already running;
// HideActivityPanel(true) later ends it.
void HUD_MainMenu::GiftAnswered(DogActivity* gift, bool granted) {
  _inputWaitingServerResponse = false;
  if (!granted || !gift) {
    Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, true);
    return;
  }
  Disable(mainMenuPanel);
  Disable(navigationPanel);
  Disable(playerDataPanel);
  SetPanelActive(activitiesPanel, true);
  FeelsBubblesOff();
  _currentActivity = gift;
}

void HUD_MainMenu::OpenGift(bool restored) {
  if (hooks.openGift) {
    hooks.openGift(restored);
    return;
  }
  engine::Log::Info(std::string("HUD_MainMenu: a gift ") + (restored ? "drawn but never opened" : "") +
                    " would open here");
}

// ---- feels minigames ----

void HUD_MainMenu::UpdateFeelsBubbles() {
  if (!_feelMinigamesEnabled) {
    // Kept at zero while bubbles are off, so the first update after they come on is already due
    // for a bubble.
    _timeToSpawnFeelMinigame = 0;
    return;
  }
  _timeToSpawnFeelMinigame -= engine::Time::DeltaTime();
  if (_timeToSpawnFeelMinigame > 0) return;
  // Nothing to spawn until the minigames come: no bubble, no draw.
  const int minigames = hooks.feelsMinigameCount ? hooks.feelsMinigameCount() : 0;
  // Leaves the timer expired, so the conditions are tried again on every update and a bubble comes
  // as soon as they all hold. It also keeps the random draws below from getting an empty range.
  if (!hooks.spawnFeelsBubble || minigames <= 0 || feelsMinigamesSpawnPoints.empty()) return;
  const int point = engine::Random::Range(0, static_cast<int>(feelsMinigamesSpawnPoints.size()));
  hooks.spawnFeelsBubble(feelsMinigamesSpawnPoints[static_cast<std::size_t>(point)].Get(),
                         engine::Random::Range(0, minigames));
  _timeToSpawnFeelMinigame =
      engine::Random::Range(GlobalVariables::feelMinigameSpawnMinTime, GlobalVariables::feelMinigameSpawnMaxTime);
}

// Follows the care buttons' pattern: home view away, idle breakers and bubbles off, and a sleeping
// dog woken with a second's delay. FeelsMinigameEnded reverses these steps.
void HUD_MainMenu::PlayFeelsMinigame(int i) {
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->PlayFeelsAnimations();
  Disable(mainMenuPanel);
  Disable(navigationPanel);
  Disable(playerDataPanel);
  Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, false);
  FeelsBubblesOff();
  if (IsAdopted(_currentDog) && CurrentDogSleeping()) {
    WakeUp();
    // A routine instead of a delayed call by name, because the minigame's number has to be carried
    // through the wait.
    StartRoutine(DelayFeelsMinigame(i));
    return;
  }
  if (hooks.startFeelsMinigame) hooks.startFeelsMinigame(i);
  else engine::Log::Info("HUD_MainMenu: feels minigame " + std::to_string(i) + " would start here");
}

engine::Routine HUD_MainMenu::DelayFeelsMinigame(int i) {
  co_await engine::WaitForSeconds{1};
  if (hooks.startFeelsMinigame) hooks.startFeelsMinigame(i);
  else engine::Log::Info("HUD_MainMenu: feels minigame " + std::to_string(i) + " would start here");
}

// Counts the minigame towards the interstitial, then restores the home view. The awake time is
// stamped before RefreshDogInfo, so the panel is refreshed from the updated feelings.
void HUD_MainMenu::FeelsMinigameEnded() {
  InterstitialRule();
  Enable(mainMenuPanel);
  Enable(navigationPanel);
  Enable(playerDataPanel);
  if (DogAnimator* dog = _currentDogAnimator.Get()) {
    dog->StopFeelsMinigamesAnimations();
    dog->StopLookAt();
  }
  if (DogFeelings* feelings = CurrentFeelings()) feelings->timeLastAwake = Zelvo::DateTime::Now();
  RefreshDogInfo();
  Zelvo::Raise(UsedEvents::SetIdleBreakersEnabledOrNot, true);
  FeelsBubblesOn();
}
