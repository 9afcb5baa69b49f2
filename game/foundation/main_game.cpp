/*
 * Builds the root object and runs the game's services from start to quit. BuildRoot prepares an
 * inactive root and activates it; Initialize then adds the managers in a fixed order and stores
 * them in fields that other code reads, and connects the music and level listeners. Start and each
 * return to the foreground register session events with analytics, while a pause or quit fills in
 * the first session's counts and saves the record. DeInitialize takes most services down, and
 * OnDestroy clears the fields last.
 */
#include "game/foundation/main_game.h"

#include <exception>
#include <utility>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"
#include "framework/core/timer_manager.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/analytics/analytics_manager.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/input/input_manager.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/used_events.h"
#include "platform/analytics_service.h"
#include "platform/build_settings.h"
#include "platform/remote_settings.h"

namespace Comp {

namespace {

using Zelvo::Game;

Zelvo::Callback<> MenuMusicHandler(MainGame* g) { return Zelvo::Callback<>::Bind<&MainGame::PlayMenuMusic>(g); }
Zelvo::Callback<> SplashHandler(MainGame* g) { return Zelvo::Callback<>::Bind<&MainGame::PlaySplashScreenMusic>(g); }

// The suffixes are joined to the store package id with a dot: for a package "a.b" the first
// product is "a.b.coinspack1".
constexpr struct {
  const char* suffix;
  float price;
} kCoinPacks[] = {{"coinspack1", 1.99f},  {"coinspack2", 3.99f},  {"coinspack3", 14.99f},
                  {"coinspack4", 14.99f}, {"coinspack5", 14.99f}, {"coinspack6", 14.99f}};

// Reads a blackboard counter for the first-session event. A value of another type throws; it is
// logged and counted as 0, so that one bad counter does not keep the others from being filled in.
int Counter(std::string_view key) {
  try {
    return Game::Blackboard().GetVariable<int>(key, true);
  } catch (const std::exception&) {
    engine::Log::Warning("MainGame: the counter " + std::string(key) + " is not a whole number");
    return 0;
  }
}

}  // namespace

MainGame* BuildRoot(std::shared_ptr<const DogList> dogs) {
  const auto clip = [](const char* name, float seconds) {
    auto wrapper = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
    wrapper->audio = engine::AudioClip::Create(name, seconds);
    return wrapper;
  };
  engine::GameObject* root = engine::GameObject::Create("Root");
  // Kept inactive until the catalogue, mixer and clips are in place, since AddServices hands
  // dogList on and logs an error when it is null.
  root->SetActive(false);
  auto* main = root->AddComponent<MainGame>();
  main->dogList = std::move(dogs);
  auto mixer = engine::AudioMixer::Create("Master");
  mixer->ExposeParameter("MasterVolume", 0);
  mixer->ExposeParameter("MusicVolume", 0);
  mixer->ExposeParameter("SFXVolume", 0);
  main->audioMixer = mixer;
  main->menuMusic = clip("MenuMusic", 120);
  main->splashMusic = clip("SplashJingle", 2);
  root->SetActive(true);
  return main;
}

void MainGame::Initialize() {
  platform::AnalyticsService::Get().SetEnabled(true);
  platform::AnalyticsService::Get().SetDeviceStatsEnabled(true);
  Zelvo::DebugLog::Log("Korvane::Initialize()");
  // The handler only raises a flag; nothing else here reacts to the update.
  Keep(platform::RemoteSettings::Get().Updated().Connect(this, [this] { remoteSettingsUpdated_ = true; }));
  // DeInitialize removes this with an identical binding, so the two must be changed together.
  if (Game* root = Game::Instance()) root->OnLevelLoaded.Add(Zelvo::Callback<int>::Bind<&MainGame::LevelLoaded>(this));

  AddServices();

  engine::Application::SetSleepTimeout(-1);  // never
  engine::Application::SetTargetFrameRate(30);
  menuMusicListener_ = Zelvo::Notifications<>::Connect(UsedEvents::PlayMenuMusic, MenuMusicHandler(this));
  splashListener_ = Zelvo::Notifications<>::Connect(UsedEvents::EnableLoadingScreen, SplashHandler(this));
}

// Adds the managers in dependency order: localization comes before the record so that the saved
// language can be loaded, and the data manager gets its catalogue before the services after it are
// added.
void MainGame::AddServices() {
  // Set before the first field is filled, so OnDestroy clears them even if a later step throws.
  setFields_ = true;
  Game::AddManager<Zelvo::Timer::TimerManager>();
  engine::Log::Info("MainGame: added TimerManager");
  inputManager = Game::AddManager<Zelvo::In::InputManager>();
  engine::Log::Info("MainGame: added InputManager");
  i18nManager = Game::AddManager<Zelvo::I18n::LocalizationManager>({std::string("Localization"), std::string()});
  engine::Log::Info("MainGame: added LocalizationManager");
  dataManager = Game::AddManager<Data::DataManager>();
  engine::Log::Info("MainGame: added DataManager");

  if (dataManager) {
    Data::GameData& record = dataManager->GameData();
    if (record.currentLanguage && i18nManager) i18nManager->LoadLanguage(record.currentLanguage);
    dataManager->dogList = dogList;
    if (dogList)
      record.Reset(*dogList);
    else
      engine::Log::Error("MainGame: dogList not found!");
  }

  soundManager = Game::AddManager<Zelvo::Sound::SoundManager>({32});
  engine::Log::Info("MainGame: added SoundManager");
  sceneLoader = Game::AddManager<SceneLoader>();
  engine::Log::Info("MainGame: added SceneLoader");

  // The two upper services come in as hooks. A missing hook is logged as an error and start-up
  // goes on, so users of these fields must expect null.
  if (upperServices_.addLocalNotificationManager) {
    localNotificationManager = upperServices_.addLocalNotificationManager();
    engine::Log::Info("MainGame: added LocalNotificationManager");
  } else {
    engine::Log::Error("MainGame: this build has no LocalNotificationManager");
  }
  if (upperServices_.addGameSparksManager) {
    gamesparksManager = upperServices_.addGameSparksManager();
    // The clock now depends on this manager, and DeInitialize has to detach it before the manager
    // is removed.
    Data::UseBackendClock(gamesparksManager);
    engine::Log::Info("MainGame: added GameSparksManager");
  } else {
    engine::Log::Error("MainGame: this build has no GameSparksManager");
  }

  adsManager = Game::AddManager<Zelvo::Ads::AdsManager>();
  engine::Log::Info("MainGame: added AdsManager");
  if (adsManager) {
    const auto& build = platform::BuildSettings::Current();
    adsManager->SetAdMobConfig(build.adAppId, 1,
                               {std::any(build.adInterstitialUnitId), std::any(build.adRewardedUnitId)});
  }
  analyticsManager = Game::AddManager<Zelvo::Analytics::AnalyticsManager>(
      {std::string(Zelvo::Analytics::AnalyticsManager::kAnalyticsServiceSelector), std::string("Mobile")});
  engine::Log::Info("MainGame: added AnalyticsManager");
  AddPurchaseService();
}

// Builds the catalogue from the coin packs and adds the purchase manager. Any standard exception
// is logged and leaves purchaseManager null, so the game starts without purchases instead of
// failing.
void MainGame::AddPurchaseService() {
  try {
    const std::string& package = platform::BuildSettings::Current().storePackageId;
    std::vector<Zelvo::Purchase::CatalogProduct> products;
    for (const auto& pack : kCoinPacks)
      products.emplace_back(package + "." + pack.suffix, platform::ProductType::Consumable, pack.price);
    purchaseManager = Game::AddManager<Zelvo::Purchase::PurchaseManager2>({products, true});
    engine::Log::Info("MainGame: added PurchaseManager2");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("MainGame: the purchase service could not be added: ") + e.what());
    purchaseManager = nullptr;
  }
}

