#pragma once
// The controls that turn fingers (or, for development, keys) into a dog's
// movement direction:
//
//   OneHandMovement                       a floating joystick under one finger, its centre on a leash
//   ScreenJoystickMovement                a joystick whose centre stays where the finger first touched
//   MagnetScreenJoystickMovement          the same, its centre gliding after a finger that strays
//   ScreenJoystickMovementPeeSecondTouch  a first finger steers, a second one makes the dog pee
//   VerticalMovement                      a magnet joystick in the lower-left panel, tap-to-move above
//   InputTouchMovement                    tap-to-move: the dog heads for the ground under the finger
//   KeyboardMovement                      the "Horizontal" and "Vertical" axes and three skill buttons
//
// Touches are the input service's live list, oldest first; positions are
// screen pixels (x, y, 11) from the bottom left. Screen right is world x and
// screen up is world z. The distances are set as fractions of the screen
// height and turned into pixels when the control starts.
//
// A steering finger that has left the live list is let go at the start of
// the next frame, so a control never steers by a lifted finger.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/ui/graphic_raycaster.h"
#include "framework/core/bus_event.h"
#include "framework/services/input/touch_ex.h"
#include "game/match/input/player_input.h"

namespace Zelvo::In {
class InputManager;
}
class PlayerGlorp;
class PlayerSkills;

// A texture drawn by a control that draws itself, with its square in GUI
// coordinates (y from the top).
struct JoystickDrawing {
  std::string texture;
  float left = 0, top = 0, size = 0;
  bool operator==(const JoystickDrawing&) const = default;
};

// What the touch controls share: the touches, the interface test and the
// joystick, tap and magnet rules.
class TouchControl : public PlayerInput {
 public:
  // Raised every frame OneHandMovement steers: touch position, joystick centre.
  static constexpr Zelvo::BusEvent<"UI_MovePanel_Position", engine::Vector3, engine::Vector3> UI_MovePanel_Position{};

  // Fractions of the screen height (scene values).
  float minDistance = 0.04f;  // the dead zone's radius
  float maxDistance = 0.12f;  // the leash or magnet radius
  float magnetSpeed = 0.5f;   // the centre's glide per second
  // The same in pixels, from the screen height when the control starts.
  float minDistanceScreenSize = 0;
  float maxDistanceScreenSize = 0;
  float magnetSpeedScreenSize = 0;

  // Textures of the controls that draw themselves; the other two are carried only.
  std::string joystickImage = "UI/Joystick_Knob";
  std::string minRadiusImage = "UI/Joystick_Ring";
  std::string boxImage;
  std::string joystickMaterial;

  Zelvo::In::TouchExPtr currentTouch;      // the finger steering the joystick
  engine::Vector3 currentJoystickPosition;  // the joystick centre, (x, y, 11)
  engine::Vector3 _clickPoint;              // tap-to-move: the ground point, y = 0
  engine::Vector3 _currentPosition;         // tap-to-move: the dog, y = 0

  // Checked each use: the services may go before the match's controls do.
  engine::Ref<Zelvo::In::InputManager> inputManager;
  engine::Ref<engine::EventSystem> _eventSystem;
  engine::Ref<engine::GraphicRaycaster> raycaster;
  engine::PointerEventData m_PointerEventData;

  // Whether the touch lands on an interface element; never without a ray caster.
  bool TouchOnUI(const Zelvo::In::TouchEx& touch);

  // What the control drew this frame (the ones that draw themselves).
  const JoystickDrawing* Drawn() const { return drawn_.data(); }
  int DrawnCount() const { return drawnCount_; }

 protected:
  void Start() override;

  const std::vector<Zelvo::In::TouchExPtr>& Touches() const;
  // A role's finger that left the live list is let go.
  void ForgetLifted(Zelvo::In::TouchExPtr& role) const;
  // The first touch unless on the interface, else the second unless missing
  // or on the interface; first lets the steering finger go when exactly one
  // other touch is left. Nothing when no touch is usable.
  Zelvo::In::TouchEx* UsableTouch();
  // A direction toward the finger from the centre, outside the dead zone.
  void JoystickRule(const Zelvo::In::TouchEx& touch);
  // A direction toward the ground point under the finger, at most 1 long.
  void TapRule(const Zelvo::In::TouchEx& touch);
  // The centre glides toward a finger beyond the magnet radius.
  void MagnetStep(const Zelvo::In::TouchEx& touch);
  // The interface drawing of the joystick, at the end of the frame's
  // update: its rings, then the knob, while a finger steers.
  void Draw(bool steering);
  virtual void DrawJoystick() {}
  void DrawRing(float radius);
  void DrawKnob();

 private:
  std::vector<engine::Graphic*> uiHits_;  // reused by every interface test
  std::array<JoystickDrawing, 3> drawn_;
  int drawnCount_ = 0;
};

class OneHandMovement : public TouchControl {
 public:
  int _previousTouches = 0;

 protected:
  void Start() override;
  void Update() override;
};

class ScreenJoystickMovement : public TouchControl {
 protected:
  void Update() override;
  void DrawJoystick() override;
  // The magnet kind glides its centre before the joystick rule.
  virtual bool Magnetic() const { return false; }
};

class MagnetScreenJoystickMovement : public ScreenJoystickMovement {
 protected:
  void DrawJoystick() override;
  bool Magnetic() const override { return true; }
};

class ScreenJoystickMovementPeeSecondTouch : public TouchControl {
 public:
  Zelvo::In::TouchExPtr currentJoystickTouch;
  Zelvo::In::TouchExPtr currentPeeTouch;
  engine::Ref<PlayerGlorp> glorp;

 protected:
  void Start() override;
  void Update() override;
  void DrawJoystick() override;
};

class VerticalMovement : public TouchControl {
 public:
  bool onMovePanelClick = false;  // the steering touch began in the move panel
  bool onViewportClick = false;   // it began in the upper part

  // The lower-left panel: below 35 % of the height, left half.
  bool IsTouchingMovePanel(engine::Vector3 touchPosition) const;
  // The upper part: above 40 % of the height.
  bool IsTouchingViewport(engine::Vector3 touchPosition) const;
  bool MovePanelBeingTouched() const { return onMovePanelClick; }

 protected:
  void Start() override;
  void Update() override;
};

class InputTouchMovement : public TouchControl {
 protected:
  void Update() override;
};

// The development control: arrow keys or WASD, and the skill buttons
// "Skill_1" to "Skill_3" (keys 1 to 3 unless the settings bind them).
class KeyboardMovement : public PlayerInput {
 public:
  engine::Ref<PlayerSkills> _skills;

 protected:
  void Start() override;
  void Update() override;
};
