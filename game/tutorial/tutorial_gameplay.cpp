/*
 * Leads the player through the gameplay tutorial as a chain of steps, each of which prints a
 * prompt, shows its panel and waits for a button, a tap, a timer or the fountain's trigger to call
 * the next. Two fields decide what may happen: _activeScreen, which is 0 while the dog is free to
 * walk, and phase_, which says which entry into the trigger counts. BeforeMatchFrame handles taps
 * first and then the timers, and AfterMatchFrame brings the touch hint back when the dog stands
 * idle. The glides to the fountain and back run as a routine on a second camera, which takes turns
 * with the match camera.
 */
#include "game/tutorial/tutorial_gameplay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "framework/core/rich_text.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/camera_movement.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/input/player_input.h"

namespace {

using Zelvo::Notifications;

using TutorialPrompts::Activate;
using TutorialPrompts::Hide;
using TutorialPrompts::Show;

// True when the panel's own object is active and the panel is enabled; a missing panel counts as
// not shown, and inactive parents are not looked at.
bool Active(const engine::Ref<HUD_PanelFade>& panel) {
  const HUD_PanelFade* p = panel.Get();
  return p && p->gameObject()->activeSelf() && p->PanelEnabled();
}
// Screens 3 to 6 keep their continue buttons as panels, while Print takes an object; a missing
// panel becomes null, which Print also gets for screens without a button.
engine::GameObject* ObjectOf(const engine::Ref<HUD_PanelFade>& panel) {
  HUD_PanelFade* p = panel.Get();
  return p ? p->gameObject() : nullptr;
}

constexpr float kFountainGlide = 1;
constexpr float kFountainGlideFromTrigger = 0.1f;
constexpr float kBackToPlayerGlide = 1;
constexpr float kSixthScreenDelay = 5;

}  // namespace

// --- The fountain camera ---

void Tutorial_Aux_Camera::Start() { TakeCamera(); }

// Called from EnableCamera as well as Start, so the camera can be switched before Start has run.
void Tutorial_Aux_Camera::TakeCamera() {
  if (!_cam) _cam = gameObject()->GetComponent<engine::Camera>();
}

void Tutorial_Aux_Camera::EnableCamera(bool enable) {
  TakeCamera();
  if (engine::Camera* camera = _cam.Get()) camera->SetEnabled(enable);
}

// A new glide replaces one under way from wherever the camera is at that moment. The replaced
// glide's callback is never called, so nothing essential may depend on it if another MoveTo can
// follow.
void Tutorial_Aux_Camera::MoveTo(engine::Vector3 position, engine::Quaternion rotation, float time,
                                 Zelvo::Callback<> movementFinishedCallback) {
  if (move_) StopRoutine(move_);
  move_ = StartRoutine(MoveToR(position, rotation, time, std::move(movementFinishedCallback)));
}

engine::Routine Tutorial_Aux_Camera::MoveToR(engine::Vector3 position, engine::Quaternion rotation, float time,
                                             Zelvo::Callback<> callback) {
  moving_ = true;
  const engine::Vector3 fromPosition = transform()->position();
  const engine::Quaternion fromRotation = transform()->rotation();
  float t = 0;
  // Moves in a straight line by the share of time passed. For 0.1 s at frames of 0.04 s, k is 0.4,
  // 0.8 and then 1.2 clamped to 1; that last step does not wait for another frame. A time of 0
  // skips the loop.
  while (t < time) {
    t += engine::Time::DeltaTime();
    const float k = std::clamp(time > 0 ? t / time : 1.0f, 0.0f, 1.0f);
    transform()->SetPosition(fromPosition + (position - fromPosition) * k);
    transform()->SetRotation(engine::Slerp(fromRotation, rotation, k));
    if (t < time) co_await engine::NextFrame{};
  }
  transform()->SetPosition(position);
  transform()->SetRotation(rotation);
  // The state is cleared before the callback runs, so a callback that starts another glide neither
  // stops this routine nor has its new handle wiped.
  moving_ = false;
  move_ = {};
  if (callback) callback();
}

// --- The scripter ---

