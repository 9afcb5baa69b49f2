#pragma once
// The gameplay tutorial: the tutorial match (tutorial_match.h) with seven
// prompt screens that teach moving, the fountain, the glorp button and the
// match's rules. The player is held back while a prompt types; a hint hand
// shows where to touch when the dog stands idle; a second camera glides to
// the fountain and back; the match itself starts when the last screen is
// tapped away, and its results lead to the end screen "2/5".

#include <functional>

#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "game/screens/hud_panel_fade.h"
#include "game/tutorial/tutorial_match.h"

// The fountain camera: glides to a pose and back while the match camera is off.
class Tutorial_Aux_Camera : public engine::Component {
 public:
  void EnableCamera(bool enable);
  // Glides from where it is to the pose in `time` seconds, then calls the
  // callback (may be empty).
  void MoveTo(engine::Vector3 position, engine::Quaternion rotation, float time, Zelvo::Callback<> movementFinishedCallback);
  engine::Routine MoveToR(engine::Vector3 position, engine::Quaternion rotation, float time, Zelvo::Callback<> callback);
  bool Moving() const { return moving_; }

 protected:
  void Start() override;

 private:
  void TakeCamera();
  engine::Ref<engine::Camera> _cam;
  engine::RoutineHandle move_{};
  bool moving_ = false;
};

class Tutorial_Gameplay_Scripter : public TutorialMatchScripter {
 public:
  // Which entry into the fountain's trigger is awaited: the first (any
  // time), the second (within the reduced radius, once the second screen
  // is away), or none.
  enum class FountainPhase { First, Second, Done };

  Tutorial_Gameplay_Scripter();

  // --- Set by the scene. ---
  engine::Ref<Tutorial_Aux_Camera> auxCamera;
  engine::Ref<HUD_PanelFade> tutorialScreen1, tutorialScreen2, tutorialScreen3, tutorialScreen4, tutorialScreen5,
      tutorialScreen6, tutorialScreen7, tutorialScreen1Action, tipScreen;
  engine::Ref<engine::Text> textScreen1, textScreen2, textScreen3, textScreen4, textScreen5, textScreen6, textScreen7,
      textScreen1Action, tipText;
  engine::Ref<engine::GameObject> buttonScreen1, buttonScreen2;
  engine::Ref<HUD_PanelFade> buttonScreen3, buttonScreen4, buttonScreen5, buttonScreen6;
  engine::Ref<engine::Button> splashButton;
  engine::Ref<HUD_PanelFade> joystick, movementInputZone, movementInputHand;
  float teleportTime = 20;
  float timeToShowTip = 10;
  float handFrequency = 3, handXAmplitude = 40, handYAmplitude = 40;
  float timeForShowMovementZone = 3;
  // The scene's second radius of the fountain's trigger.
  static constexpr float kSecondTriggerRadius = 3;

  // --- State, read by tests and the demonstration. ---
  bool teleportEnabled = false;
  bool _couldDisplayTip = false;
  bool _printingMessage = false;
  bool _canShowMovementZone = false;
  float _initialTriggerRadius = 0;
  engine::Vector3 desiredAuxCameraPosition;
  engine::Quaternion desiredAuxCameraRotation = engine::Quaternion::Identity();
  engine::Vector3 _handOriginalPosition;
  float _handElapsedTime = 0, _timeToShowMovementZone = 0;
  FountainPhase Phase() const { return phase_; }
  engine::SphereCollider* Trigger() const { return _collider.Get(); }

  // --- What the scene's controls call. ---
  void Screen1Continue();
  void Screen2Continue();
  void Enable4thScreen();
  void Enable5thScreen();
  void Screen5Continue();
  void Enable7thScreen();
  // --- Called by the scripter itself. ---
  void Enable2ndScreen();
  void Enable6thScreen();

  // What a screen change tells a watcher (the demonstration): the screen
  // shown (1..7, 8 the action screen, 9 the tip) and its prompt.
  std::function<void(int screen, const std::string& prompt)> onScreen;

 protected:
  void Awake() override;
  void TakeParts() override;
  void Prepare() override;
  void BindControls() override;
  void FirstScreen() override;
  void BeforeMatchFrame() override;
  void AfterMatchFrame() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;

 private:
  void Print(const engine::Ref<engine::Text>& label, const std::string& message, engine::GameObject* end);
  bool TypingDone() const;
  void Taps();
  void ShowHint(bool show);
  void CameraTransitionFountain();
  void CameraTransitionFountainFromCollider();
  void CameraTransitionToPlayer();
  void DeactivateAuxCamera();
  void SecondEntry();
  void SwitchMatchCamera(bool on);
  engine::Routine CountdownAfterAFrame();
  std::string Prompt(const char* id) const;

  engine::Ref<engine::SphereCollider> _collider;
  engine::Ref<engine::Transform> _hand;
  FountainPhase phase_ = FountainPhase::First;
  engine::Ref<engine::Text> typingLabel_;
  std::string typingMessage_;
};
