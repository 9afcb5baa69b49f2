#include "game/tools/test_scenes.h"

#if GLORP_DEBUG_TOOLS

#include <string>

#include "engine/app/log.h"
#include "engine/audio/audio.h"
#include "engine/objects/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/button.h"
#include "engine/ui/tree.h"
#include "game/care/feels/feels_stage.h"
#include "game/care/home_yard.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/panel_fade.h"
#include "game/tools/dev_tools.h"

namespace TestScenes {

namespace {

engine::Camera* MainCamera(engine::GameObject* parent, int width, int height) {
  auto* camera = engine::tree::Node<engine::Camera>(parent, "Main Camera");
  camera->gameObject()->SetTag("MainCamera");
  camera->targetTexture = engine::RenderTexture::Create(width, height, "TestCameraTexture");
  return camera;
}

void BuildPostmatchMinigames() {
  engine::GameObject* root = engine::tree::Child(nullptr, "TestMiniGame");
  auto* bench = root->AddComponent<TestMiniGame>();
  bench->cam = MainCamera(root, 256, 192);
  // Home dogs, as the minigames play on the home screen's.
  const CareSettings settings = LoadCareSettings();
  for (const char* breed : {"Labrador", "ShibaInu"}) {
    const std::string model = std::string("Dogs/Models/") + breed + "_MainMenu";
    engine::GameObject* dog = DogModel::Create(model, root->transform());
    if (!dog) {
      engine::Log::Error("TestMiniGame: the dog " + model + " cannot be built");
      continue;
    }
    SetUpHomeDog(dog, breed, settings);
    dog->SetActive(bench->dogs.empty());
    bench->dogs.emplace_back(dog);
  }
  // The five feels minigames as the home screen has them, the first chosen.
  const FeelsStage stage = BuildFeelsStage(root, nullptr, bench->cam->gameObject(), PanelOf<FeelsStagePanel>());
  for (const engine::Ref<FeelMinigame>& minigame : stage.host->feelsMinigames) {
    if (!minigame) continue;
    minigame->SetEnabled(bench->minigames.empty());
    bench->minigames.push_back(minigame);
  }
  engine::GameObject* canvas = engine::tree::Child(root, "Canvas");
  for (int i = 0; i < 2; ++i)
    engine::tree::ButtonOn(canvas, "Dog" + std::to_string(i), "Dog " + std::to_string(i))
        ->onClick.AddListener(bench, "EnableDog", [bench, i] { bench->EnableDog(i); });
  for (int i = 0; i < static_cast<int>(bench->minigames.size()); ++i)
    engine::tree::ButtonOn(canvas, "Minigame" + std::to_string(i), "Minigame " + std::to_string(i))
        ->onClick.AddListener(bench, "EnableMinigame", [bench, i] { bench->EnableMinigame(i); });
  engine::tree::ButtonOn(canvas, "RestartDog", "Restart dog")
      ->onClick.AddListener(bench, "RestartDog", [bench] { bench->RestartDog(); });
  engine::tree::ButtonOn(canvas, "RestartMinigame", "Restart minigame")
      ->onClick.AddListener(bench, "RestartMinigame", [bench] { bench->RestartMinigame(); });
  engine::tree::ButtonOn(canvas, "Back", "Main menu")
      ->onClick.AddListener(bench, "BackToMainMenu", [bench] { bench->BackToMainMenu(); });
}

void BuildBackend() {
  engine::GameObject* canvas = engine::tree::Child(nullptr, "BackendTest");
  auto* screen = canvas->AddComponent<GameSparksUITest>();
  engine::GameObject* connect = engine::tree::Child(canvas, "ConnectPanel");
  screen->_connectPanel = connect;
  screen->_username = engine::tree::InputFieldOn(connect, "Username", "Name");
  engine::tree::ButtonOn(connect, "Login", "Log in")
      ->onClick.AddListener(screen, "Login", [screen] { screen->Login(); });
  engine::Text* error = engine::tree::Label(connect, "Error", "");
  error->gameObject()->SetActive(false);
  screen->_error = error;
  engine::GameObject* play = engine::tree::Child(canvas, "PlayPanel");
  screen->_playPanel = play;
  engine::tree::ButtonOn(play, "Play", "Play")->onClick.AddListener(screen, "Play", [screen] { screen->Play(); });
  engine::tree::ButtonOn(play, "Logout", "Log out")
      ->onClick.AddListener(screen, "Logout", [screen] { screen->Logout(); });
}

// A slider from min to 0, at 0, that calls the panel's operation.
engine::Slider* VolumeSlider(DebugPanel* panel, std::string_view name, float min, std::string_view method,
                             void (DebugPanel::*changed)()) {
  engine::Slider* slider = engine::tree::SliderOn(panel->gameObject(), name);
  slider->SetMinValue(min);
  slider->SetMaxValue(0);
  slider->SetValueWithoutNotify(0);
  slider->onValueChanged.AddListener(panel, method, [panel, changed](float) { (panel->*changed)(); });
  return slider;
}

void BuildTools() {
  engine::GameObject* root = engine::tree::Child(nullptr, "DebugTools");
  engine::Camera* camera = MainCamera(root, 256, 192);
  auto* saver = camera->gameObject()->AddComponent<SaveRenderTextureToFile>();
  engine::GameObject* canvas = engine::tree::Child(root, "Canvas");
  engine::tree::ButtonOn(canvas, "Screenshot", "Screenshot")
      ->onClick.AddListener(saver, "CamCapture", [saver] { saver->CamCapture(); });
  auto* panel = engine::tree::Node<DebugPanel>(canvas, "DebugPanel");
  // The panel's own mixer with the two parameters the game's mixer exposes.
  panel->audioMixer = engine::AudioMixer::Create("DebugMixer");
  panel->audioMixer->ExposeParameter("MusicVolume", 0);
  panel->audioMixer->ExposeParameter("SFXVolume", 0);
  panel->musicSlider = VolumeSlider(panel, "MusicSlider", -10, "OnMusicVolumeChanged", &DebugPanel::OnMusicVolumeChanged);
  panel->sfxSlider = VolumeSlider(panel, "SFXSlider", -80, "OnSFXVolumeChanged", &DebugPanel::OnSFXVolumeChanged);
  engine::tree::Node<TestRandomGenerator>(root, "TestRandomGenerator");
}

constexpr Entry kAll[kCount] = {
    {PostmatchMinigames, &BuildPostmatchMinigames},
    {Backend, &BuildBackend},
    {Tools, &BuildTools},
};

}  // namespace

const Entry (&All())[kCount] { return kAll; }

}  // namespace TestScenes

#endif  // GLORP_DEBUG_TOOLS
