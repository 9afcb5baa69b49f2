#pragma once
// The tutorials' match: played offline against three computer dogs, with
// no server. One scripter base serves every tutorial that plays it; a
// scripter derives from TutorialMatchScripter and adds only its screens.
//
// What the base does, in order:
// - the start routine: the player's input taken and the dog named after the
//   player's display name; a frame; the tank emptied, taps heard, the menu
//   music, the tutorial's end event heard; a frame; the controls bound to
//   the player, the colours shuffled, the loading screen off, the match
//   camera straight to the dog, the player's breed and slot 0, "StartCountdown"
//   and "StartMatch", the player's AI_Controller gone; a frame; the fountain's
//   water on; 1 s; the first screen (the scripter's), then the rivals: three
//   breeds drawn from 0..3 without the player's, each rival named after its
//   breed, driven here by its AI_Controller (its touch input gone), slot i + 1;
// - StartMatchClock, when the scripter's screens are done: the clock runs,
//   "StartMatch", the match's layer and clock shown, the rivals' tanks at a
//   fifth of their capacity;
// - each frame while the clock runs: the rivals' tanks drain when they do
//   not drink, the clock and the last seconds' countdown, and at the end
//   EndTutorialMatch: 2 s, "EndMatch", the four dogs handed to the results
//   screen in its tutorial form, the local count of the glorp texture (its
//   result reaches the results screen on "SendGlorpMapData"), and the
//   tutorial reported when this tutorial reports at the end of its match;
// - the tutorial's end event shows the end screen with its bar;
//   TutorialFinishedContinue goes home.
//
// The hooks a scripter fills (each has a default that does nothing but
// FirstScreen):
//   TakeParts        start step 1, after the input is taken
//   Prepare          start step 2, after the end event is heard
//   BindControls     start step 3, before the controls are bound
//   FirstScreen      start step 5, before the rivals are set up
//   RivalReady       each rival once it is set up, with its breed
//   RivalsReady      after the rivals
//   BeforeMatchFrame / AfterMatchFrame   each frame, around the clock's frame
//   OnTutorialFinished                   the end event (default: the end screen)
//
// Tutorial_Match::Build makes the scene's match part through the one match
// scene builder and wires these values; the scripter's own screens are its
// scene's.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "game/foundation/panel_fade.h"
#include "game/match/match_scene.h"
#include "game/screens/hud_game_over_panel.h"
#include "game/tutorial/tutorial_prompts.h"

class CameraMovement;
class ColorInfo;
class DogList;
class FontDynamic;
class GlorpCounter;
class HUD_Splash;
class PlayerGlorp;
class PlayerInput;

// Who a tutorial match is: what differs between the tutorials that the base
// needs to know.
struct TutorialMatchKind {
  int tutorialId = 1;                  // the id reported to the backend
  const char* finishedEvent = "";      // raised when its results are left
  HUD_GameOverPanel::Tutorial results = HUD_GameOverPanel::Tutorial::Gameplay;
  bool reportsAtMatchEnd = true;       // reported in EndTutorialMatch
  float barFrom = 0, barTo = 0;        // the end screen's bar of five
  const char* partCount = "";          // shown when the bar is full
};

class TutorialMatchScripter : public TutorialScripter {
 public:
  explicit TutorialMatchScripter(TutorialMatchKind kind) : kind_(kind) {}

  // --- Set by the scene. ---
  engine::Ref<engine::GameObject> player;
  std::vector<engine::Ref<engine::GameObject>> iaPlayers;
  std::shared_ptr<const DogList> dogList;
  std::shared_ptr<ColorInfo> colorList;
  engine::Ref<engine::GameObject> matchCanvas;
  engine::Ref<CameraMovement> cameraMov;
  engine::Ref<FontDynamic> fountain;
  engine::Ref<PanelFade> endTutorialScreen;
  engine::Ref<PanelFade> timerPanel, timer2Panel, glorpScorePanel;
  engine::Ref<engine::Text> timerText;
  engine::Ref<engine::CanvasGroup> timeOutPanel;
  engine::Ref<engine::Text> timeOutText;
  float matchTime = 60;
  engine::Ref<HUD_GameOverPanel> gameOver;
  engine::Ref<GlorpCounter> glorpManager;
  engine::Ref<HUD_Splash> hud;

