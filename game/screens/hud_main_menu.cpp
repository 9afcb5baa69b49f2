// The home screen's start, header, tabs, pop-ups, matchmaking and debug
// hacks. The dog panel and carousel are in hud_main_menu_dog_panel.cpp, the
// care flows' hooks in hud_main_menu_care.cpp.
#include "game/screens/hud_main_menu.h"

#include <limits>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/number_format.h"
#include "framework/core/player_prefs.h"
#include "framework/core/rich_text.h"
#include "framework/services/ads/ad_mob_provider.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/input/input_manager.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/match_analytics.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/country_flags.h"
#include "game/screens/hud_sound_manager.h"
#include "platform/remote_settings.h"

namespace {

// Points at the data manager's own record, so a write through it changes the state the rest of the
// game sees. It is null while there is no data manager, which is why the methods below test it or
// fall back to a rating of 0 and dog 0.
Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
  if (engine::GameObject* g = go.Get()) g->SetActive(active);
}

void SetScale(const engine::Ref<engine::GameObject>& go, engine::Vector3 scale) {
  if (engine::GameObject* g = go.Get()) g->transform()->SetLocalScale(scale);
}

// A missing object counts as unit scale, so the base scales that Start saves are usable even when
// a tab is not assigned.
engine::Vector3 ScaleOf(const engine::Ref<engine::GameObject>& go) {
  const engine::GameObject* g = go.Get();
  return g ? g->transform()->localScale() : engine::Vector3{1, 1, 1};
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->text = std::move(text);
}

void Enable(const engine::Ref<PanelFade>& panel) {
  if (PanelFade* p = panel.Get()) p->Enable({});
}

void Disable(const engine::Ref<PanelFade>& panel) {
  if (PanelFade* p = panel.Get()) p->Disable();
}

// Switches the panel's object on directly, without going through the fade's own Enable. The two
// are not interchangeable, so keep whichever one a caller uses.
void Activate(const engine::Ref<PanelFade>& panel) {
  if (PanelFade* p = panel.Get()) p->gameObject()->SetActive(true);
}

// Reads the object's own flag, not its parents', so a panel under a hidden parent can still count
// as active. An unassigned panel counts as inactive.
bool PanelActive(const engine::Ref<PanelFade>& panel) {
  const PanelFade* p = panel.Get();
  return p && p->gameObject()->activeSelf();
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (engine::Button* b = button.Get()) b->interactable = interactable;
}