Tutorial_Gameplay_Scripter::Tutorial_Gameplay_Scripter()
    : TutorialMatchScripter({1, "GameplayTutorial_Finished", HUD_GameOverPanel::Tutorial::Gameplay, true, 0.2f, 0.4f,
                             "2/5"}) {}

// Screen5Continue schedules this method by name, so the string here and the one given to Invoke
// must stay the same.
void Tutorial_Gameplay_Scripter::Awake() { RegisterMethod("Enable6thScreen", [this] { Enable6thScreen(); }); }

// Fetches the localized text and fills in the dog's name. Only TUTORIAL_032 has two forms:
// TUTORIAL_032_F for a girl, and TUTORIAL_032_M for a boy, a missing record or a selected index
// beyond the list.
std::string Tutorial_Gameplay_Scripter::Prompt(const char* id) const {
  std::string key = id;
  // The dog's sex picks the prompt's form, as in the intro.
  if (key == "TUTORIAL_032") {
    const Data::GameData* record = Comp::MainGame::dataManager ? &Comp::MainGame::dataManager->GameData() : nullptr;
    const auto dog = record ? static_cast<std::size_t>(record->SelectedDog) : 0;
    const bool girl = record && dog < record->DogsData.size() && record->DogsData[dog].sex == EnumKorvane::DogSex::GIRL;
    key += girl ? "_F" : "_M";
  }
  const std::string text = TutorialPrompts::Message(key);
  // The name is escaped so that markup characters in it show as plain text.
  return Zelvo::FillPlaceholders(text, {{"<dogname>", Zelvo::EscapeRichText(SelectedDogName())}});
}

// Starts typing a prompt and takes the controls away. They are not given back when the typing
// ends: Screen2Continue, Screen5Continue or the tap on the action screen does that. The label and
// message are kept for TypingDone to compare.
void Tutorial_Gameplay_Scripter::Print(const engine::Ref<engine::Text>& label, const std::string& message,
                                       engine::GameObject* end) {
  _printingMessage = true;
  SetPlayerInput(false);
  typingLabel_ = label;
  typingMessage_ = message;
  PrintMessage(label.Get(), message, end);
}

// Typing is over once the label holds the whole message, so nothing else may write to that label
// meanwhile. A missing label counts as done, or Taps would wait forever.
bool Tutorial_Gameplay_Scripter::TypingDone() const {
  const engine::Text* label = typingLabel_.Get();
  return !label || label->text == typingMessage_;
}

void Tutorial_Gameplay_Scripter::TakeParts() {
  if (HUD_PanelFade* hand = movementInputHand.Get()) {
    _hand = hand->transform();
    // The sway in BeforeMatchFrame is added to this resting place, so the hand cannot drift away
    // over time.
    _handOriginalPosition = hand->transform()->localPosition();
  }
  Hide(joystick);
}

// The second camera stands at the fountain view in the scene. That pose must be read before the
// first glide moves the camera, since both glides to the fountain aim for it.
void Tutorial_Gameplay_Scripter::Prepare() {
  if (Tutorial_Aux_Camera* camera = auxCamera.Get()) {
    desiredAuxCameraPosition = camera->transform()->position();
    desiredAuxCameraRotation = camera->transform()->rotation();
  }
}

void Tutorial_Gameplay_Scripter::BindControls() {
  // The button stays dead until the fifth screen explains it.
  if (engine::Button* button = splashButton.Get()) button->interactable = false;
  _collider = gameObject()->GetComponent<engine::SphereCollider>();
  if (engine::SphereCollider* trigger = _collider.Get())
    _initialTriggerRadius = trigger->radius();
  else
    engine::Log::Error("Tutorial_Gameplay_Scripter: no trigger at the fountain; the dog cannot find it");
}

void Tutorial_Gameplay_Scripter::FirstScreen() {
  Print(textScreen1, Prompt("TUTORIAL_026"), buttonScreen1.Get());
  Activate(tutorialScreen1);
  if (onScreen) onScreen(1, typingMessage_);
}

