#pragma once
// The feelings tutorial over the home screen: how the selected dog feels, a
// feels bubble floated into view and held there until tapped, its minigame,
// the dog's feelings reset on the backend, three screens on the result,
// then "TUTORIAL_COMPLETED" 6. A bubble that goes before it is tapped ends
// the run without a report (the home screen offers it again); so does the
// home scene left midway, which takes the scripter with it.

#include <array>
#include <string>

#include "engine/math/vector.h"
#include "engine/objects/connection.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/care/feels/feel_minigame_ball.h"
#include "game/care/feels/feels_minigame_host.h"
#include "game/foundation/panel_fade.h"
#include "game/tutorial/tutorial_prompts.h"

namespace Net {
class GameSparksManager;
}
namespace MainMenuScene {
struct Scene;
}

class Tutorial_Feelings_Scripter final : public TutorialScripter {
 public:
  static constexpr int kTutorialId = 6;
  static constexpr int kBubbleMinigame = 4;
  static constexpr float kStopDistance = 0.2f;
  static constexpr float kRefreshDelay = 1;

  engine::Ref<FeelsMinigameHost> mainMenu;
  engine::Ref<engine::GameObject> minigameBubblePrefab;
  // Screens 1 to 8 at 0 to 7; screen 5 has no continue object.
  std::array<engine::Ref<PanelFade>, 8> screens;
  std::array<engine::Ref<engine::Text>, 8> screenTexts;
  std::array<engine::Ref<engine::GameObject>, 8> screenButtons;
  engine::Ref<engine::Transform> minigamePositionInstantiation, minigamePositionStop;

  // Whether the home screen, as its bubbles come on, offers the tutorial:
  // tutorial 6 not reported to the backend and no other tutorial running.
  static bool ShouldOffer(const Net::GameSparksManager* backend, bool anotherTutorialRuns);

  // The scripter's tree under parent, authored inactive: its eight screens
  // (their fade from makePanel), labels and continue buttons, the bubble's
  // two points (from the offsets given, in parent's space) and the bubble
  // template.
  static Tutorial_Feelings_Scripter* Build(engine::GameObject* parent, const PanelMaker& makePanel,
                                           engine::Vector3 bubbleFrom, engine::Vector3 bubbleStop);
  // The tutorial on the home scene: built under its feels minigames' object
  // with their bubble template, and started, when ShouldOffer says so, each
  // time the screen's feels bubbles come on. None without a screen or host.
  static Tutorial_Feelings_Scripter* BuildOnHome(const MainMenuScene::Scene& home, const PanelMaker& makePanel);
  // The selected dog's name and the localized text of how it feels, as the
  // first screen says them.
  static std::string SelectedDogName();
  static std::string SelectedDogStateText();

  void StartFeelingsTutorial(std::string dogName, std::string stateName);
  void NextScreen();
  void HideScreen5();
  void MinigameFinished();

  int CurrentScreen() const { return _currentScreen; }
  // Between its start and its report, or the end of a run cut short.
  bool Running() const { return _running; }
  FeelMinigameBall* Bubble() const { return _instantiatedBubble.Get(); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Show(int screen, std::string message);
  void Hide(int screen);
  void EndWithoutReport(const char* why);
  void ReloadDogState(bool result);
  engine::Routine RefreshMainMenuDogState();

  int _currentScreen = 0;
  bool _running = false;
  bool _minigameStarted = false;
  engine::Ref<engine::Transform> _instantiatedBubbleTransform;
  engine::Ref<FeelMinigameBall> _instantiatedBubble;
  std::string _dogName, _stateName;
  engine::Connection _started, _finished;
};
