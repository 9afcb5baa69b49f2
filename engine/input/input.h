#pragma once
// The input device: touches, the pointer and its buttons, keys by code and
// by name, virtual buttons and axes, connected pads, the secondary touch
// pad and the cursor.
//
// Two sides. `Input` is what the game reads; every read reflects the current
// frame. `InputDevice` is the hardware: tests and replays press keys, put
// fingers down and move them between frames. The device state is sampled
// once per frame, at the first read of that frame, so a change made during
// frame N is seen from frame N + 1 on. A key pressed and released between
// two frames still reports its down and up.
//
// Fingers put down with InputDevice get their phases from the frames:
// Began in the first frame they are seen, then Moved when their position
// changed since the previous frame or Stationary when not, and Ended (or
// Canceled) in the frame after they were lifted. SetFrameTouches replaces
// the touch list of the next frame only, with exactly the phases given.
//
// Key codes are dense: every integer from 0 to KeyCodeCount() - 1 is a key
// code with a name ("UpArrow", "A", "Joystick1Button3"); codes that no key
// uses are named "Key" followed by the number. Letters and digits keep their
// character codes, the arrows are 273 (up) to 276 (left), the mouse buttons
// 323 to 329 and the pad buttons start at 330. Keys also have input names,
// as key-name queries use them: "a", "1", "up", "space", "left shift",
// "[1]" for the keypad, "mouse 0", "joystick button 0",
// "joystick 1 button 0".
//
// Virtual axes and buttons come from the device (SetAxis, SetButton) or
// from keys bound to them in the input settings (InputSettings).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace engine {

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Clear = 12,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Alpha0 = 48,
  Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97,
  B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  Keypad0 = 256,
  KeypadEnter = 271,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  F1 = 282,
  RightShift = 303,
  LeftShift = 304,
  Mouse0 = 323,
  Mouse1 = 324,
  Mouse2 = 325,
  JoystickButton0 = 330,
  Joystick1Button0 = 350,
};

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode : int { None = 0, Locked = 1, Confined = 2 };

// Number of key codes; all of them are named.
int KeyCodeCount();
// "UpArrow"; "" outside the key-code range.
std::string KeyCodeName(KeyCode code);
// The code of a key-code name, spelled exactly; nothing for an unknown name.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
// The code of an input name ("up", "joystick 1 button 2").
std::optional<KeyCode> KeyCodeFromInputName(std::string_view name);
// The code of pad button `button` of pad `pad` (1..8), or of any pad for 0.
KeyCode JoystickButton(int pad, int button);

class Input {
 public:
  static int TouchCount();
  // The touch at index; a default touch (with an error logged) out of range.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& Touches();

  static Vector3 MousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // By input name; an unknown name logs an error and reads false.
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  // Some key or mouse button is held / went down this frame.
  static bool AnyKey();
  static bool AnyKeyDown();

  // Virtual buttons and axes by name; a name the device never set logs an
  // error once and reads false or 0.
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);

  static std::vector<std::string> GetJoystickNames();

  static bool MultiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);
  static bool GyroSupported();

  static bool CursorVisible();
  static void SetCursorVisible(bool visible);
  static CursorLockMode CursorLockState();
  static void SetCursorLockState(CursorLockMode mode);

  // The secondary touch pad of some devices: positions of its touches in
  // pad pixels.
  static bool TouchPadEnabled();
  static float TouchPadHeight();
  static const std::vector<Vector2>& TouchPadTouches();
};

// The project's input settings: the keys behind virtual axes and buttons.
// A bound axis reads its keys, positive minus negative (-1, 0 or 1; raw and
// smoothed alike), in a frame where one of them is held, and what the
// device set otherwise. A bound button is held, down or up when the device
// or any of its keys is. "Horizontal" (left arrow or A, right arrow or D)
// and "Vertical" (down arrow or S, up arrow or W) are bound from the start.
class InputSettings {
 public:
  static void SetAxisKeys(std::string name, std::vector<KeyCode> negative, std::vector<KeyCode> positive);
  static void SetButtonKeys(std::string name, std::vector<KeyCode> keys);
  static bool HasButtonKeys(std::string_view name);
  // Back to the bindings of the start.
  static void Reset();
};

class InputDevice {
 public:
  // Back to no fingers, keys, buttons, axes or pads; cursor visible and free.
  // The frame last sampled is forgotten too, so a world whose frames count
  // from 0 again (a fresh one) is sampled from its first query.
  static void Reset();

  static void TouchDown(int fingerId, float x, float y);
  static void TouchMove(int fingerId, float x, float y);
  static void TouchUp(int fingerId);
  static void TouchCancel(int fingerId);
  // The exact touch list of the next frame, instead of the fingers.
  static void SetFrameTouches(std::vector<Touch> touches);

  static void SetMousePosition(Vector3 position);
  static void SetMouseButton(int button, bool held);
  static void SetKey(KeyCode key, bool held);
  static void SetButton(std::string_view name, bool held);
  // The smoothed value follows the raw one unless given.
  static void SetAxis(std::string_view name, float raw);
  static void SetAxis(std::string_view name, float raw, float smoothed);
  static void SetJoystickNames(std::vector<std::string> names);
  static void SetGyroSupported(bool supported);
  static void SetTouchPad(bool enabled, float height, std::vector<Vector2> touches = {});
};

}  // namespace engine