// Shows the first prompt again on the action screen, which has no button: _activeScreen 1 lets
// Taps close it. The hint appears at once here, not after the idle wait.
void Tutorial_Gameplay_Scripter::Screen1Continue() {
  _activeScreen = 1;
  Hide(tutorialScreen1);
  Show(tutorialScreen1Action);
  Print(textScreen1Action, Prompt("TUTORIAL_026"), nullptr);
  if (onScreen) onScreen(8, typingMessage_);
  Notifications<>::Invoke(UsedEvents::Tutorial_Skill_EnableHUD);
  _canShowMovementZone = true;
  Hide(joystick);
  Show(movementInputZone);
  Show(movementInputHand);
}

// Reached from the fountain timer or from the first trigger entry, whichever comes first. Clearing
// teleportEnabled stops the timer from firing again, and moving phase_ on stops a later entry from
// repeating this screen.
void Tutorial_Gameplay_Scripter::Enable2ndScreen() {
  _activeScreen = 2;
  teleportEnabled = false;
  SetPlayerInput(false);
  Print(textScreen2, Prompt("TUTORIAL_027") + "\n" + Prompt("TUTORIAL_028"), buttonScreen2.Get());
  Activate(tutorialScreen2);
  if (onScreen) onScreen(2, typingMessage_);
  if (engine::SphereCollider* trigger = _collider.Get()) trigger->SetRadius(kSecondTriggerRadius);
  phase_ = FountainPhase::Second;
}

void Tutorial_Gameplay_Scripter::Screen2Continue() {
  // With _activeScreen back at 0, OnTriggerStay accepts the second entry; before that, a dog
  // standing in the trigger changes nothing.
  _activeScreen = 0;
  Hide(tutorialScreen2);
  _couldDisplayTip = true;
  CameraTransitionToPlayer();
  SetPlayerInput(true);
  _canShowMovementZone = true;
}

// The dog has reached the fountain itself: the tip is cancelled or taken down, and the trigger is
// switched off for good. Clearing _canShowMovementZone makes AfterMatchFrame remove a hint still
// on screen.
void Tutorial_Gameplay_Scripter::SecondEntry() {
  _couldDisplayTip = false;
  _activeScreen = 3;
  if (Active(tipScreen)) Hide(tipScreen);
  SetPlayerInput(false);
  Print(textScreen3, Prompt("TUTORIAL_030"), ObjectOf(buttonScreen3));
  Activate(tutorialScreen3);
  if (onScreen) onScreen(3, typingMessage_);
  if (engine::SphereCollider* trigger = _collider.Get()) trigger->SetEnabled(false);
  phase_ = FountainPhase::Done;
  _canShowMovementZone = false;
}

void Tutorial_Gameplay_Scripter::Enable4thScreen() {
  Hide(tutorialScreen3);
  _activeScreen = 4;
  SetPlayerInput(false);
  Print(textScreen4, Prompt("TUTORIAL_032") + "\n" + Prompt("TUTORIAL_033"), ObjectOf(buttonScreen4));
  Activate(tutorialScreen4);
  if (onScreen) onScreen(4, typingMessage_);
}

void Tutorial_Gameplay_Scripter::Enable5thScreen() {
  Hide(tutorialScreen4);
  _activeScreen = 5;
  Print(textScreen5, Prompt("TUTORIAL_034") + "\n" + Prompt("TUTORIAL_035"), ObjectOf(buttonScreen5));
  Activate(tutorialScreen5);
  if (onScreen) onScreen(5, typingMessage_);
  if (engine::Button* button = splashButton.Get()) button->interactable = true;
  if (PlayerGlorp* tank = _playerGlorp.Get()) tank->PlayerCanPee();
}

// Lets the player try the button for 5 seconds before the sixth screen interrupts.
void Tutorial_Gameplay_Scripter::Screen5Continue() {
  _activeScreen = 0;
  Hide(tutorialScreen5);
  SetPlayerInput(true);
  Invoke("Enable6thScreen", kSixthScreenDelay);
  _canShowMovementZone = true;
}

void Tutorial_Gameplay_Scripter::Enable6thScreen() {
  _activeScreen = 6;
  Print(textScreen6, Prompt("TUTORIAL_036") + "\n" + Prompt("TUTORIAL_037"), ObjectOf(buttonScreen6));
  Activate(tutorialScreen6);
  if (onScreen) onScreen(6, typingMessage_);
  _canShowMovementZone = false;
}

