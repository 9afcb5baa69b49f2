/*
 * Turns fingers or keys into the movement direction that the dog reads. Each Update computes the
 * direction afresh, so it falls back to zero when nothing steers. The touch kinds share helpers
 * that pick a finger off the UI, drop lifted ones and apply a joystick, tap or magnet rule around
 * currentJoystickPosition. Their Start has to run first, as it turns the distances into pixels.
 */
#include "game/match/input/touch_controls.h"

#include <algorithm>
#include <cstdio>

#include "engine/app/application.h"
#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "framework/core/debug_log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/input/input_manager.h"
#include "game/foundation/main_game.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/skills/player_skills.h"

using Zelvo::In::TouchEx;
using Zelvo::In::TouchExPtr;

namespace {

float ScreenHeight() { return static_cast<float>(engine::Screen::Height()); }

// Screen up becomes world forward: y moves to z and the height is zero.
engine::Vector3 Flat(engine::Vector3 d) { return {d.x, 0, d.y}; }

// Static, so the reference that Touches() returns without a manager stays valid.
const std::vector<TouchExPtr>& NoTouches() {
  static const std::vector<TouchExPtr> none;
  return none;
}

// "(x, y, z)" with one decimal, as vectors print.
void LogCentre(const char* what, engine::Vector3 v) {
  char line[96];
  std::snprintf(line, sizeof line, "%s(%.1f, %.1f, %.1f)", what, v.x, v.y, v.z);
  Zelvo::DebugLog::Log(line);
}

}  // namespace

// ---- shared rules ----

void TouchControl::Start() {
  inputManager = Comp::MainGame::inputManager;
  if (!inputManager) inputManager = Zelvo::Game::GetManager<Zelvo::In::InputManager>();
  if (engine::GameObject* es = engine::GameObject::Find("EventSystem"))
    _eventSystem = es->GetComponent<engine::EventSystem>();
  // The settings are fractions of the screen height: 0.05 on a screen 1080 high gives 54 pixels.
  // They are worked out once, here.
  minDistanceScreenSize = minDistance * ScreenHeight();
  maxDistanceScreenSize = maxDistance * ScreenHeight();
  magnetSpeedScreenSize = magnetSpeed * ScreenHeight();
  uiHits_.reserve(8);
}

const std::vector<TouchExPtr>& TouchControl::Touches() const {
  const Zelvo::In::InputManager* input = inputManager.Get();
  return input ? input->Touches() : NoTouches();
}

// Touches are compared by pointer: a role ends as soon as its touch object is missing from the
// current list.
void TouchControl::ForgetLifted(TouchExPtr& role) const {
  if (!role) return;
  const auto& touches = Touches();
  if (std::find(touches.begin(), touches.end(), role) == touches.end()) role.reset();
}

bool TouchControl::TouchOnUI(const TouchEx& touch) {
  const engine::Vector3 p = touch.Position();
  m_PointerEventData.position = {p.x, p.y};
  engine::GraphicRaycaster* caster = raycaster.Get();
  // Without a raycaster every touch counts as off the UI.
  if (!caster) return false;
  caster->Raycast(m_PointerEventData, uiHits_);
  return !uiHits_.empty();
}

// Looks at the first two touches only and returns the first one off the UI. It also has a side
// effect: when a single touch is left and it isn't currentTouch, currentTouch is dropped, so the
// caller starts again with a new centre.
TouchEx* TouchControl::UsableTouch() {
  const auto& touches = Touches();
  if (touches.size() == 1 && touches[0] != currentTouch) currentTouch.reset();
  if (touches.empty()) return nullptr;
  if (!TouchOnUI(*touches[0])) return touches[0].get();
  if (touches.size() > 1 && !TouchOnUI(*touches[1])) return touches[1].get();
  return nullptr;
}

