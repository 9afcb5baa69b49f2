/*
 * Answers named commands from lists of engine input names and prepares a command set for each of
 * two players. Building runs in order: a map for each pad kind and number, then the matching of
 * connected joystick names to players, then keyboard keys appended to the commands of the two
 * chosen maps. Maps are shared pointers, so a key added through a player also shows in the map
 * found by kind and pad number.
 */
#include "framework/services/input/commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/app/log.h"
#include "framework/core/debug_log.h"

namespace Zelvo::In {

namespace {

// Stops at the first input for which read is true; a command without inputs gives false.
template <class Read>
bool AnyInput(const std::vector<std::string>& inputs, Read read) {
  for (const std::string& name : inputs)
    if (read(name)) return true;
  return false;
}

float LargestAxis(const std::vector<std::string>& inputs) {
  float result = 0;
  for (const std::string& name : inputs) {
    const float v = engine::Input::GetAxis(name);
    if (std::fabs(v) > std::fabs(result)) result = v;
  }
  return result;
}


// Text length in characters, not bytes.
std::size_t CharacterCount(const std::string& s) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so a two-byte letter counts
  // once.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// --- Command ---

void Command::RemoveInput(const std::string& name) {
  // Removes the first match; a name added twice stays in the list once.
  auto it = std::find(inputs.begin(), inputs.end(), name);
  if (it != inputs.end()) inputs.erase(it);
}

bool Command::GetButtonDown() const {
  return AnyInput(inputs, [](const std::string& n) { return engine::Input::GetButtonDown(n); });
}
bool Command::GetKeyDown() const {
  return AnyInput(inputs, [](const std::string& n) { return engine::Input::GetKeyDown(std::string_view(n)); });
}
bool Command::GetButtonUp() const {
  return AnyInput(inputs, [](const std::string& n) { return engine::Input::GetButtonUp(n); });
}
bool Command::GetKeyUp() const {
  return AnyInput(inputs, [](const std::string& n) { return engine::Input::GetKeyUp(std::string_view(n)); });
}
bool Command::GetButton() const {
  return AnyInput(inputs, [](const std::string& n) { return engine::Input::GetButton(n); });
}
bool Command::GetKey() const {
  return AnyInput(inputs, [](const std::string& n) { return engine::Input::GetKey(std::string_view(n)); });
}
float Command::GetAxis() const { return LargestAxis(inputs); }

// --- axis-as-button commands ---

bool AxisCommand::Refuse(const char* operation) const {
  // RefusingClass is virtual, so the message names the concrete class although the text is put
  // together here.
  DebugLog::LogError(std::string(operation) + " doesnt work on " + RefusingClass() +
                     ", if you want to use this method, try to use the Command class instead");
  return false;
}

// The sign does not matter: -0.4 counts as pressed, while exactly 0.3 does not.
bool CommandFalsingButtonPerAxis::GetKey() const { return std::fabs(LargestAxis(inputs)) > 0.3f; }

bool CommandFalsingButtonPerAxisPS4::GetKey() const {
  // Takes the signed maximum, because by magnitude a trigger resting at -1 would hide another one
  // pulled to 0.2. Starting at -1 also makes a command without inputs answer false.
  float largest = -1;
  for (const std::string& name : inputs) largest = std::max(largest, engine::Input::GetAxis(name));
  return largest > 0;
}

// --- CommandController ---

void CommandController::RemoveCommand(const CommandPtr& command) {
  // Compares pointers, not names, so another command with the same name is left alone.
  auto it = std::find(_commands.begin(), _commands.end(), command);
  if (it != _commands.end()) _commands.erase(it);
}

CommandPtr CommandController::GetCommand(const std::string& nameID) const {
  // Null entries are skipped, since AddCommand accepts any pointer.
  for (const CommandPtr& c : _commands)
    if (c && c->nameId == nameID) return c;
  return nullptr;
}

// --- GamepadButton ---

engine::KeyCode GamepadButton::GetKeyCode(const std::string& text) {
  // An empty text is a quiet None; an unknown name below gives None with a warning.
  if (text.empty()) return engine::KeyCode::None;
  std::string name = text;
  const std::string prefix = "KeyCode.";
  // Removes the prefix wherever it occurs, not just in front, so "KeyCode.UpArrow" is looked up as
  // "UpArrow".
  for (auto pos = name.find(prefix); pos != std::string::npos; pos = name.find(prefix)) name.erase(pos, prefix.size());
  if (auto code = engine::KeyCodeFromName(name)) return *code;
  engine::Log::Warning("GamepadButton: '" + text + "' names no key code, using None");
  return engine::KeyCode::None;
}

// --- Controllers ---

namespace {

// One row per command, with the button number it has on each pad kind.
struct ButtonColumn {
  const char* name;
  int ps4, xbox, nintendo;  // -1: the kind has no such button
};

// Command order per kind follows this table, except that PS4 maps put Y
// before X.
constexpr ButtonColumn kButtons[] = {
    {"A", 1, 0, 1},      {"B", 2, 1, 0},      {"X", 0, 2, 3},      {"Y", 3, 3, 2},
    {"LB", 4, 4, 4},     {"RB", 5, 5, 5},     {"Start", 9, 7, 7},  {"Back", 8, 6, 6},
    {"R3", 11, 9, 9},    {"L3", 10, 8, 8},    {"ZL", -1, -1, 10},  {"ZR", -1, -1, 11},
};

// Makes one command per button the kind has, each starting with a single input: Start on PS4 pad 2
// becomes "joystick 2 button 9". Rows 0 to 3 are picked by index, so A, B, X and Y must stay first
// in the table.
CommandControllerPtr BuildMap(ControllerType kind, int pad) {
  auto map = std::make_shared<CommandController>();
  auto add = [&](const ButtonColumn& b) {
    const int k = kind == ControllerType::PS4 ? b.ps4 : kind == ControllerType::XBOX ? b.xbox : b.nintendo;
    // Skipping negative numbers leaves PS4 and Xbox maps with 10 commands, while Switch maps have
    // 12 with ZL and ZR.
    if (k < 0) return;
    map->AddCommand(std::make_shared<Command>(
        "joystick " + std::to_string(pad) + " button " + std::to_string(k), b.name));
  };
  add(kButtons[0]);
  add(kButtons[1]);
  if (kind == ControllerType::PS4) {
    add(kButtons[3]);
    add(kButtons[2]);
  } else {
    add(kButtons[2]);
    add(kButtons[3]);
  }
  for (std::size_t i = 4; i < std::size(kButtons); ++i) add(kButtons[i]);
  return map;
}

}  // namespace

// During this constructor virtual calls reach this class's own steps, not a subclass's overrides.
// Subclasses therefore use the DeferBuild constructor and call Build themselves.
Controllers::Controllers() { Build(); }

void Controllers::Build() {
  _numOfControllers = 4;
  // The maps must exist before pads are detected, because detection picks from them, and the
  // players must have their maps before the keyboard step adds keys to them.
  InitializeVirtualControllers();
  InitializeAxis();
  SetTypeOfControllersConected();
  SetKeyBoardButtonsForPlayers();
  InitializeKeyboardAxis();
  InitializeExtraBottons();
}

CommandControllerPtr Controllers::Map(ControllerType kind, int padNumber) const {
  const std::vector<CommandControllerPtr>* maps = kind == ControllerType::PS4    ? &_PS4Controllers
                                                  : kind == ControllerType::XBOX ? &_xboxControllers
                                                  : kind == ControllerType::SWITCH ? &_switchControllers
                                                                                   : nullptr;
  // NONE has no list and gives nullptr, as does a pad number outside the list, so callers have to
  // check the result.
  if (!maps || padNumber < 1 || padNumber > static_cast<int>(maps->size())) return nullptr;
  return (*maps)[static_cast<std::size_t>(padNumber - 1)];
}

void Controllers::InitializeVirtualControllers() {
  const std::size_t count = static_cast<std::size_t>(std::max(_numOfControllers, 0));
  _PS4Controllers.assign(count, nullptr);
  _xboxControllers.assign(count, nullptr);
  _switchControllers.assign(count, nullptr);
  // The chained assignment leaves the single pointer on the last map built, which is pad 4 when
  // the count is 4.
  for (std::size_t n = 0; n < count; ++n) _PS4Controller = _PS4Controllers[n] = BuildMap(ControllerType::PS4, static_cast<int>(n + 1));
  for (std::size_t n = 0; n < count; ++n) _xboxController = _xboxControllers[n] = BuildMap(ControllerType::XBOX, static_cast<int>(n + 1));
  for (std::size_t n = 0; n < count; ++n)
    _switchController = _switchControllers[n] = BuildMap(ControllerType::SWITCH, static_cast<int>(n + 1));
}

// Goes through the joystick names in order. The first recognised pad with a map goes to player
// one, and each later one replaces player two's. A player left without a pad gets a virtual Xbox
// map.
void Controllers::SetTypeOfControllersConected() {
  const std::vector<std::string> names = engine::Input::GetJoystickNames();
  DebugLog::Log("InputManager()::Controllers: Connected Joystics " + std::to_string(names.size()));
  bool playerOneSet = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    DebugLog::Log("InputManager()::Controllers: Control Name " + std::to_string(i) + " " + name);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t length = CharacterCount(name);
    // The checks run in order, so the name prefix decides only for names of neither length.
    ControllerType kind = length == 19                          ? ControllerType::PS4
                          : length == 33                        ? ControllerType::XBOX
                          : lower.rfind("nintendo switch", 0) == 0 ? ControllerType::SWITCH
                                                                : ControllerType::NONE;
    if (kind == ControllerType::NONE) continue;
    // The pad number comes from the position in the list, and unrecognised names keep their place:
    // a pad at index 3 is pad 4 even if those before it were skipped.
    CommandControllerPtr map = i < _PS4Controllers.size() ? Map(kind, static_cast<int>(i + 1)) : nullptr;
    if (!map) {
      // Only four pad numbers have maps.
      DebugLog::Log("InputManager()::Controllers: no map for pad " + std::to_string(i + 1) + ", ignored");
      continue;
    }
    const bool one = !playerOneSet;
    if (one) {
      _controllerP1 = map;
      _controllerP1Type = kind;
      playerOneSet = true;
    } else {
      _controllerP2 = map;
      _controllerP2Type = kind;
    }
    switch (kind) {
      case ControllerType::PS4:
        if (one)
          engine::Log::Info("InputManager()::Controllers: Player One has a PS4 controller");
        else
          DebugLog::Log("InputManager()::Controllers: Player Two has a PS4 controller");
        DebugLog::Log("InputManager()::Controllers: PS4 CONTROLLER IS CONNECTED");
        break;
      case ControllerType::XBOX:
        DebugLog::Log(one ? "InputManager()::Controllers: Player One has a xbox controller"
                          : "InputManager()::Controllers: Player Two has a xbox controller");
        DebugLog::Log("InputManager()::Controllers: XBOX ONE CONTROLLER IS CONNECTED");
        break;
      default:
        DebugLog::Log(one ? "InputManager()::Controllers: Player 1 has a Switch controller"
                          : "InputManager()::Controllers: Player Two has a Switch controller");
        DebugLog::Log("InputManager()::Controllers: SWITCH CONTROLLER IS CONNECTED");
        break;
    }
  }
  if (!_controllerP1) {
    DebugLog::Log("InputManager()::Controllers: No joystic connected for P1, we set a virtual Xbox to it.");
    _controllerP1 = Map(ControllerType::XBOX, 1);
    // The type stays NONE although the map is an Xbox one, which tells a virtual map from a
    // detected pad.
    _controllerP1Type = ControllerType::NONE;
  }
  if (!_controllerP2) {
    DebugLog::Log("InputManager()::Controllers: No joystic connected for P2, we set a virtual Xbox to it.");
    _controllerP2 = Map(ControllerType::XBOX, 4);
    _controllerP2Type = ControllerType::NONE;
  }
  // The public members point to the same maps, so keys bound afterwards are seen through them too.
  controller_P1 = _controllerP1;
  controller_P2 = _controllerP2;
}

// The three arrays run in parallel: index 3 binds X to "l" for player one and to "5" for player
// two. Commands are found by name, so this order need not match that of the maps, and a command
// the map lacks is skipped.
void Controllers::SetKeyBoardButtonsForPlayers() {
  static constexpr const char* kCommands[] = {"A", "B", "Y", "X", "LB", "RB", "L3", "R3", "Start", "Back"};
  static constexpr const char* kPlayerOne[] = {"h", "j", "k", "l", "y", "u", "i", "o", "n", "m"};
  static constexpr const char* kPlayerTwo[] = {"7", "8", "4", "5", "9", "6", "1", "2", "0", "3"};
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    if (_controllerP1)
      if (CommandPtr c = _controllerP1->GetCommand(kCommands[i])) c->AddInput(kPlayerOne[i]);
    if (_controllerP2)
      if (CommandPtr c = _controllerP2->GetCommand(kCommands[i])) c->AddInput(kPlayerTwo[i]);
  }
}

}  // namespace Zelvo::In
