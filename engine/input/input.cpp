/*
 * Turns raw device reports into input answers that stay the same throughout a frame. The
 * InputDevice calls record state and pending transitions; the first sampling query after
 * Time::FrameCount() changes latches keys, buttons, mouse position and touches, and later queries
 * in that frame read the latched copy. Axes, joystick names and the other plain settings skip this
 * step and are read as last set. Bindings, which ties axis and button names to keys, is kept apart
 * from the device state, so resetting one leaves the other alone.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "engine/app/log.h"
#include "engine/time/time.h"

namespace engine {

namespace {

// One past the highest code, 350 + 7 * 20 + 19 = 509. The name and state arrays are sized by it,
// and ValidKey guards indexing with it.
constexpr int kKeyCodeCount = 510;  // up to Joystick8Button19
constexpr int kPadButtons = 20;
constexpr int kPads = 8;

struct KeyNames {
  std::array<std::string, kKeyCodeCount> code;   // key-code names
  std::array<std::string, kKeyCodeCount> input;  // input names ("" for none)
  std::map<std::string, int, std::less<>> byCode;
  std::map<std::string, int, std::less<>> byInput;
};

// Built on first use and constant afterwards. Code names and input names are separate
// vocabularies: the left arrow is "LeftArrow" in one and "left" in the other.
const KeyNames& Names() {
  static const KeyNames names = [] {
    KeyNames n;
    auto set = [&](int c, std::string codeName, std::string inputName) {
      n.code[c] = std::move(codeName);
      n.input[c] = std::move(inputName);
    };
    set(0, "None", "");
    set(8, "Backspace", "backspace");
    set(9, "Tab", "tab");
    set(12, "Clear", "clear");
    set(13, "Return", "return");
    set(19, "Pause", "pause");
    set(27, "Escape", "escape");
    set(32, "Space", "space");
    const char* punct[] = {"Exclaim",  "DoubleQuote", "Hash",  "Dollar", "Percent",
                           "Ampersand", "Quote",      "LeftParen", "RightParen", "Asterisk",
                           "Plus",     "Comma",       "Minus", "Period", "Slash"};
    for (int i = 0; i < 15; ++i) set(33 + i, punct[i], std::string(1, static_cast<char>(33 + i)));
    for (int i = 0; i < 10; ++i) set(48 + i, "Alpha" + std::to_string(i), std::to_string(i));
    const char* punct2[] = {"Colon", "Semicolon", "Less", "Equals", "Greater", "Question", "At"};
    for (int i = 0; i < 7; ++i) set(58 + i, punct2[i], std::string(1, static_cast<char>(58 + i)));
    const char* punct3[] = {"LeftBracket", "Backslash", "RightBracket", "Caret", "Underscore", "BackQuote"};
    for (int i = 0; i < 6; ++i) set(91 + i, punct3[i], std::string(1, static_cast<char>(91 + i)));
    // Letters use the lowercase ASCII codes 97 to 122; 65 to 90 are not named here and fall to the
    // "Key65" form below.
    for (int i = 0; i < 26; ++i)
      set(97 + i, std::string(1, static_cast<char>('A' + i)), std::string(1, static_cast<char>('a' + i)));
    const char* punct4[] = {"LeftCurlyBracket", "Pipe", "RightCurlyBracket", "Tilde"};
    for (int i = 0; i < 4; ++i) set(123 + i, punct4[i], std::string(1, static_cast<char>(123 + i)));
    set(127, "Delete", "delete");
    // The brackets keep keypad digits apart from the top row: "7" is code 55, "[7]" is code 263.
    for (int i = 0; i < 10; ++i) set(256 + i, "Keypad" + std::to_string(i), "[" + std::to_string(i) + "]");
    set(266, "KeypadPeriod", "[.]");
    set(267, "KeypadDivide", "[/]");
    set(268, "KeypadMultiply", "[*]");
    set(269, "KeypadMinus", "[-]");
    set(270, "KeypadPlus", "[+]");
    set(271, "KeypadEnter", "enter");
    set(272, "KeypadEquals", "equals");
    set(273, "UpArrow", "up");
    set(274, "DownArrow", "down");
    set(275, "RightArrow", "right");
    set(276, "LeftArrow", "left");
    set(277, "Insert", "insert");
    set(278, "Home", "home");
    set(279, "End", "end");
    set(280, "PageUp", "page up");
    set(281, "PageDown", "page down");
    for (int i = 0; i < 15; ++i) set(282 + i, "F" + std::to_string(i + 1), "f" + std::to_string(i + 1));
    set(300, "Numlock", "numlock");
    set(301, "CapsLock", "caps lock");
    set(302, "ScrollLock", "scroll lock");
    set(303, "RightShift", "right shift");
    set(304, "LeftShift", "left shift");
    set(305, "RightControl", "right ctrl");
    set(306, "LeftControl", "left ctrl");
    set(307, "RightAlt", "right alt");
    set(308, "LeftAlt", "left alt");
    set(309, "RightCommand", "right cmd");
    set(310, "LeftCommand", "left cmd");
    set(313, "AltGr", "alt gr");
    set(315, "Help", "help");
    set(316, "Print", "print screen");
    set(317, "SysReq", "sys req");
    set(318, "Break", "break");
    set(319, "Menu", "menu");
    for (int i = 0; i < 7; ++i) set(323 + i, "Mouse" + std::to_string(i), "mouse " + std::to_string(i));
    for (int b = 0; b < kPadButtons; ++b)
      set(330 + b, "JoystickButton" + std::to_string(b), "joystick button " + std::to_string(b));
    // Pad 2, button 3 is 350 + 20 + 3 = 373. JoystickButton and KeyQuery compute the same layout,
    // so the three have to change together.
    for (int p = 1; p <= kPads; ++p)
      for (int b = 0; b < kPadButtons; ++b)
        set(350 + (p - 1) * kPadButtons + b, "Joystick" + std::to_string(p) + "Button" + std::to_string(b),
            "joystick " + std::to_string(p) + " button " + std::to_string(b));
    // Runs after the table is filled, so codes still without a name get one and each code can go
    // to a name and back. Codes without an input name stay out of byInput, so an empty name finds
    // nothing.
    for (int c = 0; c < kKeyCodeCount; ++c) {
      if (n.code[c].empty()) n.code[c] = "Key" + std::to_string(c);
      n.byCode.emplace(n.code[c], c);
      if (!n.input[c].empty()) n.byInput.emplace(n.input[c], c);
    }
    return n;
  }();
  return names;
}

// One key or virtual button: what the device holds, the transitions since
// the last sample, and the transitions of the current frame.
struct ButtonState {
  bool device = false;  // what the hardware holds right now
  bool held = false;    // as of this frame
  bool downPending = false;
  bool upPending = false;
  bool down = false;
  bool up = false;

  // A transition needs a change of state, so repeated true reports give one press. A press and
  // release between two samples leaves both pending flags set, and the quick tap is not lost.
  void Set(bool value) {
    if (value && !device) downPending = true;
    if (!value && device) upPending = true;
    device = value;
  }
  // Consumes the pending flags, so it must run once per frame: a second call would clear down and
  // up before a query read them. After a tap shorter than a frame, held is false while down and up
  // are both true.
  void Latch() {
    held = device;
    down = std::exchange(downPending, false);
    up = std::exchange(upPending, false);
  }
};

struct Axis {
  float raw = 0;
  float smoothed = 0;
};

struct Finger {
  int id = 0;
  Vector2 position;
  Vector2 reported;
  bool seen = false;
  bool lifted = false;
  bool cancelled = false;
};

struct State {
  std::int64_t frame = -1;
  std::vector<Finger> fingers;
  // Needed beside the list because an empty list supplied for a frame means no touches, whereas no
  // list means the tracked fingers are used.
  bool hasFrameTouches = false;
  std::vector<Touch> frameTouches;
  std::vector<Touch> touches;
  Vector3 mouseDevice;
  Vector3 mouse;
  std::array<ButtonState, kKeyCodeCount> keys;
  std::vector<int> dirtyKeys;  // keys whose transitions must be latched or cleared
  std::map<std::string, ButtonState, std::less<>> buttons;
  std::map<std::string, Axis, std::less<>> axes;
  std::set<std::string, std::less<>> warned;
  std::vector<std::string> joysticks;
  bool multiTouch = true;
  bool gyro = false;
  bool cursorVisible = true;
  CursorLockMode lock = CursorLockMode::None;
  bool padEnabled = false;
  float padHeight = 0;
  std::vector<Vector2> padTouches;
};

State& S() {
  static State* s = new State();  // lives to process exit
  return *s;
}

// A supplied list is used up after one frame; without one the tracked fingers are reported.
// Fingers are left untouched in a frame that used a list, so their phases wait for the next.
void SampleTouches(State& s) {
  s.touches.clear();
  if (s.hasFrameTouches) {
    s.touches = std::move(s.frameTouches);
    s.frameTouches.clear();
    s.hasFrameTouches = false;
  } else {
    for (Finger& f : s.fingers) {
      Touch t{f.id, f.position, TouchPhase::Stationary};
      // Tested before lifted, so a tap within one frame gives Began now and Ended in the next
      // tracked frame. Movement before the first sample is folded into Began.
      if (!f.seen) {
        t.phase = TouchPhase::Began;
        f.seen = true;  // a finger lifted before it was seen ends next frame
      } else if (f.lifted) {
        t.phase = f.cancelled ? TouchPhase::Canceled : TouchPhase::Ended;
        f.id = -1;  // gone after this frame
      } else if (!(f.position == f.reported)) {
        // The comparison is with the last reported position, so a finger moved away and back
        // between samples stays Stationary.
        t.phase = TouchPhase::Moved;
      }
      f.reported = f.position;
      s.touches.push_back(t);
    }
    // Removal waits until the ended touch has been copied into the list, so the end is visible for
    // one frame.
    std::erase_if(s.fingers, [](const Finger& f) { return f.seen && f.id == -1; });
  }
  if (!s.multiTouch && s.touches.size() > 1) s.touches.resize(1);
}

// The first call in a frame latches and the rest return at once. Device changes made after that
// call show up in the next frame, which keeps the answers within a frame consistent.
void Sample() {
  State& s = S();
  const std::int64_t now = Time::FrameCount();
  if (s.frame == now) return;
  s.frame = now;
  // Keys latched last frame have their transitions cleared now; keys
  // changed since then get theirs.
  std::vector<int> dirty;
  dirty.swap(s.dirtyKeys);
  std::sort(dirty.begin(), dirty.end());
  // A key is listed twice when it was requeued below and then changed, or set several times.
  // Latching it twice would lose its down and up.
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  for (int k : dirty) {
    ButtonState& b = s.keys[static_cast<std::size_t>(k)];
    b.Latch();
    // Queued again so that the next frame's Latch turns the flags off; otherwise down would stay
    // true after the press.
    if (b.down || b.up) s.dirtyKeys.push_back(k);
  }
  s.mouse = s.mouseDevice;
  for (auto& [name, b] : s.buttons) b.Latch();
  SampleTouches(s);
}

bool ValidKey(KeyCode key) {
  const int k = static_cast<int>(key);
  return k >= 0 && k < kKeyCodeCount;
}

// Pad-independent pad buttons read every pad's button of that number.
template <class F>
bool KeyQuery(KeyCode key, F&& read) {
  // An out-of-range code reads as not pressed, without a log entry; MouseKey's -1 relies on this.
  if (!ValidKey(key)) return false;
  Sample();
  const State& s = S();
  const int k = static_cast<int>(key);
  if (read(s.keys[static_cast<std::size_t>(k)])) return true;
  // Code 333, button 3 on whichever pad, also reads 353, 373 and so on up to 493. Its own slot was
  // read first, since SetKey can set it directly.
  if (k >= 330 && k < 350) {
    for (int p = 0; p < kPads; ++p)
      if (read(s.keys[static_cast<std::size_t>(350 + p * kPadButtons + (k - 330))])) return true;
  }
  return false;
}

// Logs when insert reports a new element, so a name queried every frame is logged once until the
// device state is reset. The kind is part of the entry, so a key and a button of the same name are
// reported separately.
void WarnOnce(std::string_view what, std::string_view name) {
  State& s = S();
  if (s.warned.insert(std::string(what) + ":" + std::string(name)).second)
    Log::Error("Input: " + std::string(what) + " '" + std::string(name) + "' is not set up");
}

std::optional<KeyCode> NamedKey(std::string_view name) {
  auto code = KeyCodeFromInputName(name);
  if (!code) WarnOnce("key", name);
  return code;
}

// The input settings live apart from the device, which tests reset often.
struct Bindings {
  struct AxisKeys {
    std::vector<KeyCode> negative, positive;
  };
  std::map<std::string, AxisKeys, std::less<>> axes;
  std::map<std::string, std::vector<KeyCode>, std::less<>> buttons;

  static Bindings Defaults() {
    Bindings b;
    b.axes["Horizontal"] = {{KeyCode::LeftArrow, KeyCode::A}, {KeyCode::RightArrow, KeyCode::D}};
    b.axes["Vertical"] = {{KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W}};
    return b;
  }
};

Bindings& B() {
  static Bindings* b = new Bindings(Bindings::Defaults());  // lives to process exit
  return *b;
}

bool AnyOfKeys(const std::vector<KeyCode>& keys, bool (*read)(KeyCode)) {
  for (KeyCode k : keys)
    if (read(k)) return true;
  return false;
}

// What a virtual button reads: the device's state and its keys'.
struct ButtonRead {
  const ButtonState* device = nullptr;
  const std::vector<KeyCode>* keys = nullptr;
};

// The pointers lead into the two maps, whose contents a reset replaces, so callers use them at
// once. A button known to either side, even one bound to an empty key list, is not reported.
ButtonRead FindButton(std::string_view name) {
  Sample();
  ButtonRead r;
  auto& b = S().buttons;
  if (auto it = b.find(name); it != b.end()) r.device = &it->second;
  auto& keys = B().buttons;
  if (auto it = keys.find(name); it != keys.end()) r.keys = &it->second;
  if (!r.device && !r.keys) WarnOnce("button", name);
  return r;
}

// The axis's keys pressed one way or the other, when any is held.
std::optional<float> AxisFromKeys(std::string_view name) {
  auto& axes = B().axes;
  auto it = axes.find(name);
  if (it == axes.end()) return std::nullopt;
  const bool negative = AnyOfKeys(it->second.negative, &Input::GetKey);
  const bool positive = AnyOfKeys(it->second.positive, &Input::GetKey);
  if (!negative && !positive) return std::nullopt;
  // Both directions held gives 1 - 1 = 0, which is still an answer and hides the device axis.
  return static_cast<float>(positive) - static_cast<float>(negative);
}

// Held keys win over the device value and give the same raw and smoothed number. Device axes are
// not latched, so a SetAxis shows at once. A bound axis with no key held and no device value reads
// as 0 without an error.
std::optional<Axis> FindAxis(std::string_view name) {
  if (std::optional<float> keys = AxisFromKeys(name)) return Axis{*keys, *keys};
  auto& a = S().axes;
  auto it = a.find(name);
  if (it != a.end()) return it->second;
  if (!B().axes.contains(name)) WarnOnce("axis", name);
  return std::nullopt;
}

// Skips lifted fingers, so an id reused before the next sample starts a new finger while the old
// one still gets to report its end. The pointer must not be kept once the finger list changes.
Finger* FindFinger(int id) {
  for (Finger& f : S().fingers)
    if (f.id == id && !f.lifted) return &f;
  return nullptr;
}

}  // namespace

int KeyCodeCount() { return kKeyCodeCount; }

std::string KeyCodeName(KeyCode code) {
  return ValidKey(code) ? Names().code[static_cast<std::size_t>(code)] : std::string();
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  const auto& m = Names().byCode;
  auto it = m.find(name);
  if (it == m.end()) return std::nullopt;
  return static_cast<KeyCode>(it->second);
}

std::optional<KeyCode> KeyCodeFromInputName(std::string_view name) {
  const auto& m = Names().byInput;
  auto it = m.find(name);
  if (it == m.end()) return std::nullopt;
  return static_cast<KeyCode>(it->second);
}

KeyCode JoystickButton(int pad, int button) {
  if (button < 0 || button >= kPadButtons || pad < 0 || pad > kPads) return KeyCode::None;
  if (pad == 0) return static_cast<KeyCode>(330 + button);
  return static_cast<KeyCode>(350 + (pad - 1) * kPadButtons + button);
}

// --- Input ---

int Input::TouchCount() {
  Sample();
  return static_cast<int>(S().touches.size());
}

Touch Input::GetTouch(int index) {
  Sample();
  const auto& t = S().touches;
  if (index < 0 || index >= static_cast<int>(t.size())) {
    Log::Error("Input: touch index " + std::to_string(index) + " out of bounds");
    return {};
  }
  return t[static_cast<std::size_t>(index)];
}

// The reference leads to the shared list, which the next frame's sample rebuilds; copy it to keep
// one frame's touches.
const std::vector<Touch>& Input::Touches() {
  Sample();
  return S().touches;
}

Vector3 Input::MousePosition() {
  Sample();
  return S().mouse;
}

static KeyCode MouseKey(int button) {
  return button >= 0 && button < 7 ? static_cast<KeyCode>(323 + button) : static_cast<KeyCode>(-1);
}

bool Input::GetMouseButton(int button) { return GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return GetKeyUp(MouseKey(button)); }

bool Input::GetKey(KeyCode key) {
  // down is included so that a key pressed and released between two samples still reads as pressed
  // for one frame.
  return KeyQuery(key, [](const ButtonState& b) { return b.held || b.down; });
}
bool Input::GetKeyDown(KeyCode key) {
  return KeyQuery(key, [](const ButtonState& b) { return b.down; });
}
bool Input::GetKeyUp(KeyCode key) {
  return KeyQuery(key, [](const ButtonState& b) { return b.up; });
}

bool Input::GetKey(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKey(*k);
}
bool Input::GetKeyDown(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKeyDown(*k);
}
bool Input::GetKeyUp(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKeyUp(*k);
}

bool Input::AnyKey() {
  Sample();
  for (const ButtonState& b : S().keys)
    if (b.held || b.down) return true;
  return false;
}

bool Input::AnyKeyDown() {
  Sample();
  const State& s = S();
  // This list is enough because Sample requeues each key whose down it set. A key changed since
  // the sample is listed too, but its down does not change before the next latch.
  for (int k : s.dirtyKeys)
    if (s.keys[static_cast<std::size_t>(k)].down) return true;
  return false;
}

bool Input::GetButton(std::string_view name) {
  const ButtonRead b = FindButton(name);
  return (b.device && (b.device->held || b.device->down)) ||
         (b.keys && AnyOfKeys(*b.keys, [](KeyCode k) { return Input::GetKey(k); }));
}
bool Input::GetButtonDown(std::string_view name) {
  const ButtonRead b = FindButton(name);
  return (b.device && b.device->down) || (b.keys && AnyOfKeys(*b.keys, [](KeyCode k) { return Input::GetKeyDown(k); }));
}
bool Input::GetButtonUp(std::string_view name) {
  const ButtonRead b = FindButton(name);
  return (b.device && b.device->up) || (b.keys && AnyOfKeys(*b.keys, [](KeyCode k) { return Input::GetKeyUp(k); }));
}
float Input::GetAxis(std::string_view name) {
  const std::optional<Axis> a = FindAxis(name);
  return a ? a->smoothed : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
  const std::optional<Axis> a = FindAxis(name);
  return a ? a->raw : 0.0f;
}

void InputSettings::SetAxisKeys(std::string name, std::vector<KeyCode> negative, std::vector<KeyCode> positive) {
  B().axes[std::move(name)] = {std::move(negative), std::move(positive)};
}
void InputSettings::SetButtonKeys(std::string name, std::vector<KeyCode> keys) {
  B().buttons[std::move(name)] = std::move(keys);
}
bool InputSettings::HasButtonKeys(std::string_view name) { return B().buttons.contains(name); }
// Drops the button bindings and brings back the default arrow and WASD axes.
void InputSettings::Reset() { B() = Bindings::Defaults(); }

std::vector<std::string> Input::GetJoystickNames() { return S().joysticks; }

bool Input::MultiTouchEnabled() { return S().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }
bool Input::GyroSupported() { return S().gyro; }
bool Input::CursorVisible() { return S().cursorVisible; }
void Input::SetCursorVisible(bool visible) { S().cursorVisible = visible; }
CursorLockMode Input::CursorLockState() { return S().lock; }
void Input::SetCursorLockState(CursorLockMode mode) { S().lock = mode; }
bool Input::TouchPadEnabled() { return S().padEnabled; }
float Input::TouchPadHeight() { return S().padHeight; }
const std::vector<Vector2>& Input::TouchPadTouches() { return S().padTouches; }

// --- InputDevice ---

void InputDevice::Reset() { S() = State(); }

// A second down for a finger that is still down moves it and starts no new touch.
void InputDevice::TouchDown(int fingerId, float x, float y) {
  if (Finger* f = FindFinger(fingerId)) {
    f->position = {x, y};
    return;
  }
  S().fingers.push_back(Finger{fingerId, {x, y}, {x, y}});
}

void InputDevice::TouchMove(int fingerId, float x, float y) {
  if (Finger* f = FindFinger(fingerId)) {
    f->position = {x, y};
  } else {
    Log::Warning("InputDevice: finger " + std::to_string(fingerId) + " is not down");
  }
}

// An unknown finger is ignored. The finger keeps its last position and remains listed until a
// sample has reported its end.
void InputDevice::TouchUp(int fingerId) {
  if (Finger* f = FindFinger(fingerId)) f->lifted = true;
}

void InputDevice::TouchCancel(int fingerId) {
  if (Finger* f = FindFinger(fingerId)) {
    f->lifted = true;
    f->cancelled = true;
  }
}

// A second call before the next sample replaces the first list.
void InputDevice::SetFrameTouches(std::vector<Touch> touches) {
  State& s = S();
  s.frameTouches = std::move(touches);
  s.hasFrameTouches = true;
}

void InputDevice::SetMousePosition(Vector3 position) { S().mouseDevice = position; }

void InputDevice::SetMouseButton(int button, bool held) {
  if (button < 0 || button >= 7) {
    Log::Warning("InputDevice: no mouse button " + std::to_string(button));
    return;
  }
  SetKey(static_cast<KeyCode>(323 + button), held);
}

void InputDevice::SetKey(KeyCode key, bool held) {
  if (!ValidKey(key)) {
    Log::Warning("InputDevice: no key code " + std::to_string(static_cast<int>(key)));
    return;
  }
  State& s = S();
  s.keys[static_cast<std::size_t>(key)].Set(held);
  s.dirtyKeys.push_back(static_cast<int>(key));
}

// The button is created on its first report, even a released one, and from then on FindButton
// knows the name and logs no error.
void InputDevice::SetButton(std::string_view name, bool held) {
  auto& b = S().buttons;
  auto it = b.find(name);
  if (it == b.end()) it = b.emplace(std::string(name), ButtonState{}).first;
  it->second.Set(held);
}

void InputDevice::SetAxis(std::string_view name, float raw) { SetAxis(name, raw, raw); }

void InputDevice::SetAxis(std::string_view name, float raw, float smoothed) {
  auto& a = S().axes;
  auto it = a.find(name);
  if (it == a.end()) it = a.emplace(std::string(name), Axis{}).first;
  it->second = {raw, smoothed};
}

void InputDevice::SetJoystickNames(std::vector<std::string> names) { S().joysticks = std::move(names); }
void InputDevice::SetGyroSupported(bool supported) { S().gyro = supported; }

void InputDevice::SetTouchPad(bool enabled, float height, std::vector<Vector2> touches) {
  State& s = S();
  s.padEnabled = enabled;
  s.padHeight = height;
  s.padTouches = std::move(touches);
}

}  // namespace engine