void MainGame::Start() {
  if (!Initialized()) return;  // a second root, ending itself
  // A missing mixer or record leaves the volume as the mixer has it.
  if (audioMixer && dataManager) audioMixer->SetFloat("MasterVolume", dataManager->GameData().MasterVolumeDB);
  // The start is the first return to the foreground.
  if (!engine::World::Get().IsPaused()) FileSessionEvents();
}

void MainGame::GameOnGUI() {
  // Nothing is drawn headless; the label's text is kNoRemoteSettingsLabel while
  // RemoteSettingsUpdated() is false.
}

void MainGame::LevelLoaded(int level) {
  // Stored before the notification, so a listener that reads "loadedlevel" finds the new level.
  Game::Blackboard().SetVariable("loadedlevel", level, true);
  Zelvo::Notifications<int>::Invoke(kOnLevelLoadedEvent, level);
}

void MainGame::PlayMenuMusic() {
  if (soundManager) soundManager->PlayMusic(menuMusic, true);
}

void MainGame::PlaySplashScreenMusic() {
  if (!soundManager) return;
  // The menu music stops first, so the jingle does not play over it.
  soundManager->StopMusic(false);
  soundManager->PlayFX(splashMusic, false);
}

// Resuming opens a new session event; pausing completes the counts and saves. A root that was not
// initialized does neither.
void MainGame::OnApplicationPause(bool paused) {
  if (!Initialized()) return;
  if (!paused) {
    FileSessionEvents();
    return;
  }
  // The counts have to be in the event before analytics reports the session's end.
  FillFirstSessionCounts();
  // Saved on the way to the background too: the app may be ended there.
  if (dataManager) dataManager->SaveGameData();
}

