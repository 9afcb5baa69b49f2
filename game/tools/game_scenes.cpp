#include "game/tools/game_scenes.h"

#include "engine/audio/audio.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/empty_scene.h"
#include "game/foundation/ls_load_selected_dog.h"
#include "game/foundation/main_game.h"
#include "game/foundation/matchmaking_tips.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/ui_load_screen.h"
#include "game/online/game_sparks_manager.h"
#include "game/reengagement/local_notification_manager.h"
#include "game/screens/hud_panel_fade.h"

namespace GameScenes {

namespace {

using engine::GameObject;

std::shared_ptr<const DogList> Catalogue() {
  static std::shared_ptr<const DogList> dogs = DogList::Load("Dogs/DogList");
  return dogs;
}

Zelvo::Sound::AudioClipWrapperPtr Clip(const char* name, float seconds) {
  auto clip = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
  clip->audio = engine::AudioClip::Create(name, seconds);
  return clip;
}

using engine::tree::ButtonOn;
using engine::tree::Child;
using engine::tree::Label;

// A panel authored hidden that fades in and out.
HUD_PanelFade* Panel(GameObject* parent, const char* name, float timeToFade) {
  auto* fade = engine::tree::Panel(parent, name)->AddComponent<HUD_PanelFade>();
  fade->timeToFade = timeToFade;
  return fade;
}

void BuildRoot() {
  // A second root (the boot scene loaded again) ends itself in its Awake.
  GameObject* root = GameObject::Create("Root");
  root->SetActive(false);
  auto* main = root->AddComponent<Comp::MainGame>();
  main->dogList = Catalogue();
  auto mixer = engine::AudioMixer::Create("Master");
  mixer->ExposeParameter("MasterVolume", 0);
  mixer->ExposeParameter("MusicVolume", 0);
  mixer->ExposeParameter("SFXVolume", 0);
  main->audioMixer = mixer;
  main->menuMusic = Clip("MenuMusic", 120);
  main->splashMusic = Clip("SplashJingle", 2);
  root->SetActive(true);
}

void BuildLoadingScreen() {
  // One for the whole run, kept across scene loads.
  if (GameObject::Find("LoadingScreen")) return;
  GameObject* screen = GameObject::Create("LoadingScreen");
  screen->SetActive(false);
  screen->AddComponent<engine::Canvas>();
  HUD_PanelFade* black = Panel(screen, "BlackFadePanel", 0.3f);
  HUD_PanelFade* loading = Panel(screen, "LoadingScreenPanel", 0.3f);
  loading->gameObject()->AddComponent<LS_LoadSelectedDog>()->dogList = Catalogue();
  GameObject* tip = Child(loading->gameObject(), "Tip");
  tip->SetActive(false);
  tip->AddComponent<engine::Text>();
  auto* tips = tip->AddComponent<Matchmaking_Tips>();
  tips->PopulateTipsArray(5);
  tips->refreshTipTime = 4;
  tip->SetActive(true);
  auto* ui = screen->AddComponent<UI_LoadScreen>();
  ui->blackFadePanel = black;
  ui->loadingScreenPanel = loading;
  screen->SetActive(true);
  engine::World::Get().DontDestroyOnLoad(screen);
}

void BuildBootScene(engine::Scene&) {
  BuildRoot();
  BuildLoadingScreen();
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  GameObject* controller = Child(canvas, "EmptyScene");
  controller->SetActive(false);
  auto* boot = controller->AddComponent<EmptyScene>();

  HUD_PanelFade* retry = Panel(canvas, "RetryPanel", 0.3f);
  Label(retry->gameObject(), "RetryText", "No connection. Tap to try again.");
  engine::Button* retryButton = ButtonOn(retry->gameObject(), "RetryButton", "Retry");

  HUD_PanelFade* update = Panel(canvas, "UpdateGamePanel", 0.3f);
  Label(update->gameObject(), "UpdateText", "A new version is out. Please update the app.");
  engine::Button* updateButton = ButtonOn(update->gameObject(), "UpdateButton", "Update");
  updateButton->onClick.AddListener(boot, "OpenUpdateGame", [boot] { boot->OpenUpdateGame(); });

  boot->retryPanel = retry;
  boot->retryButton = retryButton;
  boot->updateGamePanel = update;
  controller->SetActive(true);
}

// A scene whose subsystem is not built yet: it only says that it loaded.
engine::SceneBuilder EmptySceneOf(std::string_view name) {
  return [name = std::string(name)](engine::Scene& scene) {
    engine::Log::Info("Scene \"" + name + "\" loaded (build index " + std::to_string(scene.buildIndex()) +
                      "); its content is not built yet");
  };
}

}  // namespace

void RegisterScenes() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& world = engine::World::Get();
  world.AddSceneToBuild(std::string(ScenesNames::Empty), BuildBootScene);
  for (std::string_view name : {ScenesNames::MainMenu, kMatchScene, ScenesNames::Tutorial_Intro,
                                ScenesNames::Tutorial_Gameplay, ScenesNames::Tutorial_Skill})
    world.AddSceneToBuild(std::string(name), EmptySceneOf(name));
}

void InstallUpperServices() {
  using Zelvo::Game;
  Comp::MainGame::SetUpperServices({
      [] { return Game::AddManager<LocalNotificationManager>(); },
      [] { Game::RemoveManager<LocalNotificationManager>(); },
      []() -> Net::GameSparksClient* { return Game::AddManager<Net::GameSparksManager>(); },
      [] { Game::RemoveManager<Net::GameSparksManager>(); },
  });
}

}  // namespace GameScenes