  // --- State. ---
  engine::Ref<PlayerGlorp> _playerGlorp;
  engine::Ref<PlayerInput> _input;
  std::vector<engine::Ref<PlayerGlorp>> iaPlayersGlorp;
  bool _matchStarted = false;
  bool _timerDisabled = false;
  int _activeScreen = 0;

  // The end screen's exit: home.
  virtual void TutorialFinishedContinue();

  // "00:ss" of the time left: whole seconds, never below 0, no minutes.
  static std::string ClockText(float secondsLeft);
  // The last seconds' text ("3", "2", "1", then the localised time-out),
  // none above them.
  static std::optional<std::string> CountdownText(float secondsLeft);
  // The rivals' breeds: three of 0..3 without the player's, drawn one by one
  // from the shared generator.
  static std::vector<int> DrawRivals(int playerDog);

  const TutorialMatchKind& Kind() const { return kind_; }
  bool MatchEnded() const { return matchEnded_; }
  bool SetUp() const { return setUp_; }
  // The rivals' breeds as drawn.
  const std::vector<int>& RivalDogs() const { return rivalDogs_; }

 protected:
  void Start() override;
  void Update() override;

  virtual void TakeParts() {}
  virtual void Prepare() {}
  virtual void BindControls() {}
  virtual void FirstScreen() = 0;
  virtual void RivalReady(int /*index*/, engine::GameObject* /*rival*/, int /*dogId*/) {}
  virtual void RivalsReady() {}
  virtual void BeforeMatchFrame() {}
  virtual void AfterMatchFrame() {}
  virtual void OnTutorialFinished();

  // The player's movement input on or off.
  void SetPlayerInput(bool enabled);
  // Each rival activated, driven by its AI_Controller, free to move and pee.
  void ActivateRivals();
  // The match begins: its clock runs, "StartMatch", its layer and clock
  // shown, the player's input on, the rivals' tanks at a fifth.
  void StartMatchClock();
  // Breed and name of the local player's dog (the record's).
  static int SelectedDog();
  static std::string SelectedDogName();

 private:
  engine::Routine StartRoutineSteps();
  engine::Routine EndTutorialMatch();
  void SetUpRivals();
  void MatchFrame(float dt);

  TutorialMatchKind kind_;
  std::vector<int> rivalDogs_;
  bool matchEnded_ = false;
  bool setUp_ = false;
};

namespace Tutorial_Match {

struct Options {
  // The arena's fountain whose water the start turns on.
  int fountain = 0;
  bool bonestickPoints = false;
  std::shared_ptr<const DogList> breeds;  // none: the shipped catalogue
  PanelMaker panels;                      // none: the screens' fading panel
};

struct Scene {
  MatchScene::Scene match;
  engine::GameObject* controls = nullptr;  // the in-match controls' layer
  HUD_Splash* hud = nullptr;
  engine::Button* glorpButton = nullptr;
  engine::GameObject* joystick = nullptr;  // the controls' joystick picture
  HUD_GameOverPanel* results = nullptr;
};

// The match part of a tutorial scene, wired into the scripter's shared
// values: the arena with its fountains closed but the one the start opens,
// the controller with its HUD and glorp texture run offline, the four dogs
// (the player's at the first spot, the rivals inactive at the others), the
// controls and the results screen. Nothing (logged) when the match scene
// cannot be built.
std::optional<Scene> Build(TutorialMatchScripter& scripter, const Options& options = {});

// A button of a tutorial's screen whose press calls the scripter's
// operation of that name.
engine::Button* Control(engine::GameObject* parent, std::string_view name, const TutorialMatchScripter* scripter,
                        std::string_view operation, std::function<void()> call);

// The end screen on the canvas, wired into the scripter: its panel, the bar
// (empty), the part count (hidden), the tick and the exit, whose button
// calls TutorialFinishedContinue.
void AddEndScreen(TutorialMatchScripter& scripter, engine::GameObject* canvas, const PanelMaker& panels);

}  // namespace Tutorial_Match
