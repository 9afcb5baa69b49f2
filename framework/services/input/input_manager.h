#pragma once
// The input service. Each frame it turns the device's touches, or the
// pointer when no finger is down, into tracked touches (TouchEx) and
// announces their life through its own events and through the bus under
// the same names ("OnTouchStart", "OnTouchMove", "OnTouchPress",
// "OnTouchEnd"), then polls every key code and announces key transitions
// on the bus ("OnKeyDownEvent", "OnKeyPressEvent", "OnKeyUpEvent").
//
// The bus copies can be switched off with the bus events
// "DisableInputNotification" and "EnableInputNotification"; the service's
// own events always fire. A scene load forgets every tracked touch without
// end events.
//
// Every tracked touch also goes to the pointer router
// (engine/input/pointer_router.h), after the service's own events for it:
// the collider under a touch when it begins hears its down, every held frame
// and its end, unless an interface element is under the point.

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/execution_order.h"
#include "engine/input/input.h"
#include "engine/input/pointer_router.h"
#include "engine/math/vector.h"
#include "framework/core/event.h"
#include "framework/core/manager.h"
#include "framework/core/notifications.h"
#include "framework/services/input/commands.h"
#include "framework/services/input/touch_ex.h"

namespace Zelvo::In {

enum class KeyState { NONE = 0, DOWN = 1, PRESS = 2, UP = 3 };
enum class MouseButtons { LEFT = 0, RIGHT = 1, MIDDLE = 2 };

struct MouseButtonEventArgs {
  MouseButtons button = MouseButtons::LEFT;
  KeyState state = KeyState::NONE;
};
struct MouseMoveEventArgs {
  engine::Vector3 position;
  engine::Vector3 delta;
};

class InputManager : public Manager {
 public:
  static constexpr int kExecutionOrder = engine::ExecutionOrder::InputService;
  float GAMEPAD_DEAD_ZONE_THRESHOLD = 0.25f;
  static constexpr float GAMEPAD_AXIS_BUTTON_THRESHOLD = 0.2f;
  bool verticalUpAxisInUse = false;
  bool verticalDownAxisInUse = false;
  bool horizontalLeftAxisInUse = false;
  bool horizontalRightAxisInUse = false;

  Event<float, float> OnMouseMove;
  Event<TouchExPtr> OnTouchStart;
  Event<TouchExPtr> OnTouchMove;
  Event<TouchExPtr> OnTouchPress;
  Event<TouchExPtr> OnTouchEnd;

  // The bus events it raises and hears, declared with their payloads: each
  // raise finds its channel without hashing. Listeners may name them as text
  // just as well.
  static constexpr BusEvent<"OnTouchStart", TouchExPtr> kTouchStartEvent{};
  static constexpr BusEvent<"OnTouchMove", TouchExPtr> kTouchMoveEvent{};
  static constexpr BusEvent<"OnTouchPress", TouchExPtr> kTouchPressEvent{};
  static constexpr BusEvent<"OnTouchEnd", TouchExPtr> kTouchEndEvent{};
  static constexpr BusEvent<"OnKeyDownEvent", engine::KeyCode> kKeyDownEvent{};
  static constexpr BusEvent<"OnKeyPressEvent", engine::KeyCode> kKeyPressEvent{};
  static constexpr BusEvent<"OnKeyUpEvent", engine::KeyCode> kKeyUpEvent{};
  static constexpr BusEvent<"DisableInputNotification"> kDisableNotificationsEvent{};
  static constexpr BusEvent<"EnableInputNotification"> kEnableNotificationsEvent{};

  // Parameters: a std::shared_ptr<Controllers> (the last one wins) sets the
  // gamepad maps; anything else is ignored.
  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  // The live list of tracked touches, oldest first.
  const std::vector<TouchExPtr>& Touches() const { return _touches; }
  // Forgets every tracked touch without end events.
  void Clear() {
    _touches.clear();
    _pointers.Clear();
  }
  // Where the touches go on the 3D scene.
  engine::PointerRouter& Pointers() { return _pointers; }

  KeyState GetKeyState(engine::KeyCode key) const;
  KeyState GetMouseButtonState(MouseButtons button) const;
  engine::Vector3 GetMousePosition() const { return engine::Input::MousePosition(); }
  bool ShowMouse() const { return engine::Input::CursorVisible(); }
  void SetShowMouse(bool visible) { engine::Input::SetCursorVisible(visible); }
  bool LockMouse() const { return engine::Input::CursorLockState() == engine::CursorLockMode::Locked; }
  void SetLockMouse(bool locked) {
    engine::Input::SetCursorLockState(locked ? engine::CursorLockMode::Locked : engine::CursorLockMode::None);
  }
  bool IsAnyKeyPressed() const { return engine::Input::AnyKey(); }
  bool IsAnyKeyDown() const { return engine::Input::AnyKeyDown(); }
  bool IsMultiTouchEnabled() const { return engine::Input::MultiTouchEnabled(); }
  bool IsGyroEnabled() const { return engine::Input::GyroSupported(); }
  int KeyCodeNum() const { return keyCodeNum; }

  // Gamepads.
  engine::Vector2 GetJoystickAxis(const std::string& xAxis, const std::string& yAxis) const;
  float GetVirtualAxisRaw(const std::string& name) const { return engine::Input::GetAxisRaw(name); }
  float GetVirtualAxis(const std::string& name) const { return engine::Input::GetAxis(name); }
  std::vector<std::string> GetJoystickNames() const { return engine::Input::GetJoystickNames(); }
  std::shared_ptr<Controllers> GamepadControllers() const { return _controllers; }
  // From the secondary touch pad, in -1..1 per axis.
  engine::Vector2 GetStick(float zeroX, float zeroY) const;
  engine::Vector2 LeftStick() const { return GetStick(0, 0); }
  engine::Vector2 RightStick() const { return GetStick(0, 0); }
  // Turns the "Vertical" and "Horizontal" commands' axes into arrow-key
  // events on the bus; a missing command sends nothing for its axis.
  void SimulateGamepadAxisAsKeyCodeEvent(const CommandController& controller);

 protected:
  void ManagerUpdate() override;
  void ManagerLateUpdate() override {}
  void ManagerFixedUpdate() override {}
  void ManagerOnGUI() override {}
  void SwitchInputUpdate() {}

  void DisableSendingNotifications() { _disableSendingNotifications = true; }
  void EnableSendingNotifications() { _disableSendingNotifications = false; }

 private:
  template <class T, class Event>
  void SendingNotification(const Event& event, const T& arg) const {
    if (!_disableSendingNotifications) Notifications<T>::Invoke(event, arg);
  }
  template <class T, class U, class Event>
  void SendingNotifications(const Event& event, const T& a, const U& b) const {
    if (!_disableSendingNotifications) Notifications<T, U>::Invoke(event, a, b);
  }

  void LevelLoaded(int level);
  void TouchUpdate();
  void PointerUpdate();
  void EndAll();
  void PollKeys();

  std::vector<TouchExPtr> _touches;
  engine::PointerRouter _pointers;
  std::shared_ptr<Controllers> _controllers;
  engine::Vector3 _oldMousePosition{-1, -1, 1};
  bool _disableSendingNotifications = false;
  int keyCodeNum = 0;
};

}  // namespace Zelvo::In
