/*
 * Runs the boot stage: it waits for remote settings that name a match scene of the build, checks
 * the app version, signs the player in and loads the home scene or the tutorial.
 * HandleRemoteUpdate is the hub, entered when settings arrive and again from the retry button.
 * Sign-in tries the stored account, then games services, then the device, each step starting from
 * the failure of the one before. Each attempt carries a number, and replies that no longer belong
 * to the current attempt are dropped. The functions at the end build the canvas and wire its
 * panels to the controller.
 */
#include "game/foundation/empty_scene.h"

#include <algorithm>
#include <filesystem>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/game.h"
#include "framework/core/random_helper.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/ui_load_screen.h"
#include "platform/build_settings.h"
#include "platform/games_services.h"
#include "platform/remote_settings.h"

namespace {

// These names identify the two listeners on the retry button, so that one can be found or removed
// without touching the other.
constexpr const char* kRetryConnection = "RetryTestConnection";
constexpr const char* kHandleRemoteUpdate = "HandleRemoteUpdate";
constexpr float kIntroMinTime = 1.0f;
constexpr float kHomeMinTime = 1.0f;
// The store page offered when the installed version is too old.
constexpr const char* kStoreAddress = "market://details?id=";

// Both services are looked up again at each use, since replies arrive later and a service may be
// gone by then. Callers must check for null.
Data::DataManager* DataService() { return Comp::MainGame::dataManager; }
Net::GameSparksClient* Backend() { return Comp::MainGame::gamesparksManager; }

}  // namespace

void EmptyScene::Awake() {
  Keep(platform::RemoteSettings::Get().Updated().Connect(this, [this] { HandleRemoteUpdate(); }));
}

void EmptyScene::Update() {
  const float dt = engine::Time::DeltaTime();
  // This clock runs on even after a valid scene is known, because StartSignInChain compares it
  // with the sign-in delay. Only the retry timer below stops.
  timeSinceStart_ += dt;
  if (gameplaySceneValid_) return;
  elapsedTime_ += dt;
  // The test for an active panel keeps the warning and the handler set-up from repeating in each
  // later frame.
  if (elapsedTime_ > kRetryAfterSeconds && retryPanel && !retryPanel->gameObject()->activeSelf()) {
    engine::Log::Warning("EmptyScene: no remote settings naming a valid match scene yet; the retry panel is shown");
    retryPanel->gameObject()->SetActive(true);
    AttachRetryHandler(false);
  }
}

void EmptyScene::HandleRemoteUpdate() {
  // Once a scene has been chosen, late settings must neither change the match scene name nor start
  // another sign-in.
  if (sceneChosen_) return;
  // The settings have to be applied first, because the validity check reads the scene name they
  // set and the version gate reads the versions.
  ApplyRemoteSettings();
  gameplaySceneValid_ = IsGameplaySceneValid();

  // No gate while no version is published.
  const std::string& installed = engine::Application::Version();
  // Either version passes. With 2.0 published and 2.1 in preview, an installed 2.1 goes on, while
  // 1.9 is stopped before any sign-in starts.
  if (!Remote::publishedVersion.empty() && installed != Remote::publishedVersion &&
      installed != Remote::previewVersion) {
    engine::Log::Error("The app is not updated. Try to update the app and re-open the app.");
    if (updateGamePanel)
      updateGamePanel->Enable({});
    else
      engine::Log::Warning("updateGamePanel not found!");
    return;
  }
  if (!gameplaySceneValid_) {
    // Otherwise the boot just sits there: say why, and what ends the wait.
    engine::Log::Error("EmptyScene: the remote setting \"Level\" (\"" +
                       platform::RemoteSettings::Get().GetString("Level", "") +
                       "\") names no match scene of the build; sign-in waits for remote settings that name "
                       "one (a retry is offered after " +
                       std::to_string(static_cast<int>(kRetryAfterSeconds)) + " s)");
    return;
  }
  // A nonzero number means an attempt is waiting for a reply. New settings have already been
  // applied above, but a second attempt beside it would race to choose the scene.
  if (chain_) {
    engine::Log::Info("EmptyScene::HandleRemoteUpdate: a sign-in is under way");
    return;
  }
  StartSignInChain();
}

