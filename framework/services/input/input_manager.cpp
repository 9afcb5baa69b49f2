/*
 * Turns the device state of one frame into tracked touches and key transitions. ManagerUpdate
 * takes either the finger path or the pointer path, both of which keep their touches in _touches,
 * and then polls the keys. For a touch, the service's own event and the bus copy go out before the
 * pointer router is told. Handlers may change the list while it is being worked through, so the
 * code holds its own pointers or copies across each raise. Initialize and DeInitialize add and
 * remove the same handlers and have to be changed together.
 */
#include "framework/services/input/input_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "framework/core/game.h"

namespace Zelvo::In {

void InputManager::Initialize(const Parameters& parameters) {
  engine::Log::Info("InputManager::Initialize()");
  if (Game* game = Game::Instance()) game->OnLevelLoaded.Add(Callback<int>::Bind<&InputManager::LevelLoaded>(this));
  keyCodeNum = engine::KeyCodeCount();
  // Sending starts switched on, whatever the bus switch was left at before.
  _disableSendingNotifications = false;
  Notifications<>::AddListener(kDisableNotificationsEvent,
                               Callback<>::Bind<&InputManager::DisableSendingNotifications>(this));
  Notifications<>::AddListener(kEnableNotificationsEvent,
                               Callback<>::Bind<&InputManager::EnableSendingNotifications>(this));
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, which is how
  // unrelated parameters are passed over.
  for (const std::any& p : parameters)
    if (auto* c = std::any_cast<std::shared_ptr<Controllers>>(&p)) _controllers = *c;
  Manager::Initialize(parameters);
}

void InputManager::DeInitialize() {
  engine::Log::Info("InputManager::DeInitialize()");
  // Removal finds a handler by equality, so each callback is rebuilt from the same method and the
  // same object as in Initialize.
  if (Game* game = Game::Instance())
    game->OnLevelLoaded.Remove(Callback<int>::Bind<&InputManager::LevelLoaded>(this));
  Notifications<>::RemoveListener(kDisableNotificationsEvent,
                                  Callback<>::Bind<&InputManager::DisableSendingNotifications>(this));
  Notifications<>::RemoveListener(kEnableNotificationsEvent,
                                  Callback<>::Bind<&InputManager::EnableSendingNotifications>(this));
  Manager::DeInitialize();
}

void InputManager::LevelLoaded(int) { Clear(); }

void InputManager::ManagerUpdate() {
  // The pointer is read only in frames without fingers, so a finger is not tracked a second time
  // as a pointer touch. Keys are polled last, which puts their bus events after those of the
  // touches.
  if (engine::Input::TouchCount() > 0)
    TouchUpdate();
  else
    PointerUpdate();
  PollKeys();
}

void InputManager::TouchUpdate() {
  for (int i = 0; i < engine::Input::TouchCount(); ++i) {
    const engine::Touch touch = engine::Input::GetTouch(i);
    // A Began adds a touch without looking for its finger ID in the list, so two entries can share
    // an ID. The touch is listed before its start is raised, so handlers already find it in
    // Touches().
    if (touch.phase == engine::TouchPhase::Began) {
      auto t = std::make_shared<TouchEx>(touch.fingerId, touch.position.x, touch.position.y);
      _touches.push_back(t);
      OnTouchStart.Raise(t);
      SendingNotification<TouchExPtr>(kTouchStartEvent, t);
      _pointers.Down(t->ID(), touch.position);
      continue;
    }
    // Finds the oldest touch with this finger ID. A finger that is not tracked, such as one still
    // held after Clear, is skipped until its next Began.
    auto it = std::find_if(_touches.begin(), _touches.end(),
                           [&](const TouchExPtr& t) { return t->ID() == touch.fingerId; });
    if (it == _touches.end()) continue;
    TouchExPtr t = *it;  // handlers may change the list
    switch (touch.phase) {
      case engine::TouchPhase::Moved:
        t->Update(touch.position.x, touch.position.y);
        OnTouchMove.Raise(t);
        SendingNotification<TouchExPtr>(kTouchMoveEvent, t);
        SendingNotification<TouchExPtr>(kTouchPressEvent, t);
        _pointers.Held(t->ID(), touch.position);
        break;
      case engine::TouchPhase::Stationary:
        SendingNotification<TouchExPtr>(kTouchPressEvent, t);
        OnTouchPress.Raise(t);
        _pointers.Held(t->ID(), touch.position);
        break;
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Canceled: {
        OnTouchEnd.Raise(t);
        SendingNotification<TouchExPtr>(kTouchEndEvent, t);
        // The touch is looked up again because an end handler may have called Clear, which would
        // leave the earlier iterator invalid. Comparing pointers rather than IDs removes exactly
        // this touch when two share a finger ID.
        auto again = std::find(_touches.begin(), _touches.end(), t);
        if (again != _touches.end()) _touches.erase(again);
        _pointers.Up(t->ID(), touch.position, touch.phase == engine::TouchPhase::Canceled);
        break;
      }
      default:
        break;
    }
  }
}

// Ends every tracked touch. The end handlers still see the full list; it is emptied before the
// router hears of the releases. The copy keeps the touches alive and the loops valid if a handler
// clears the list.
void InputManager::EndAll() {
  if (_touches.empty()) return;
  const std::vector<TouchExPtr> ending = _touches;
  for (const TouchExPtr& t : ending) {
    OnTouchEnd.Raise(t);
    SendingNotification<TouchExPtr>(kTouchEndEvent, t);
  }
  _touches.clear();
  // Each release is reported at the touch's own last position, which PointerUpdate has already
  // brought up to the pointer.
  for (const TouchExPtr& t : ending) _pointers.Up(t->ID(), {t->GetX(), t->GetY()});
}

void InputManager::PointerUpdate() {
  const engine::Vector3 pointer = engine::Input::MousePosition();
  TouchExPtr started;
  if (engine::Input::GetMouseButtonDown(0)) {
    // A new press first ends whatever is still tracked, including a press whose release fell
    // between two frames. The list is then empty, so the new touch gets ID 0.
    EndAll();
    auto t = std::make_shared<TouchEx>(static_cast<int>(_touches.size()), pointer.x, pointer.y);
    started = t;
    _touches.push_back(t);
    OnTouchStart.Raise(t);
    SendingNotification<TouchExPtr>(kTouchStartEvent, t);
    _pointers.Down(t->ID(), {pointer.x, pointer.y});
  }
  // The stored position starts at (-1, -1, 1), so a pointer reading with z 0 counts as a move in
  // the first pointer frame, wherever it is.
  if (!(pointer == _oldMousePosition)) {
    OnMouseMove.Raise(pointer.x, pointer.y);
    if (!_touches.empty()) {
      const std::vector<TouchExPtr> moving = _touches;
      for (const TouchExPtr& t : moving) {
        t->Update(pointer.x, pointer.y);
        // Here the bus hears the move before OnTouchMove, the reverse of the finger path. The
        // tests pin both orders.
        SendingNotification<TouchExPtr>(kTouchMoveEvent, t);
        OnTouchMove.Raise(t);
      }
    }
    _oldMousePosition = pointer;
  }
  // The far edges count as inside: on a screen 800 wide, x = 800 keeps the touch and x = 801 ends
  // it.
  const bool outside = pointer.x < 0 || pointer.y < 0 || pointer.x > static_cast<float>(engine::Screen::Width()) ||
                       pointer.y > static_cast<float>(engine::Screen::Height());
  const bool ending = engine::Input::GetMouseButtonUp(0) || outside;
  if (!_touches.empty()) {
    const std::vector<TouchExPtr> pressed = _touches;
    for (const TouchExPtr& t : pressed) {
      SendingNotification<TouchExPtr>(kTouchPressEvent, t);
      OnTouchPress.Raise(t);
      // Held between the frame it began and the frame it ends, as a finger is.
      if (t != started && !ending) _pointers.Held(t->ID(), {pointer.x, pointer.y});
    }
  }
  // Ending comes last, so a touch still gets its press, and its move if there was one, in the
  // frame it ends.
  if (ending) EndAll();
}

// Sends at most one event per key and frame. A held key repeats its press event each frame, and an
// idle key sends nothing.
void InputManager::PollKeys() {
  for (int k = 0; k < keyCodeNum; ++k) {
    const auto key = static_cast<engine::KeyCode>(k);
    switch (GetKeyState(key)) {
      case KeyState::UP: SendingNotification<engine::KeyCode>(kKeyUpEvent, key); break;
      case KeyState::PRESS: SendingNotification<engine::KeyCode>(kKeyPressEvent, key); break;
      case KeyState::DOWN: SendingNotification<engine::KeyCode>(kKeyDownEvent, key); break;
      case KeyState::NONE: break;
    }
  }
}

// Going down wins over being held, so PRESS first appears in the frame after DOWN. It also wins
// over going up when both are reported in one frame.
KeyState InputManager::GetKeyState(engine::KeyCode key) const {
  const bool down = engine::Input::GetKeyDown(key);
  if (engine::Input::GetKey(key) && !down) return KeyState::PRESS;
  if (down) return KeyState::DOWN;
  if (engine::Input::GetKeyUp(key)) return KeyState::UP;
  return KeyState::NONE;
}

// Follows the same precedence as GetKeyState, with the enum's value used as the button index.
KeyState InputManager::GetMouseButtonState(MouseButtons button) const {
  const int b = static_cast<int>(button);
  const bool down = engine::Input::GetMouseButtonDown(b);
  if (engine::Input::GetMouseButton(b) && !down) return KeyState::PRESS;
  if (down) return KeyState::DOWN;
  if (engine::Input::GetMouseButtonUp(b)) return KeyState::UP;
  return KeyState::NONE;
}

engine::Vector2 InputManager::GetJoystickAxis(const std::string& xAxis, const std::string& yAxis) const {
  engine::Vector2 v{engine::Input::GetAxis(xAxis), engine::Input::GetAxis(yAxis)};
  const float m = v.Magnitude();
  if (m <= GAMEPAD_DEAD_ZONE_THRESHOLD) return {};
  // Rescales the length so that it grows from 0 at the edge of the dead zone instead of jumping
  // there. With a threshold of 0.25, a length of 0.625 becomes 0.375 / 0.75 = 0.5, and 1 stays 1.
  v = v / m * ((m - GAMEPAD_DEAD_ZONE_THRESHOLD) / (1 - GAMEPAD_DEAD_ZONE_THRESHOLD));
  // A diagonal can be longer than 1: (1, 1) comes out near 1.1 per axis and is cut back to 1.
  return {std::clamp(v.x, -1.0f, 1.0f), std::clamp(v.y, -1.0f, 1.0f)};
}

engine::Vector2 InputManager::GetStick(float zeroX, float zeroY) const {
  if (!engine::Input::TouchPadEnabled()) return {};
  const float h = engine::Input::TouchPadHeight();
  for (const engine::Vector2& p : engine::Input::TouchPadTouches()) {
    if (p.x < zeroX || p.x > zeroX + h) continue;
    // Maps a square of side h to -1..1 and flips y. A touch a quarter of the way along both sides
    // gives (-0.5, 0.5).
    return {(p.x - zeroX) / h * 2 - 1, -((p.y - zeroY) / h * 2 - 1)};
  }
  return {};
}

void InputManager::SimulateGamepadAxisAsKeyCodeEvent(const CommandController& controller) {
  const CommandPtr vertical = controller.GetCommand("Vertical");
  const CommandPtr horizontal = controller.GetCommand("Horizontal");
  const float v = vertical ? vertical->GetAxis() : 0;
  const float h = horizontal ? horizontal->GetAxis() : 0;
  // The latch makes a key go down once per push, not once per frame.
  auto press = [&](bool& latch, engine::KeyCode key) {
    latch = true;
    SendingNotification<engine::KeyCode>(kKeyDownEvent, key);
  };
  auto release = [&](bool& latch, engine::KeyCode key) {
    if (!latch) return;
    latch = false;
    SendingNotification<engine::KeyCode>(kKeyUpEvent, key);
  };
  const float threshold = GAMEPAD_AXIS_BUTTON_THRESHOLD;
  if (vertical && !verticalUpAxisInUse && v > threshold) press(verticalUpAxisInUse, engine::KeyCode::UpArrow);
  if (vertical && !verticalDownAxisInUse && v < -threshold) press(verticalDownAxisInUse, engine::KeyCode::DownArrow);
  if (horizontal && !horizontalRightAxisInUse && h > threshold)
    press(horizontalRightAxisInUse, engine::KeyCode::RightArrow);
  if (horizontal && !horizontalLeftAxisInUse && h < -threshold)
    press(horizontalLeftAxisInUse, engine::KeyCode::LeftArrow);
  // Keys are released only when the axis reads exactly 0. An axis going 0.5, 0.1, 0 sends down at
  // 0.5, nothing at 0.1 and up at 0. Both directions are tried, since a swing that skips 0 can
  // latch both.
  if (vertical && v == 0) {
    release(verticalUpAxisInUse, engine::KeyCode::UpArrow);
    release(verticalDownAxisInUse, engine::KeyCode::DownArrow);
  }
  if (horizontal && h == 0) {
    release(horizontalLeftAxisInUse, engine::KeyCode::LeftArrow);
    release(horizontalRightAxisInUse, engine::KeyCode::RightArrow);
  }
}

}  // namespace Zelvo::In