// Inside the minimum distance the direction stays as the caller left it, zero, which makes a dead
// zone. Beyond it the length is always 1: an offset of (30, 40) pixels gives (0.6, 0, 0.8).
void TouchControl::JoystickRule(const TouchEx& touch) {
  const engine::Vector3 d = touch.Position() - currentJoystickPosition;
  if (d.Magnitude() >= minDistanceScreenSize) _movementDirection = Flat(d).Normalized();
}

void TouchControl::TapRule(const TouchEx& touch) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(touch.Position()));
  if (!hit) return;
  const engine::Vector3 dog = transform()->position();
  _clickPoint = {hit->point.x, 0, hit->point.z};
  _currentPosition = {dog.x, 0, dog.z};
  _movementDirection = _clickPoint - _currentPosition;
  // Only longer ways are cut to 1. A tap 0.5 from the dog gives length 0.5, so the direction
  // shrinks as the dog arrives.
  if (_movementDirection.Magnitude() > 1) _movementDirection = _movementDirection.Normalized();
}

// Pulls the centre toward a finger at or beyond the maximum distance: at 300 pixels a second, a
// frame of 0.02 seconds moves it 6. Callers do this before JoystickRule, which then measures from
// the moved centre.
void TouchControl::MagnetStep(const TouchEx& touch) {
  const engine::Vector3 d = touch.Position() - currentJoystickPosition;
  if (d.Magnitude() >= maxDistanceScreenSize)
    currentJoystickPosition += d.Normalized() * engine::Time::DeltaTime() * magnetSpeedScreenSize;
}

void TouchControl::Draw(bool steering) {
  // Cleared even when nobody steers, so last frame's images don't linger.
  drawnCount_ = 0;
  if (steering) DrawJoystick();
}

void TouchControl::DrawRing(float radius) {
  if (drawnCount_ >= static_cast<int>(drawn_.size())) return;
  const float side = 2 * radius;
  // Touches count y from the bottom, the images from the top. At height 1000, a centre at y 200
  // with radius 50 gets its top edge at 1000 - 200 - 50 = 750 and a side of 100.
  drawn_[static_cast<std::size_t>(drawnCount_++)] = {
      minRadiusImage, currentJoystickPosition.x - radius, ScreenHeight() - currentJoystickPosition.y - radius, side};
}

void TouchControl::DrawKnob() {
  if (drawnCount_ >= static_cast<int>(drawn_.size())) return;
  const float half = 0.03f * ScreenHeight();
  drawn_[static_cast<std::size_t>(drawnCount_++)] = {
      joystickImage, currentJoystickPosition.x - half, ScreenHeight() - currentJoystickPosition.y - half, 2 * half};
}

// ---- OneHandMovement ----

void OneHandMovement::Start() {
  TouchControl::Start();
  if (!raycaster) {
    if (engine::GameObject* canvas = engine::GameObject::Find("Player Interaction Canvas"))
      raycaster = canvas->GetComponent<engine::GraphicRaycaster>();
  }
}

void OneHandMovement::Update() {
  _movementDirection = engine::Vector3::Zero();
  const auto& touches = Touches();
  const int n = static_cast<int>(touches.size());
  if (n == 0) {
    currentTouch.reset();
    _previousTouches = 0;
    return;
  }
  // A finger was lifted: the first touch steers on, from the same centre.
  if (n < _previousTouches && currentTouch && !TouchOnUI(*currentTouch)) {
    if (!TouchOnUI(*touches[0])) currentTouch = touches[0];
    else currentTouch.reset();
  }
  // Catches what the count misses, such as one finger lifting in the frame another lands. The next
  // touch is then taken with a centre of its own.
  ForgetLifted(currentTouch);
  if (!currentTouch) {
    TouchExPtr taken = touches[0];
    if (TouchOnUI(*taken)) {
      if (n > 1 && !TouchOnUI(*touches[1])) {
        taken = touches[1];
      } else {
        currentTouch.reset();
        return;
      }
    }
    currentTouch = taken;
    currentJoystickPosition = taken->Position();
  }
  const engine::Vector3 touch = currentTouch->Position();
  const engine::Vector3 d = touch - currentJoystickPosition;
  // Drags the centre along so the finger is never farther away than the maximum: with a maximum of
  // 100 and a finger 130 to the right, the centre moves 30 right.
  if (d.Magnitude() >= maxDistanceScreenSize) currentJoystickPosition = touch - d.Normalized() * maxDistanceScreenSize;
  JoystickRule(*currentTouch);
  Zelvo::Notifications<engine::Vector3, engine::Vector3>::Invoke(UI_MovePanel_Position, touch,
                                                                  currentJoystickPosition);
  _previousTouches = n;
}