// Most values pass their present setting as the fallback, so a key that is absent leaves them
// unchanged. The match scene name falls back to an empty string instead, which
// IsGameplaySceneValid rejects.
void EmptyScene::ApplyRemoteSettings() {
  const auto& rs = platform::RemoteSettings::Get();
  ScenesNames::SetGameplay(rs.GetString("Level", ""));
  GlobalVariables::hoursOutOfFit = rs.GetFloat("Notification_Time_Fit", GlobalVariables::hoursOutOfFit);
  GlobalVariables::hoursHungry = rs.GetFloat("Notification_Time_Hungry", GlobalVariables::hoursHungry);
  GlobalVariables::hoursThirsty = rs.GetFloat("Notification_Time_Thirsty", GlobalVariables::hoursThirsty);
  GlobalVariables::hoursDirty = rs.GetFloat("Notification_Time_Dirty", GlobalVariables::hoursDirty);
  Remote::interstitial_Count_Min = rs.GetInt("Ad_Interstitial_Count_Min", Remote::interstitial_Count_Min);
  Remote::interstitial_Count_Max = rs.GetInt("Ad_Interstitial_Count_Max", Remote::interstitial_Count_Max);
  Remote::rewarded_EndGame_Count_Min = rs.GetInt("Rewarded_EndGame_Count_Min", Remote::rewarded_EndGame_Count_Min);
  Remote::rewarded_EndGame_Count_Max = rs.GetInt("Rewarded_EndGame_Count_Max", Remote::rewarded_EndGame_Count_Max);

  // The trigger count is drawn from the interval just read, so this must follow the two
  // interstitial limits. It is drawn anew each time settings are applied.
  Zelvo::Game::Blackboard().SetVariable(
      BlackBoardVariables::InterstitialTriggerCount,
      Zelvo::RandomHelper::IntInterval(Remote::interstitial_Count_Min, Remote::interstitial_Count_Max), true);

  Remote::publishedVersion = rs.GetString("App_Version", Remote::publishedVersion);
  Remote::previewVersion = rs.GetString("App_Version_Preview", Remote::previewVersion);
  Remote::rewardedAdMultiplierFoodWater = rs.GetInt("Rewarded_Bonus_FoodWater", Remote::rewardedAdMultiplierFoodWater);
  Remote::rewardedAdMultiplierExercise = rs.GetInt("Rewarded_Bonus_Exercise", Remote::rewardedAdMultiplierExercise);
  Remote::rewardedAdMultiplierWash = rs.GetInt("Rewarded_Bonus_Wash", Remote::rewardedAdMultiplierWash);
  Remote::rewardedAdMultiplierGameplay = rs.GetInt("Rewarded_Bonus_Gameplay", Remote::rewardedAdMultiplierGameplay);
}

// The setting must equal the file stem of a build scene exactly. A build name such as "Maps/Park"
// becomes "Scenes/Maps/Park.scene" and matches "Park", not "Maps/Park".
bool EmptyScene::IsGameplaySceneValid() const {
  const std::string& gameplay = ScenesNames::Gameplay();
  if (gameplay.empty()) return false;
  const engine::World& world = engine::World::Get();
  for (int i = 0; i < world.SceneCountInBuild(); ++i) {
    const std::filesystem::path path = "Scenes/" + world.SceneNameAt(i) + ".scene";
    if (path.stem().string() == gameplay) return true;
  }
  return false;
}

void EmptyScene::StartSignInChain() {
  // Numbers are taken from a counter that only goes up, so a late reply from an abandoned attempt
  // cannot match a newer one. Zero is kept for no attempt.
  chain_ = ++lastChain_;
  ++chainsStarted_;
  // The scene's age decides: a sign-in asked for early waits the full delay from now, not just the
  // rest of it, and a later one starts at once.
  if (timeSinceStart_ > kSignInDelay)
    Login_UserPassword(chain_);
  else
    StartRoutine(DelayedSignIn(chain_));
}

engine::Routine EmptyScene::DelayedSignIn(std::uint64_t chain) {
  co_await engine::WaitForSeconds{kSignInDelay};
  // A tap on retry during the wait may have replaced this attempt, so the number is checked again
  // after resuming.
  if (Current(chain)) Login_UserPassword(chain);
}

// Makes the reply handler shared by the stored account and games services steps. Errors hand the
// same attempt number to the next step, and success goes to LoadNextLevel. The device step has no
// successor and handles its own reply.
Zelvo::Callback<platform::AuthenticationResponse> EmptyScene::SignedInOr(std::uint64_t chain, const char* how,
                                                                         void (EmptyScene::*next)(std::uint64_t)) {
  return Zelvo::Callback<Reply>(this, [this, chain, how, next](const Reply& r) {
    if (!Current(chain)) return;
    if (r.HasErrors())
      (this->*next)(chain);
    else
      LoadNextLevel(chain, r, how);
  });
}

// First step of a full attempt. Without a backend or data service no later step could work, so the
// attempt is given up and its number cleared, which lets later settings start another.
void EmptyScene::Login_UserPassword(std::uint64_t chain) {
  Net::GameSparksClient* backend = Backend();
  if (!backend || !DataService()) {
    engine::Log::Error("EmptyScene: the backend client or the data service is missing");
    chain_ = 0;
    return;
  }
  const Data::GameData& record = DataService()->GameData();
  // A name or password that is unset or empty cannot sign in, so the request is skipped and the
  // next step starts directly.
  if (!record.Username || record.Username->empty() || !record.Password || record.Password->empty()) {
    Login_Social(chain);
    return;
  }
  backend->LoginPlayer(*record.Username, *record.Password,
                       SignedInOr(chain, "the stored account", &EmptyScene::Login_Social));
}