// The rating as the 32-bit number the backend's matchmaking takes: saturated.
int Elo32(std::int64_t elo) {
  // The clamp has to come before the cast. A rating of 3,000,000,000 becomes 2,147,483,647 here,
  // while a bare cast would wrap it to -1,294,967,296 and match the player with the lowest
  // ratings.
  return static_cast<int>(std::clamp<std::int64_t>(elo, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Without a scene loader the player stays on the current scene and only a warning is logged, so
// callers get no sign that nothing was loaded.
void LoadScene(std::string_view name, float minTime) {
  if (SceneLoader* loader = Comp::MainGame::sceneLoader) {
    loader->LoadScene(name, minTime);
    return;
  }
  engine::Log::Warning("HUD_MainMenu: no scene loader; the scene \"" + std::string(name) + "\" is not loaded");
}

}  // namespace

// ---- start ----

void HUD_MainMenu::Start() {
  // 1.
  hudSoundManager = gameObject()->GetComponent<HUD_SoundManager>();
  Zelvo::Raise(UsedEvents::DisableLoadingScreen);
  // 2.
  Subscribe();
  // 3.
  const Data::GameData* record = Record();
  // With no record the header is built from a rating of 0, so the level label still gets a value.
  const std::int64_t elo = record ? record->EloPoints : 0;
  if (Net::GameSparksManager* online = MatchOnline::Manager())
    SetText(playerName, Zelvo::EscapeRichText(online->DisplayName()));
  SetText(playerLevel, Zelvo::NumberFormat::ToString(EvaluatePlayerLevel(elo)));
  // 4.
  _currentDog = record ? record->SelectedDog : 0;
  // Start goes through the same switch as the tabs do, which sets the flag that keeps later calls
  // from running the hook a second time.
  FeelsBubblesOn();
  RefreshDogInfo(_currentDog);
  if (engine::Image* home = homeButton.Get(); home && _currentDog >= 0 &&
                                              static_cast<std::size_t>(_currentDog) < dogHomeButtons.size())
    home->sprite = dogHomeButtons[static_cast<std::size_t>(_currentDog)];
  RefreshCarrouselDogs();
  // 5.
  _homeGoBaseScale = ScaleOf(homeGO);
  _dogShelterGoBaseScale = ScaleOf(dogShelterGO);
  _shopGoBaseScale = ScaleOf(shopPanelGO);
  // Must follow the three base scales saved just above. SetTabs writes them back to every tab
  // before enlarging the active one, so saving them afterwards would record the enlarged home tab
  // as its normal size.
  SetTabs(homeGO.Get(), _homeScaleWhenButtonActive);
  // 6.
  auto animatorOf = [](const engine::Ref<engine::GameObject>& tab) -> engine::Animator* {
    engine::GameObject* go = tab.Get();
    engine::Animator* animator = go ? go->GetComponent<engine::Animator>() : nullptr;
    // A missing tab and a tab without an animator both end here. Start carries on, and ClickTab
    // later skips the null reference, so only the click animation is lost.
    if (!animator) engine::Log::Error("Animator not found!");
    return animator;
  };
  _homeAnimator = animatorOf(homeGO);
  _dogShelterAnimator = animatorOf(dogShelterGO);
  _shopAnimator = animatorOf(shopPanelGO);
  // The tabs are authored locked; an account past the gift tutorial (an
  // interrupted one included) finds them open at every start.
  if (const Net::GameSparksManager* online = MatchOnline::Manager(); online && online->Tutorial_Gift())
    TutorialEnableNavigation();
  // 7.
  if (Net::GameSparksClient* online = Comp::MainGame::gamesparksManager; online && online->IsPlayerAuthenticated())
    SetInteractable(playButton, true);
  // 8.
  if (ScenesNames::Gameplay().empty()) {
    // Reached only while no gameplay scene name is set. The connection lets a later settings
    // update replace the name, and the direct call after it gives matchmaking a scene to load
    // right away, even if no update arrives.
    Keep(platform::RemoteSettings::Get().Updated().Connect(this, [this] { HandleRemoteUpdate(); }));
    HandleRemoteUpdate();
  }
  // 9.
  if (Net::GameSparksClient* online = Comp::MainGame::gamesparksManager) online->RefreshPlayerData({});
  // Shows what the record holds now, without waiting for the request just made.
  // OnPlayerDataRetrieved runs the same method again when newer data is in.
  RefreshPlayerData();
  // 10.
  if (Zelvo::Ads::AdsManager* ads = Comp::MainGame::adsManager)
    if (Zelvo::Ads::AdMobProvider* admob = ads->GetAdMobProvider()) {
      admob->LoadAd();
      admob->LoadRewardedAd();
    }
  // 11.
  if (Data::GameData* data = Record(); data && !IsAdopted(data->SelectedDog)) {
    // Falls back to the adopted dog with the lowest id. If dog 3 is selected but only dogs 1 and 5
    // are adopted, dog 1 is chosen. If none is adopted, the loop ends without a change and the
    // selection stays as it was.
    for (int id = 0; id < static_cast<int>(data->DogsData.size()); ++id) {
      if (!IsAdopted(id)) continue;
      // The home button was given its sprite in step 4 for the dog selected then, so it has to be
      // set again after the selection changes.
      SelectDog(id);
      if (engine::Image* home = homeButton.Get(); home && static_cast<std::size_t>(id) < dogHomeButtons.size())
        home->sprite = dogHomeButtons[static_cast<std::size_t>(id)];
      break;
    }
  }
  // 12.
  SetActiveCurrentDog(true);
  RefreshActivitiesNotification();
  // 13.
  if (Net::GameSparksManager* online = MatchOnline::Manager())
    online->Get_ServerTime(Zelvo::Callback<Zelvo::DateTime>(this, [this](Zelvo::DateTime t) { SaveServerTime(t); }));
  // 14.
  Zelvo::Raise(UsedEvents::PlayMenuMusic);
  // 15.
  if (hooks.setTouchColliders) hooks.setTouchColliders(DogModel(_currentDog), false, true);
  // 16.
  _currentDogIsAdopted = true;
  // 17.
  UnlockCardsOfLevel();
  // 18.
  Zelvo::Blackboard& board = Zelvo::Game::Blackboard();
  // The flag carries the news of a finished match across the scene change. It is cleared before
  // the event is raised, so the coin animation runs once per match and not at each later start of
  // this screen.
  if (board.GetVariable<bool>(BlackBoardVariables::MatchPlayed, true)) {
    board.SetVariable(BlackBoardVariables::MatchPlayed, false, true);
    Zelvo::Raise(UsedEvents::AnimateSoftCoins);
  }
  // 19.
  if (const Data::GameData* data = Record(); data && data->localLootbox) OpenGift(true);
  // 20.
  AdaptToScreen(static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height()));
  // 21.
  if (hooks.offerTutorials) hooks.offerTutorials();
}

// Start calls this before it reads the record or sends any request, so events raised during the
// remaining steps already reach their handlers.
void HUD_MainMenu::Subscribe() {
  using Zelvo::Callback;
  Keep(Zelvo::Connect(UsedEvents::OnMatchFound, Callback<>::Bind<&HUD_MainMenu::OnMatchFound>(this)));
  Keep(Zelvo::Connect(UsedEvents::OnMatchMakingCanceled, Callback<>::Bind<&HUD_MainMenu::OnMatchMakingCanceled>(this)));
  Keep(Zelvo::Connect(UsedEvents::OnNetLoggedIn, Callback<>::Bind<&HUD_MainMenu::EnablePlayButton>(this)));
  Keep(Zelvo::Connect(UsedEvents::ActivityFinished, Callback<bool>::Bind<&HUD_MainMenu::HideActivityPanel>(this)));
  Keep(Zelvo::Connect(UsedEvents::OnPlayerDataRetrieved, Callback<>::Bind<&HUD_MainMenu::RefreshPlayerData>(this)));
  // A lambda instead of Bind because RefreshDogInfo can also be given a dog id, and this event
  // carries none.
  Keep(Zelvo::Connect(UsedEvents::DogDataRetrieved, Callback<>(this, [this] { RefreshDogInfo(); })));
  Keep(Zelvo::Connect(UsedEvents::OnSoundsLoopUpdate, Callback<bool>::Bind<&HUD_MainMenu::SoundsUpdate>(this)));
  Keep(Zelvo::Connect(UsedEvents::CareGrantRefused, Callback<int>(this, [this](int) {
    ShowCareMessage(Message("CARE_GRANT_REFUSED", "These bones could not be paid"));
  })));
  if (Zelvo::In::InputManager* input = Comp::MainGame::inputManager)
    Keep(input->OnTouchStart.Connect(this, [this](const Zelvo::In::TouchExPtr& touch) { OnDogTouched(touch); }));
  // These names are plain strings that callers look up at run time. Renaming a method does not
  // rename its entry, so a string changed here must also change wherever it is used.
  RegisterMethod("CheckIfDogShouldSleep", [this] { CheckIfDogShouldSleep(); });
  RegisterMethod("StartFoodActivity", [this] { StartFoodActivity(); });
  RegisterMethod("StartWaterActivity", [this] { StartWaterActivity(); });
  RegisterMethod("StartWashActivity", [this] { StartWashActivity(); });
  RegisterMethod("StartExerciseActivity", [this] { StartExerciseActivity(); });
  RegisterMethod("ShowRewardedAdPanel", [this] { ShowRewardedAdPanel(); });
}

void HUD_MainMenu::Update() {
  UpdateFeelsBubbles();
  // Unscaled time keeps this count true to real seconds when the game's time scale is slowed or
  // set to zero.
  _elapsedTimeSinceLastServerTimeRequest += engine::Time::UnscaledDeltaTime();
}

// The two fields form a pair: the time the server gave, and the seconds passed since it was
// received. Setting one without the other would make a time worked out from both wrong by the old
// count.
void HUD_MainMenu::SaveServerTime(Zelvo::DateTime serverTime) {
  _serverUTCTime = serverTime;
  _elapsedTimeSinceLastServerTimeRequest = 0;
}

// Asks the backend to unlock each card that the record does not show as unlocked and whose level
// the player has reached. At level 4, a locked card needing level 3 is requested and one needing
// level 5 is not. Nothing is written to the record here.
void HUD_MainMenu::UnlockCardsOfLevel() {
  const Data::GameData* record = Record();
  Net::GameSparksClient* online = Comp::MainGame::gamesparksManager;
  if (!record || !online) return;
  const int level = EvaluatePlayerLevel(record->EloPoints);
  for (const auto& [cardId, cardName] : GlobalVariables::Cards) {
    // A card id outside CardsData counts as still locked and goes on to the level test. The range
    // check must stay ahead of the index.
    if (cardId >= 0 && static_cast<std::size_t>(cardId) < record->CardsData.size() &&
        record->CardsData[static_cast<std::size_t>(cardId)].unlocked)
      continue;
    const auto needed = GlobalVariables::CardsLevelUnlocked.find(cardName);
    // A card with no entry in the level table gets the largest int as its level, which keeps it
    // locked instead of giving it away at level 0.
    const int neededLevel = needed == GlobalVariables::CardsLevelUnlocked.end() ? std::numeric_limits<int>::max()
                                                                               : needed->second;
    if (level >= neededLevel) online->UnlockCard(cardId);
  }
}

// Sorts screens by width over height. 1080 x 2340 gives about 0.46 and takes the narrow branch,
// 1536 x 2048 gives 0.75 and takes the wide one, and 1080 x 1920 gives about 0.56 and keeps the
// authored layout, as do exactly 0.5 and 0.6. A height of zero is turned away before the division.
void HUD_MainMenu::AdaptToScreen(float width, float height) {
  if (height <= 0) return;
  const float ratio = width / height;
  if (ratio < 0.5f) {
    for (const auto* rect : {&rectCurrencyData, &rectPlayerData, &rectDogShelter, &rectShop})
      if (engine::RectTransform* r = rect->Get()) r->SetOffsetMax({0, -80});
  } else if (ratio > 0.6f) {
    if (engine::RectTransform* r = rectTransformDogSelectorAndPlay.Get()) {
      // The wide branch multiplies the current size and shifts the current position, so a second
      // call would add to the first. Start calls it once per screen. The narrow branch sets a
      // fixed offset and can be repeated.
      r->sizeDelta = {r->sizeDelta.x, r->sizeDelta.y * scaleFactorDogSelectorPlayExtraWideDevices};
      const engine::Vector3 p = r->transform()->localPosition();
      r->transform()->SetLocalPosition({p.x, p.y + scaleVerticalOffsetDogSelectorPlayExtraWideDevices, p.z});
    }
    for (const auto& rect : rectTransformActivities) {
      engine::RectTransform* r = rect.Get();
      if (!r) continue;
      r->transform()->SetLocalScale(r->transform()->localScale() * scaleFactorActivitiesExtraWideDevices);
      const engine::Vector3 p = r->transform()->localPosition();
      r->transform()->SetLocalPosition({p.x, p.y + scaleVerticalOffseActivitiesExtraWideDevices, p.z});
    }
  }
}

// ---- header ----

int HUD_MainMenu::EvaluatePlayerLevel(long long eloPoints) { return Net::GameSparksManager::EvaluatePlayerLevel(eloPoints); }

void HUD_MainMenu::RefreshPlayerData() {
  const Data::GameData* record = Record();
  if (!record) return;
  SetText(eloText, Zelvo::NumberFormat::ToString(record->EloPoints));
  // The flag needs a lookup in the country file, so it is redone only when the code differs from
  // the last one handled. Two empty codes compare equal and also stop here, while the rating above
  // is refreshed on every call.
  if (_currentCountryLoaded == record->CountryCode) return;
  ++countryLookups_;
  if (record->CountryCode) {
    if (std::optional<std::string> flag = CountryFlags::FlagSprite(CountryFileCSV, *record->CountryCode))
      if (engine::Image* image = flagImage.Get()) image->sprite = *flag;
  }
  // Stored even when the code is empty or no sprite was found. Otherwise an unknown country would
  // be searched for again at each refresh. In both cases the flag already on screen stays.
  _currentCountryLoaded = record->CountryCode;
}

// Runs on login and again after a cancelled search. The name and level are set here too because
// Start may have filled them before the login had supplied the player's data.
void HUD_MainMenu::EnablePlayButton() {
  SetInteractable(playButton, true);
  if (Net::GameSparksManager* online = MatchOnline::Manager())
    SetText(playerName, Zelvo::EscapeRichText(online->DisplayName()));
  const Data::GameData* record = Record();
  SetText(playerLevel, Zelvo::NumberFormat::ToString(EvaluatePlayerLevel(record ? record->EloPoints : 0)));
}

void HUD_MainMenu::HandleRemoteUpdate() {
  // The second argument is the scene used when the remote settings hold no "Level" value.
  ScenesNames::SetGameplay(platform::RemoteSettings::Get().GetString("Level", "Gameplayv5"));
}

// ---- panels ----

void HUD_MainMenu::DogAdopted() {
  Disable(playerDataPanel);
  Disable(navigationPanel);
  ShowDogAdoptedPanel(true);
  if (hooks.adoptionCeremonyDog)
    hooks.adoptionCeremonyDog(_currentDog);
  else
    engine::Log::Info("HUD_MainMenu: the adoption ceremony of dog " + std::to_string(_currentDog) + " would start here");
}

void HUD_MainMenu::ShowNavigation(bool enabled) {
  if (enabled)
    Activate(navigationPanel);
  else
    Disable(navigationPanel);
}

void HUD_MainMenu::ShowPlayerData(bool enabled) {
  if (enabled)
    Enable(playerDataPanel);
  else
    Disable(playerDataPanel);
}

void HUD_MainMenu::ShowDogAdoptedPanel(bool enabled) {
  if (enabled)
    Activate(dogAdoptedPanel);
  else
    Disable(dogAdoptedPanel);
}

void HUD_MainMenu::ShowDebugPanel(bool enabled) {
  if (enabled)
    Activate(debugPanel);
  else
    Disable(debugPanel);
}

// The feelings bubbles are off while the options are open. NavigationOnClickHome can also close
// this panel and turns the bubbles back on itself, so the two paths must stay in step.
void HUD_MainMenu::ShowOptionsPanel(bool enabled) {
  if (enabled) {
    Activate(optionsPanel);
    FeelsBubblesOff();
  } else {
    Disable(optionsPanel);
    FeelsBubblesOn();
  }
}

// Undoes the authored lock on the shelter and shop tabs: the image's special material, the
// disabled button and the tooltip. Start also calls this at each start of an account past the gift
// tutorial, so it must work on tabs that were never opened in this scene.
void HUD_MainMenu::TutorialEnableNavigation() {
  for (const auto* tab : {&dogShelterGO, &shopPanelGO}) {
    engine::GameObject* go = tab->Get();
    if (!go) continue;
    if (engine::Image* image = go->GetComponent<engine::Image>()) image->SetMaterial(nullptr);
    if (engine::Button* button = go->GetComponent<engine::Button>()) button->interactable = true;
  }
  SetActive(dogShelterDisabledTooltip, false);
  SetActive(shopDisabledTooltip, false);
  if (hooks.enableNavigation) hooks.enableNavigation();
}

// ---- tabs ----

void HUD_MainMenu::SetTabs(engine::GameObject* active, float activeScale) {
  // All three tabs go back to their base size first, so the caller need not know which one was
  // enlarged before. The active scale is then set as an absolute size, not as a factor on the base
  // scale.
  SetScale(homeGO, _homeGoBaseScale);
  SetScale(dogShelterGO, _dogShelterGoBaseScale);
  SetScale(shopPanelGO, _shopGoBaseScale);
  if (active) active->transform()->SetLocalScale({activeScale, activeScale, activeScale});
  // The active tab is recognised by comparing object pointers, so callers must pass one of the
  // three tab objects itself for its label and tooltip to show.
  SetActive(homeText, active == homeGO.Get());
  SetActive(homeYetToolTip, active == homeGO.Get());
  SetActive(dogShelterText, active == dogShelterGO.Get());
  SetActive(dogShelterYetToolTip, active == dogShelterGO.Get());
  SetActive(shopPanelText, active == shopPanelGO.Get());
  SetActive(shopYetToolTip, active == shopPanelGO.Get());
}

void HUD_MainMenu::ClickTab(const engine::Ref<engine::Animator>& animator) {
  if (engine::Animator* a = animator.Get()) a->SetTrigger("Click");
}

void HUD_MainMenu::FadeOutIfActive(const engine::Ref<PanelFade>& panel) {
  if (PanelActive(panel)) Disable(panel);
}

// Raises the event on every call, even when the bubbles are already off, while FeelsBubblesOn does
// nothing unless the flag was cleared. Calls therefore need not be paired: two calls to turn them
// off are undone by one to turn them on.
void HUD_MainMenu::FeelsBubblesOff() {
  _feelMinigamesEnabled = false;
  Zelvo::Raise(UsedEvents::FeelsMinigamesBubbleDisappear);
}

void HUD_MainMenu::FeelsBubblesOn() {
  if (_feelMinigamesEnabled) return;
  _feelMinigamesEnabled = true;
  if (hooks.feelsBubblesOn) hooks.feelsBubblesOn();
}

// Reports only the first of "Play", "Shop" and "Dog Shelter" that the player picks. The flag lives
// in the record, so coming back to this screen does not start the count afresh. Without a record
// nothing is reported, since there would be nowhere to note it.
void HUD_MainMenu::FirstAction(const std::string& action) {
  Data::GameData* record = Record();
  if (!record || record->Analytics_First_Action) return;
  record->Analytics_First_Action = true;
  auto event = std::make_unique<Analytics_Events::First_Action>();
  event->SetAction(action);
  MatchAnalytics::Report(std::move(event));
}

void HUD_MainMenu::NavigationOnClickHome() {
  FadeOutIfActive(shopPanel);
  FadeOutIfActive(dogShelterPanel);
  if (_inputWaitingServerResponse) return;
  SoundsUpdate(true);
  // Switched off at once instead of through ShowOptionsPanel. The bubbles that panel had hidden
  // come back with the last call of this method.
  if (PanelFade* options = optionsPanel.Get(); options && options->gameObject()->activeSelf())
    options->gameObject()->SetActive(false);
  SetTabs(homeGO.Get(), _homeScaleWhenButtonActive);
  ClickTab(_homeAnimator);
  RefreshActivitiesNotification();
  RefreshDogInfo();
  Enable(mainMenuPanel);
  FeelsBubblesOn();
}

void HUD_MainMenu::NavigationOnClickShop() {
  // Clicks are dropped while a server answer is pending, before any panel, sound or tab has
  // changed.
  if (_inputWaitingServerResponse) return;
  FadeOutIfActive(mainMenuPanel);
  FadeOutIfActive(dogShelterPanel);
  SoundsUpdate(false);
  FeelsBubblesOff();
  SetTabs(shopPanelGO.Get(), _shopScaleWhenButtonActive);
  ClickTab(_shopAnimator);
  // Puts the list back at its origin, so the shop does not open where it was last scrolled to.
  if (engine::RectTransform* content = shopContentTransform.Get())
    content->transform()->SetLocalPosition(engine::Vector3::Zero());
  Enable(shopPanel);
  if (CoinIndicator* bones = softCoinIndicator.Get()) bones->SetAutoTrigger(true);
  FirstAction("Shop");
}

void HUD_MainMenu::NavigationOnClickDogShelter() {
  if (_inputWaitingServerResponse) return;
  FadeOutIfActive(mainMenuPanel);
  FadeOutIfActive(shopPanel);
  SoundsUpdate(false);
  FeelsBubblesOff();
  if (hooks.shelterAutoSelectDog) hooks.shelterAutoSelectDog(-1);
  SetTabs(dogShelterGO.Get(), _dogShelterScaleWhenButtonActive);
  ClickTab(_dogShelterAnimator);
  if (engine::RectTransform* content = dogShelterContentTransform.Get())
    content->transform()->SetLocalPosition(engine::Vector3::Zero());
  Enable(dogShelterPanel);
  if (CoinIndicator* bones = softCoinIndicator.Get()) bones->SetAutoTrigger(true);
  FirstAction("Dog Shelter");
}

// The play button leads here when the current dog is not adopted. Unlike a click on the shelter
// tab, it does not highlight the tab, reset the scroll position or run the auto-select hook, so
// the shelter keeps the dog the player was looking at.
void HUD_MainMenu::NavigationOnClickNotUnlockedDog() {
  FadeOutIfActive(mainMenuPanel);
  FadeOutIfActive(shopPanel);
  FeelsBubblesOff();
  Activate(dogShelterPanel);
  FirstAction("Dog Shelter");
}

// ---- information pop-ups ----

void HUD_MainMenu::ShowInfoButton(engine::GameObject* infoGo) {
  // Both ways of opening a pop-up share _currentActiveInfo and differ only in the close button
  // they show. One pop-up is tracked at a time, and CloseInfo hides the one opened last.
  if (!infoGo) return;
  infoGo->SetActive(true);
  _currentActiveInfo = infoGo;
  SetActive(closeInfoButton, true);
}

void HUD_MainMenu::ShowOnlyInfoButton(engine::GameObject* infoGo) {
  if (!infoGo) return;
  infoGo->SetActive(true);
  _currentActiveInfo = infoGo;
  SetActive(closeOnlyInfoButton, true);
}

// Serves both close buttons, so it hides both without asking which was shown. It can be called
// with nothing open.
void HUD_MainMenu::CloseInfo() {
  if (engine::GameObject* info = _currentActiveInfo.Get()) {
    info->SetActive(false);
    _currentActiveInfo = {};
  }
  SetActive(closeInfoButton, false);
  SetActive(closeOnlyInfoButton, false);
}

// ---- play and matchmaking ----

// A player reaches the tutorials through play: the gameplay tutorial until
// the backend holds tutorial 1 as reported, then the skills tutorial until
// it holds tutorial 2, then matchmaking. A report that never arrived leaves
// its tutorial to be played again.
HUD_MainMenu::PlayRoute HUD_MainMenu::RouteOfPlay(bool gameplayTutorialReported, bool skillsTutorialReported) {
  // The order of the tests matters: with tutorial 1 unreported and tutorial 2 reported, the player
  // still goes to the gameplay tutorial.
  if (!gameplayTutorialReported) return PlayRoute::GameplayTutorial;
  if (!skillsTutorialReported) return PlayRoute::SkillsTutorial;
  return PlayRoute::Matchmaking;
}

void HUD_MainMenu::OnClickButton() {
  if (_currentDogIsAdopted) {
    if (HUD_SoundManager* sounds = hudSoundManager.Get()) sounds->PlaySpecialButtonSound();
    const Net::GameSparksManager* online = MatchOnline::Manager();
    // Without an online manager the reports cannot be read, so play goes on to matchmaking instead
    // of forcing a tutorial.
    const PlayRoute route = online ? RouteOfPlay(online->IsTutorialReported(1), online->IsTutorialReported(2))
                                   : PlayRoute::Matchmaking;
    if (route == PlayRoute::GameplayTutorial) return LoadScene(ScenesNames::Tutorial_Gameplay, 0);
    if (route == PlayRoute::SkillsTutorial) return LoadScene(ScenesNames::Tutorial_Skill, 0);
    StartMatchmaking();
  } else {
    if (HUD_SoundManager* sounds = hudSoundManager.Get()) sounds->PlayPopUpSound();
    NavigationOnClickNotUnlockedDog();
  }
}

void HUD_MainMenu::StartMatchmaking() {
  // A sleeping dog is woken before the search animation and sniffing start. The adoption test
  // comes first, so the sleep state is asked only of a dog the player owns.
  if (IsAdopted(_currentDog) && CurrentDogSleeping()) WakeUp();
  SoundsUpdate(false);
  if (DogSounds* sounds = _currentDogSounds.Get()) sounds->Sniff_Loop();
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->StartMatchmaking();
  const Data::GameData* record = Record();
  if (Net::GameSparksManager* online = MatchOnline::Manager())
    online->StartMatchmaking(Elo32(record ? record->EloPoints : 0));
  Disable(mainMenuPanel);
  Disable(navigationPanel);
  Disable(playerDataPanel);
  Activate(matchmakingPanel);
  FirstAction("Play");
  FeelsBubblesOff();
  // Keeps a second search from being started while this one runs. OnMatchMakingCanceled frees the
  // button again through EnablePlayButton.
  SetInteractable(playButton, false);
  Enable(matchmakingPanel);
}

// Ends the search, the sniffing and the animation but leaves the panels alone. Those change in
// OnMatchMakingCanceled, which runs when the cancel event is raised and repeats the sound and
// animation stops, so it also works for a cancel that did not begin here.
void HUD_MainMenu::CancelMatchmaking() {
  if (DogSounds* sounds = _currentDogSounds.Get()) sounds->StopSniff();
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->EndMatchmaking();
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->StopMatchmaking();
}

void HUD_MainMenu::OnMatchFound() {
  if (DogSounds* sounds = _currentDogSounds.Get()) sounds->StopSniff();
  Disable(matchmakingPanel);
  // Counts matches found, not matches finished, and does so before the scene change.
  if (Data::GameData* record = Record()) ++record->InterstitialCount;
  LoadScene(ScenesNames::Gameplay(), 1.5f);
}

void HUD_MainMenu::OnMatchMakingCanceled() {
  if (DogSounds* sounds = _currentDogSounds.Get()) sounds->StopSniff();
  Disable(matchmakingPanel);
  Activate(mainMenuPanel);
  EnablePlayButton();
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->StopMatchmaking();
}

// ---- debug hacks ----

void HUD_MainMenu::ToggleHacks() {
  if (engine::GameObject* panel = hacks.Get()) panel->SetActive(!panel->activeSelf());
}

#if GLORP_DEBUG_TOOLS

void HUD_MainMenu::Hack_TutorialIntro() { LoadScene(ScenesNames::Tutorial_Intro, 0); }
void HUD_MainMenu::Hack_TutorialGameplay() { LoadScene(ScenesNames::Tutorial_Gameplay, 0); }
void HUD_MainMenu::Hack_TutorialSkill() { LoadScene(ScenesNames::Tutorial_Skill, 0); }

void HUD_MainMenu::TestPostMatchMinigames() {
  // Straight through the engine, without the loading screen.
  engine::World::Get().LoadScene("TestDogsPostmatchMinigames");
}

void HUD_MainMenu::Hack_GetMoney() {
  const int coins = engine::Random::Range(50, 150);
  if (Net::GameSparksManager* online = MatchOnline::Manager()) {
    // The backend grants coins only to test accounts.
    online->Grant_HardCoins(coins, {});
    online->RefreshPlayerData({});
  }
  // Carries the same amount as the grant and is raised even when there is no online manager.
  Zelvo::Raise(UsedEvents::AddHardCoins, coins);
}

// Each call moves to the next feeling and wraps at the end: with five states, 4 is followed by 0.
// The lookup guards against a number that has no entry in the table.
void HUD_MainMenu::Hack_DogState() {
  hackState = (hackState + 1) % static_cast<int>(DogFeelings::feelingStates.size());
  const auto state = static_cast<DogFeelings::FeelingStates>(hackState);
  if (const auto reference = DogFeelings::feelingStates.find(state); reference != DogFeelings::feelingStates.end()) {
    if (DogFeelings* feelings = CurrentFeelings()) {
      feelings->Love(static_cast<int>(reference->second.x));
      feelings->Joy(static_cast<int>(reference->second.y));
      feelings->Discipline(static_cast<int>(reference->second.z));
      const Zelvo::DateTime now = Zelvo::DateTime::Now();
      feelings->timeLastRefresh = now;
      DogHealth& dog = Record()->DogsData[static_cast<std::size_t>(_currentDog)].healthState;
      // Each care time is moved back by exactly the hours after which that need sets in. If
      // hoursThirsty were 8, the last drink would be eight hours ago, so all four needs stand at
      // their limit together.
      dog.lastDrink = now - Zelvo::TimeSpan::FromHours(GlobalVariables::hoursThirsty);
      dog.lastFeed = now - Zelvo::TimeSpan::FromHours(GlobalVariables::hoursHungry);
      dog.lastWash = now - Zelvo::TimeSpan::FromHours(GlobalVariables::hoursDirty);
      dog.lastExercise = now - Zelvo::TimeSpan::FromHours(GlobalVariables::hoursOutOfFit);
    }
  }
  RefreshDogInfo(_currentDog);
  // Hands the resulting feeling to the model's animator directly, so the dog shows it without
  // waiting for another refresh. It is read back from the feelings and not taken from hackState,
  // as the values decide which feeling results.
  if (DogFeelings* feelings = CurrentFeelings())
    if (engine::GameObject* model = DogModel(_currentDog))
      if (engine::Animator* animator = model->GetComponent<engine::Animator>())
        animator->SetFloat("FeelState", static_cast<float>(feelings->GetCurrentFeeling()));
}

// Only stores the choice in the player preferences, where it outlasts the session. The running
// input is not touched here.
void HUD_MainMenu::SelectInput(int id) { Zelvo::PlayerPrefs::SetInt("SELECTED_INPUT", id); }

#endif