void Tutorial_Gameplay_Scripter::Enable7thScreen() {
  Hide(tutorialScreen6);
  _activeScreen = 7;
  Print(textScreen7, Prompt("TUTORIAL_039") + "\n\n" + Prompt("TUTORIAL_040"), nullptr);
  Activate(tutorialScreen7);
  if (onScreen) onScreen(7, typingMessage_);
  ActivateRivals();
  StartRoutine(CountdownAfterAFrame());
}

// The countdown is announced one frame after Enable7thScreen has called ActivateRivals, not within
// the same call.
engine::Routine Tutorial_Gameplay_Scripter::CountdownAfterAFrame() {
  co_await engine::NextFrame{};
  Notifications<>::Invoke(UsedEvents::StartCountdown);
}

// The hint and the joystick take turns, so one is hidden whenever the other is shown.
void Tutorial_Gameplay_Scripter::ShowHint(bool show) {
  if (show) {
    Show(movementInputZone);
    Show(movementInputHand);
    Hide(joystick);
  } else {
    Hide(movementInputZone);
    Hide(movementInputHand);
    Show(joystick);
  }
}

// The order matters: a prompt that has just finished uses up the pending tap, so the tap that
// hurried the typing does not also close the screen.
void Tutorial_Gameplay_Scripter::Taps() {
  if (_printingMessage && TypingDone()) {
    // The prompt is complete; a tap that hurried it is spent.
    _printingMessage = false;
    _ontouch = false;
  }
  if (!_ontouch) return;
  if (_canShowMovementZone && Active(movementInputZone)) ShowHint(false);
  // The tap stays pending here; the block at the top clears it once the text is complete.
  if (_printingMessage) return;  // the typing takes the tap
  _ontouch = false;
  // Only the action screen and screen 7 close on a tap. On the other screens the tap is simply
  // used up and their buttons lead on.
  if (_activeScreen == 1) {
    _activeScreen = 0;
    Hide(tutorialScreen1Action);
    // The fountain timer runs from this tap, so the 20 seconds do not include reading the first
    // prompts.
    teleportEnabled = true;
    SetPlayerInput(true);
    ShowHint(false);
  } else if (_activeScreen == 7) {
    _activeScreen = 0;
    Hide(tutorialScreen7);
    StartMatchClock();
  }
}

void Tutorial_Gameplay_Scripter::BeforeMatchFrame() {
  const float dt = engine::Time::DeltaTime();
  Taps();
  // The hint hand's sway.
  if (engine::Transform* hand = _hand.Get(); hand && hand->gameObject()->activeInHierarchy()) {
    _handElapsedTime += dt * handFrequency;
    // Draws a flat figure of eight. At time 0, e is -π/2 and both offsets are 0, so the hand
    // starts at its resting place; at π/2, e is 0 and it is 40 to the right. With frequency 3 a
    // full loop takes about 2.1 seconds.
    const float e = _handElapsedTime - std::numbers::pi_v<float> / 2;
    hand->SetLocalPosition(_handOriginalPosition + engine::Vector3{1, 0, 0} * (handXAmplitude * std::cos(e)) +
                           engine::Vector3{0, 1, 0} * (handYAmplitude * std::sin(e) * std::cos(e)));
  }
  // The fountain timer.
  if (teleportEnabled) {
    // If the dog has not found the fountain in time, the second screen opens anyway and the camera
    // glides there from the player's view.
    teleportTime -= dt;
    if (teleportTime <= 0) {
      Enable2ndScreen();
      CameraTransitionFountain();
    }
  }
  // The tip clock; it is never reset, so the tip shows once at most.
  if (_couldDisplayTip) {
    timeToShowTip -= dt;
    if (timeToShowTip <= 0) {
      _couldDisplayTip = false;
      if (engine::Text* text = tipText.Get()) text->text = Prompt("TUTORIAL_029");
      Activate(tipScreen);
      if (onScreen) onScreen(9, tipText ? tipText->text : std::string());
    }
  }
}