void EmptyScene::Login_Social(std::uint64_t chain) {
  auto& services = platform::GamesServices::Get();
  // The server auth code is requested here because the backend login below passes it on as proof
  // of the sign-in.
  services.Configure({.requestServerAuthCode = true, .forceRefresh = false});
  services.SetDebugLog(true);
  services.Activate();
  services.Authenticate(Zelvo::Callback<bool>(this, [this, chain](bool ok) {
    if (!Current(chain)) return;
    Net::GameSparksClient* backend = Backend();
    // A refusal by the player and a missing backend take the same path, on to the device step.
    if (!ok || !backend) {
      DeviceLogin(chain);
      return;
    }
    auto& gs = platform::GamesServices::Get();
    backend->GooglePlayLogin(gs.GetServerAuthCode(), gs.UserDisplayName(),
                             SignedInOr(chain, "games services", &EmptyScene::DeviceLogin));
  }));
}

// Last step of the chain, and the first one when RetryLogin starts it. It needs no credentials
// from the player, only the display name in the record.
void EmptyScene::DeviceLogin(std::uint64_t chain) {
  Net::GameSparksClient* backend = Backend();
  if (!backend || !DataService()) return;
  backend->DeviceLoginPlayer(DataService()->GameData().DisplayName,
                             Zelvo::Callback<Reply>(this, [this, chain](const Reply& r) { OnDeviceLogin(chain, r); }));
}

void EmptyScene::OnDeviceLogin(std::uint64_t chain, const Reply& reply) {
  if (!Current(chain)) return;
  if (!reply.HasErrors()) {
    LoadNextLevel(chain, reply, "device");
    return;
  }
  // Any failure, not only a time-out, leaves the player a way forward.
  engine::Log::Error("EmptyScene::DeviceLogin: sign-in failed: " + reply.Errors().dump());
  // The number is cleared before the panel is shown, so a later settings update can start a new
  // attempt and is not turned away as one under way.
  chain_ = 0;
  ShowRetryPanel();
}

// A new player's record is reset and the tutorial loads at once. For a returning player the dogs
// are fetched first, and the attempt number stays set meanwhile so that no second sign-in can
// start.
void EmptyScene::LoadNextLevel(std::uint64_t chain, const Reply& reply, const char* how) {
  Net::GameSparksClient* backend = Backend();
  if (!backend || !DataService()) return;
  engine::Log::PrivateInfo(std::string("EmptyScene: signed in by ") + how + " as \"" + reply.DisplayName() + "\" (user " +
                    reply.UserId() + (reply.NewPlayer().value_or(false) ? ", new player)" : ")"));
  backend->Get_ServerTime();
  // A reply that does not say whether the player is new counts as a returning one, so the local
  // record is not reset on a missing field.
  if (reply.NewPlayer().value_or(false)) {
    if (DataService()->dogList)
      DataService()->GameData().HardReset(*DataService()->dogList);
    else
      engine::Log::Error("EmptyScene: dogList not found!");
    LoadScene(ScenesNames::Tutorial_Intro);
    return;
  }
  backend->RefreshPlayerData({});
  backend->RetrieveDogData(Zelvo::Callback<bool>(this, [this, chain](bool ok) {
    if (!Current(chain)) return;
    Net::GameSparksClient* gs = Backend();
    if (!ok) {
      // The account is there but its dogs could not be read: try again
      // rather than send a returning player to the adoption tutorial.
      engine::Log::Error("EmptyScene::LoadNextLevel: the dog data could not be read");
      chain_ = 0;
      ShowRetryPanel();
      return;
    }
    // The record is read only now, after the dog data has arrived. A returning account with no
    // adopted dog still goes to the tutorial.
    if (PlayerHasAnyDog() && gs) {
      gs->ListVirtualGoodsDogs();
      LoadScene(ScenesNames::MainMenu);
    } else {
      LoadScene(ScenesNames::Tutorial_Intro);
    }
  }));
}

// An entry in the record does not mean ownership. Three entries of which none is adopted give
// false, as does an empty list.
bool EmptyScene::PlayerHasAnyDog() const {
  if (!DataService()) return false;
  const auto& dogs = DataService()->GameData().DogsData;
  return std::any_of(dogs.begin(), dogs.end(), [](const auto& d) { return d.adopted; });
}