// ---- ScreenJoystickMovement and its magnet kind ----

void ScreenJoystickMovement::Update() {
  _movementDirection = engine::Vector3::Zero();
  ForgetLifted(currentTouch);
  if (Touches().empty()) currentTouch.reset();
  TouchEx* usable = UsableTouch();
  // A new touch only sets the centre in its first frame; steering begins in the next. If the first
  // two touches are both on the UI, the direction stays zero but currentTouch is kept.
  if (usable) {
    if (currentTouch) {
      if (Magnetic()) MagnetStep(*currentTouch);
      JoystickRule(*currentTouch);
    } else {
      for (const TouchExPtr& t : Touches())
        if (t.get() == usable) currentTouch = t;
      currentJoystickPosition = usable->Position();
      if (!Magnetic()) LogCentre("Joystick Position: ", currentJoystickPosition);
    }
    if (Magnetic()) LogCentre("Joystick Position: ", currentJoystickPosition);
  }
  Draw(currentTouch != nullptr);
}

void ScreenJoystickMovement::DrawJoystick() {
  DrawRing(minDistanceScreenSize);
  DrawKnob();
}

void MagnetScreenJoystickMovement::DrawJoystick() {
  DrawRing(maxDistanceScreenSize);
  DrawRing(minDistanceScreenSize);
  DrawKnob();
}

// ---- ScreenJoystickMovementPeeSecondTouch ----

void ScreenJoystickMovementPeeSecondTouch::Start() {
  TouchControl::Start();
  glorp = gameObject()->GetComponent<PlayerGlorp>();
}

void ScreenJoystickMovementPeeSecondTouch::Update() {
  _movementDirection = engine::Vector3::Zero();
  ForgetLifted(currentJoystickTouch);
  ForgetLifted(currentPeeTouch);
  const auto& touches = Touches();
  if (touches.empty()) {
    currentJoystickTouch.reset();
    currentPeeTouch.reset();
  } else {
    const TouchExPtr& t0 = touches[0];
    const TouchExPtr* t1 = touches.size() > 1 ? &touches[1] : nullptr;
    // The first finger down steers, and one that joins it pees. If the steering finger lifts, the
    // other keeps its role and the dog stands still, because a lone touch holds one role only.
    if (!currentJoystickTouch && t0 != currentPeeTouch) {
      currentJoystickTouch = t0;
      currentJoystickPosition = t0->Position();
    }
    if (!currentPeeTouch && t0 != currentJoystickTouch) currentPeeTouch = t0;
    if (t1 && !currentJoystickTouch && *t1 != currentPeeTouch) currentJoystickTouch = *t1;
    if (t1 && !currentPeeTouch && *t1 != currentJoystickTouch) currentPeeTouch = *t1;
    if (!t1) {
      if (t0 == currentJoystickTouch) currentPeeTouch.reset();
      if (t0 == currentPeeTouch) currentJoystickTouch.reset();
    }
    if (currentJoystickTouch) JoystickRule(*currentJoystickTouch);
  }
  // Called every frame, also with false, so lifting the finger ends the peeing.
  if (PlayerGlorp* g = glorp.Get()) g->PeeingState(currentPeeTouch != nullptr);
  Draw(currentJoystickTouch != nullptr);
}

void ScreenJoystickMovementPeeSecondTouch::DrawJoystick() {
  DrawRing(minDistanceScreenSize);
  DrawKnob();
}

