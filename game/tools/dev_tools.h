#pragma once
// Developer tools placed in test scenes and debug menus: the feels
// minigame bench, the backend test screen, the debug audio panel, the
// screenshot saver and small diagnostics. None is reached from the game's
// own flow, and release builds have none of them.

#include "engine/app/application.h"

#if GLORP_DEBUG_TOOLS

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/render/camera.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "game/care/feels/feel_minigame.h"

// The feels minigame test bench: the bench's dogs, one active at a time,
// and the chosen feels minigame restarted on the chosen dog, with no home
// screen to hand back to.
class TestMiniGame : public engine::Component {
 public:
  engine::Ref<engine::Camera> cam;
  std::vector<engine::Ref<engine::GameObject>> dogs;
  // The bench's minigames may share one object, so the chosen one is the
  // one whose component is enabled (on an active object).
  std::vector<engine::Ref<FeelMinigame>> minigames;

  engine::GameObject* selectedDog() const { return selectedDog_.Get(); }

  void EnableDog(int id);
  void EnableMinigame(int id);
  void RestartDog();
  void RestartMinigame();
  void BackToMainMenu();

 protected:
  void Awake() override;

 private:
  engine::Routine ResetDog();
  engine::Routine ResetMinigame();
  void StartReset(bool dog);

  engine::Ref<engine::GameObject> selectedDog_;
};

// The backend test screen: signs in by device, signs out, finds a match.
class GameSparksUITest : public engine::Component {
 public:
  engine::Ref<engine::InputField> _username;
  engine::Ref<engine::Text> _error;
  engine::Ref<engine::GameObject> _connectPanel;
  engine::Ref<engine::GameObject> _playPanel;
  int errorLogin = 0;

  // A device sign-in whatever is typed; the text becomes the display name.
  void Login();
  void Logout();
  void Play();

  // What the backend's events do to the screen.
  void OnLoggedIn();
  void OnLoggedOut();
  void OnLoginError();

 protected:
  void Start() override;

 private:
  engine::Routine Subscribe();
};

// The debug audio panel's two sliders on the game's mixer.
class DebugPanel : public engine::Component {
 public:
  // The mixer's range of a parameter, in dB.
  static constexpr float kMinDb = -80;
  static constexpr float kMaxDb = 0;

  std::shared_ptr<engine::AudioMixer> audioMixer;
  engine::Ref<engine::Slider> musicSlider;
  engine::Ref<engine::Slider> sfxSlider;

  // "MusicVolume" = sign(v) × v², "SFXVolume" = v, both kept to the range.
  void OnMusicVolumeChanged();
  void OnSFXVolumeChanged();
};

// Saves what the camera on its object sees as PNG files numbered on in
// the data folder's "PANTALLAZO" folder.
class SaveRenderTextureToFile : public engine::Component {
 public:
  // The number of the next file: one past the highest file in the folder
  // when the first picture is taken.
  int FileCounter = 0;

  // False (logged) without a camera and target texture or when the file
  // cannot be written.
  bool CamCapture();
  static std::filesystem::path Folder();

 private:
  bool counted_ = false;
};

// Seeds the shared generator with 547888 and logs ten numbers and their sum.
class TestRandomGenerator : public engine::Component {
 protected:
  void Start() override;
};

// Logs the distance moved each frame, as an error outside 0.05 to 0.07.
class TestDebugVelocity : public engine::Component {
 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Vector3 _oldPos;
};

#endif  // GLORP_DEBUG_TOOLS