void MainGame::FileSessionEvents() {
  if (!analyticsManager) return;
  // Events already sent are done: they hear no more session ends.
  std::erase_if(sessionEvents_, [](const auto& e) { return !e->IsListening() && !e->DataReady(); });
  // The list owns the events and analytics gets a bare pointer. Holding each by unique_ptr keeps
  // its address fixed when the list grows or finished entries are erased.
  sessionEvents_.push_back(std::make_unique<Analytics_Events::Session>());
  analyticsManager->RegisterEvent(sessionEvents_.back().get());

  if (dataManager && !dataManager->GameData().Analytics_FirstSession_Sent) {
    // Marked when registered, not when sent, so a second resume does not replace the event while
    // analytics still points to it. The mark is stored with the next SaveGameData.
    dataManager->GameData().Analytics_FirstSession_Sent = true;
    firstSessionAnalytics = std::make_unique<Analytics_Events::FirstSession>();
    analyticsManager->RegisterEvent(firstSessionAnalytics.get());
  }
}

void MainGame::FillFirstSessionCounts() {
  // Only while it waits for its session's end: once reported it is done.
  if (!firstSessionAnalytics || !firstSessionAnalytics->IsListening()) return;
  // The counters are read anew at each pause, so a later pause overwrites the earlier counts as
  // long as the event is still listening.
  Analytics_Events::FirstSession& e = *firstSessionAnalytics;
  e.SetNum_Match_Started(Counter(BlackBoardVariables::BlackBoard_Session_Matches_Started));
  e.SetNum_Match_Completed(Counter(BlackBoardVariables::BlackBoard_Session_Matches_Completed));
  e.SetNum_Postmatch_Minigame_Completed(Counter(BlackBoardVariables::BlackBoard_Session_Bubble_Minigame_Completed));
  e.SetNum_Minigame_Started(Counter(BlackBoardVariables::BlackBoard_Minigame_Started));
  e.SetNum_Minigame_Completed(Counter(BlackBoardVariables::BlackBoard_Minigame_Completed));
}

// Takes the services down in an order that matters: counts and saving come while the record is
// still there, and the backend clock is detached before its manager goes. Ads, analytics and
// purchases are left for the root's own end.
void MainGame::DeInitialize() {
  Zelvo::DebugLog::Log("Korvane::DeInitialize()");
  Game::RemoveManager<Zelvo::Timer::TimerManager>();
  Game::RemoveManager<Zelvo::In::InputManager>();
  Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
  // Quitting ends the session as a pause does: the counts go in before the
  // analytics service reports it.
  FillFirstSessionCounts();
  // Must come before the data manager's removal, after which the pointer may no longer be used.
  if (dataManager) dataManager->SaveGameData();
  Game::RemoveManager<Data::DataManager>();
  Game::RemoveManager<Zelvo::Sound::SoundManager>();
  Game::RemoveManager<SceneLoader>();
  if (upperServices_.removeLocalNotificationManager) upperServices_.removeLocalNotificationManager();
  // Null detaches the clock from the manager that the next line removes.
  Data::UseBackendClock(nullptr);
  if (upperServices_.removeGameSparksManager) upperServices_.removeGameSparksManager();
  engine::Log::Info("MainGame: services down; ads, analytics and purchases stay");

  if (Game* root = Game::Instance()) root->OnLevelLoaded.Remove(Zelvo::Callback<int>::Bind<&MainGame::LevelLoaded>(this));
  menuMusicListener_.Disconnect();
  splashListener_.Disconnect();
}

// The services are this root's components: once it goes, a field naming one
// would dangle (those the quit removed are gone already). The fields stay
// until then, as what runs after the quit (the run's summary) may read them.
void MainGame::OnDestroy() {
  // The fields are shared through the class, so a second root clearing them would cut the first
  // one off from its running services. The exchange also makes a repeated call do nothing.
  if (!std::exchange(setFields_, false)) return;  // a second root, which set none
  inputManager = nullptr;
  i18nManager = nullptr;
  soundManager = nullptr;
  dataManager = nullptr;
  sceneLoader = nullptr;
  localNotificationManager = nullptr;
  gamesparksManager = nullptr;
  adsManager = nullptr;
  analyticsManager = nullptr;
  purchaseManager = nullptr;
}

}  // namespace Comp