void EmptyScene::LoadScene(std::string_view scene) {
  // Setting this first closes HandleRemoteUpdate for good, so settings that arrive during loading
  // cannot interfere.
  sceneChosen_ = true;
  chain_ = 0;
  if (SceneLoader* loader = Comp::MainGame::sceneLoader)
    loader->LoadScene(scene, scene == ScenesNames::MainMenu ? kHomeMinTime : kIntroMinTime);
  else
    engine::Log::Error("EmptyScene: no scene loader");
}

void EmptyScene::ShowRetryPanel() {
  if (!retryPanel) {
    engine::Log::Warning("retryPanel not found!");
    return;
  }
  retryPanel->gameObject()->SetActive(true);
  AttachRetryHandler(true);
}

// The button carries one of two actions. After a failed sign-in it hides the panel and starts
// over, and while settings are awaited it only runs the settings step again. The other action is
// removed first, so a tap never runs both.
void EmptyScene::AttachRetryHandler(bool retryConnection) {
  engine::Button* button = retryButton.Get();
  if (!button) {
    engine::Log::Warning("retryButton not found!");
    return;
  }
  const char* name = retryConnection ? kRetryConnection : kHandleRemoteUpdate;
  button->onClick.RemoveListener(this, retryConnection ? kHandleRemoteUpdate : kRetryConnection);
  // The panel can be shown more than once, and adding the listener again would run its action
  // twice per tap.
  if (button->onClick.HasListener(this, name)) return;
  if (retryConnection)
    button->onClick.AddListener(this, name, [this] { RetryTestConnection(); });
  else
    button->onClick.AddListener(this, name, [this] {
      // A tap is a fresh start: it supersedes a chain that never answered.
      chain_ = 0;
      HandleRemoteUpdate();
    });
}

void EmptyScene::DetachRetryHandlers() {
  if (engine::Button* button = retryButton.Get()) {
    button->onClick.RemoveListener(this, kRetryConnection);
    button->onClick.RemoveListener(this, kHandleRemoteUpdate);
  }
}

// Starts the whole boot step over with a fresh waiting period. The attempt number must be cleared
// before HandleRemoteUpdate, which would otherwise report a sign-in under way and return.
void EmptyScene::RetryTestConnection() {
  elapsedTime_ = 0;
  if (retryPanel) retryPanel->Disable();
  DetachRetryHandlers();
  chain_ = 0;
  HandleRemoteUpdate();
}

// Unlike RetryTestConnection, this skips the stored account and games services and goes straight
// to the device sign-in.
void EmptyScene::RetryLogin() {
  elapsedTime_ = 0;
  if (retryPanel) retryPanel->Disable();
  DetachRetryHandlers();
  // A chain that starts at the device sign-in; the remote-settings step
  // then applies the values without starting a second one.
  chain_ = ++lastChain_;
  ++chainsStarted_;
  DeviceLogin(chain_);
  HandleRemoteUpdate();
}

void EmptyScene::OpenUpdateGame() {
  engine::Application::OpenURL(std::string(kStoreAddress) + platform::BuildSettings::Current().storePackageId);
}

BootCanvas BuildBootCanvas(const PanelMaker& panel) {
  namespace tree = engine::tree;
  BootCanvas made;
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* controller = tree::Child(canvas, "EmptyScene");
  // The controller stays inactive while the panels are made, and is switched on only after its
  // references are set, so that it does not run with empty ones.
  controller->SetActive(false);
  EmptyScene* boot = made.controller = controller->AddComponent<EmptyScene>();

  made.retryPanel = panel(tree::Panel(canvas, "RetryPanel"));
  tree::Label(made.retryPanel->gameObject(), "RetryText", "No connection. Tap to try again.");
  made.retryButton = tree::ButtonOn(made.retryPanel->gameObject(), "RetryButton", "Retry");

  made.updatePanel = panel(tree::Panel(canvas, "UpdateGamePanel"));
  tree::Label(made.updatePanel->gameObject(), "UpdateText", "A new version is out. Please update the app.");
  made.updateButton = tree::ButtonOn(made.updatePanel->gameObject(), "UpdateButton", "Update");
  // Only the update button is wired here; the retry button gets its action from the controller
  // when the retry panel is shown.
  made.updateButton->onClick.AddListener(boot, "OpenUpdateGame", [boot] { boot->OpenUpdateGame(); });

  boot->retryPanel = made.retryPanel;
  boot->retryButton = made.retryButton;
  boot->updateGamePanel = made.updatePanel;
  controller->SetActive(true);
  return made;
}

void BuildBootScene(const PanelMaker& panel) {
  // The catalogue is loaded on the first call and kept for later ones, so the root and the loading
  // screen share a single object.
  static const std::shared_ptr<const DogList> dogs = DogList::Load("Dogs/DogList");
  Comp::BuildRoot(dogs);
  BuildLoadingScreen(panel, dogs);
  BuildBootCanvas(panel);
}