// ---- VerticalMovement ----

void VerticalMovement::Start() {
  TouchControl::Start();
  if (!raycaster) {
    if (engine::GameObject* canvas = engine::GameObject::Find("Player Interaction Canvas"))
      raycaster = canvas->GetComponent<engine::GraphicRaycaster>();
  }
}

bool VerticalMovement::IsTouchingMovePanel(engine::Vector3 p) const {
  // On a 1920 x 1080 screen the panel is x below 960 and y below 378, and the viewport starts
  // above 432. A touch that lands in neither does nothing.
  return p.y < 0.35f * ScreenHeight() && p.x < 0.5f * static_cast<float>(engine::Screen::Width());
}

bool VerticalMovement::IsTouchingViewport(engine::Vector3 p) const { return p.y > 0.4f * ScreenHeight(); }

void VerticalMovement::Update() {
  _movementDirection = engine::Vector3::Zero();
  ForgetLifted(currentTouch);
  if (Touches().empty()) {
    currentTouch.reset();
    onMovePanelClick = false;
    onViewportClick = false;
    return;
  }
  TouchEx* usable = UsableTouch();
  if (!usable) return;
  // The area is decided once, where the finger lands, so a thumb that slides out of the panel goes
  // on steering.
  if (!currentTouch) {
    for (const TouchExPtr& t : Touches())
      if (t.get() == usable) currentTouch = t;
    currentJoystickPosition = usable->Position();
    onMovePanelClick = IsTouchingMovePanel(currentJoystickPosition);
    onViewportClick = IsTouchingViewport(currentJoystickPosition);
    return;
  }
  if (onMovePanelClick) {
    MagnetStep(*currentTouch);
    JoystickRule(*currentTouch);
  } else if (onViewportClick) {
    TapRule(*usable);
  }
}

// ---- InputTouchMovement ----

void InputTouchMovement::Update() {
  _movementDirection = engine::Vector3::Zero();
  if (TouchEx* usable = UsableTouch()) TapRule(*usable);
}

// ---- KeyboardMovement ----

namespace {
constexpr std::array<const char*, 3> kSkillButtons{"Skill_1", "Skill_2", "Skill_3"};
constexpr std::array<engine::KeyCode, 3> kSkillKeys{engine::KeyCode::Alpha1, engine::KeyCode::Alpha2,
                                                    engine::KeyCode::Alpha3};
}  // namespace

void KeyboardMovement::Start() {
  _skills = gameObject()->GetComponent<PlayerSkills>();
  // Fills in the number keys only where a button has none, so existing bindings survive. Names and
  // keys are paired by index.
  for (std::size_t i = 0; i < kSkillButtons.size(); ++i)
    if (!engine::InputSettings::HasButtonKeys(kSkillButtons[i]))
      engine::InputSettings::SetButtonKeys(kSkillButtons[i], {kSkillKeys[i]});
}

void KeyboardMovement::Update() {
  _movementDirection = engine::Vector3::Forward() * engine::Input::GetAxis("Vertical") +
                       engine::Vector3::Right() * engine::Input::GetAxis("Horizontal");
  // Two full axes together give length 1.41, which is cut to 1; partial input keeps its smaller
  // length.
  if (_movementDirection.Magnitude() > 1) _movementDirection = _movementDirection.Normalized();
  PlayerSkills* skills = _skills.Get();
  for (std::size_t i = 0; i < kSkillButtons.size(); ++i) {
    // Slots count from 1. Holding the button shows the range, and letting go uses the skill and
    // then hides the range. Without PlayerSkills only the movement works.
    const int slot = static_cast<int>(i) + 1;
    if (engine::Input::GetButton(kSkillButtons[i])) {
      if (skills) skills->ShowSkillRange(slot);
    }
    if (engine::Input::GetButtonUp(kSkillButtons[i]) && skills) {
      skills->UseSkill(slot);
      skills->HideSkillRange(slot);
    }
  }
}