void Tutorial_Gameplay_Scripter::AfterMatchFrame() {
  const bool zoneShown = movementInputZone && movementInputZone->gameObject()->activeSelf();
  // Counts idle time while the hint is allowed but hidden. A frame with movement restarts the
  // count, so the hint returns after 3 seconds without movement; a missing input counts as
  // standing still.
  if (_canShowMovementZone && !zoneShown) {
    const PlayerInput* input = _input.Get();
    if (input && input->MovementDirection() != engine::Vector3::Zero()) _timeToShowMovementZone = 0;
    _timeToShowMovementZone += engine::Time::DeltaTime();
    if (_timeToShowMovementZone >= timeForShowMovementZone) {
      _timeToShowMovementZone = 0;
      ShowHint(true);
    }
  } else if (!_canShowMovementZone && Active(movementInputZone)) {
    ShowHint(false);
  }
}

// The first entry opens the second screen at any time. Later entries go through the same check as
// staying inside, so one that already qualifies counts at once.
void Tutorial_Gameplay_Scripter::OnTriggerEnter(engine::Collider* other) {
  if (!other || !other->CompareTag("Player")) return;
  if (phase_ == FountainPhase::First) {
    Enable2ndScreen();
    CameraTransitionFountainFromCollider();
    return;
  }
  OnTriggerStay(other);
}

// The second entry counts once the second screen is away and the dog walks
// again: the dog's other collider, or a dog already within the reduced
// radius when it shrank, reaches it then.
void Tutorial_Gameplay_Scripter::OnTriggerStay(engine::Collider* other) {
  // SecondEntry sets phase_ to Done, so this runs once although the call repeats while the dog
  // stays inside.
  if (phase_ != FountainPhase::Second || _activeScreen != 0 || !other || !other->CompareTag("Player")) return;
  SecondEntry();
}

// --- The glides ---

void Tutorial_Gameplay_Scripter::SwitchMatchCamera(bool on) {
  // Switches the Camera component only, leaving CameraMovement and its transform alone;
  // CameraTransitionToPlayer reads that transform while the camera is off.
  if (CameraMovement* match = cameraMov.Get())
    if (auto* camera = match->gameObject()->GetComponent<engine::Camera>()) camera->SetEnabled(on);
}

void Tutorial_Gameplay_Scripter::CameraTransitionFountain() {
  Tutorial_Aux_Camera* aux = auxCamera.Get();
  if (!aux) return;
  // The second camera takes over the match camera's pose before the glide starts, so the change of
  // cameras does not show as a jump.
  if (CameraMovement* match = cameraMov.Get()) {
    aux->transform()->SetPosition(match->transform()->position());
    aux->transform()->SetRotation(match->transform()->rotation());
  }
  aux->MoveTo(desiredAuxCameraPosition, desiredAuxCameraRotation, kFountainGlide, {});
  aux->EnableCamera(true);
  SwitchMatchCamera(false);
}

// Unlike the timer's glide, this one does not start from the player's view but from where the
// second camera stands, which is already the fountain pose if nothing has moved it.
void Tutorial_Gameplay_Scripter::CameraTransitionFountainFromCollider() {
  Tutorial_Aux_Camera* aux = auxCamera.Get();
  if (!aux) return;
  aux->MoveTo(desiredAuxCameraPosition, desiredAuxCameraRotation, kFountainGlideFromTrigger, {});
  aux->EnableCamera(true);
  SwitchMatchCamera(false);
}

void Tutorial_Gameplay_Scripter::CameraTransitionToPlayer() {
  Tutorial_Aux_Camera* aux = auxCamera.Get();
  const CameraMovement* match = cameraMov.Get();
  if (!aux || !match) return;
  // The target is the match camera's pose at this moment and is not followed during the 1-second
  // glide. The match camera comes back on only through the callback.
  aux->MoveTo(match->transform()->position(), match->transform()->rotation(), kBackToPlayerGlide,
              Zelvo::Callback<>::Bind<&Tutorial_Gameplay_Scripter::DeactivateAuxCamera>(this));
}

void Tutorial_Gameplay_Scripter::DeactivateAuxCamera() {
  // The match camera goes on before the other goes off, so there is no moment without a camera.
  SwitchMatchCamera(true);
  if (Tutorial_Aux_Camera* aux = auxCamera.Get()) aux->EnableCamera(false);
}
