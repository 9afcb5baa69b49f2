#pragma once
// Gamepads and keyboards: named commands over lists of input names,
// per-player sets of commands, and the builder of virtual controller maps
// for up to two players with pad detection by name.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace Zelvo::In {

class Command {
 public:
  std::vector<std::string> inputs;
  std::string nameId;

  Command(std::vector<std::string> inputList, std::string name)
      : inputs(std::move(inputList)), nameId(std::move(name)) {}
  Command(const std::string& input, std::string name) : inputs{input}, nameId(std::move(name)) {}
  explicit Command(std::string name) : nameId(std::move(name)) {}
  virtual ~Command() = default;

  void AddInput(const std::string& name) { inputs.push_back(name); }
  void RemoveInput(const std::string& name);
  const std::string& GetID() const { return nameId; }

  // Virtual buttons by name.
  virtual bool GetButtonDown() const;
  virtual bool GetKeyDown() const;
  virtual bool GetButtonUp() const;
  virtual bool GetKeyUp() const;
  virtual bool GetButton() const;
  virtual bool GetKey() const;
  // The input axis of largest magnitude; the earlier one on a tie.
  float GetAxis() const;
};

// Commands that read their inputs as axes and answer only GetKey; the
// other queries are refused with an error naming the class.
class AxisCommand : public Command {
 public:
  using Command::Command;
  bool GetButtonDown() const override { return Refuse("GetButtonDown"); }
  bool GetKeyDown() const override { return Refuse("GetKeyDown"); }
  bool GetButtonUp() const override { return Refuse("GetButtonUp"); }
  bool GetKeyUp() const override { return Refuse("GetKeyUp"); }
  bool GetButton() const override { return Refuse("GetButton"); }

 protected:
  virtual const char* RefusingClass() const = 0;

 private:
  bool Refuse(const char* operation) const;
};

// True when the input axis of largest magnitude is beyond 0.3.
class CommandFalsingButtonPerAxis : public AxisCommand {
 public:
  using AxisCommand::AxisCommand;
  bool GetKey() const override;

 protected:
  const char* RefusingClass() const override { return "CommandFalsingButtongPerAxis"; }
};

// For pads whose trigger axes rest at -1: true when some axis is above 0.
class CommandFalsingButtonPerAxisPS4 : public AxisCommand {
 public:
  using AxisCommand::AxisCommand;
  bool GetKey() const override;

 protected:
  const char* RefusingClass() const override { return "CommandFalsingButtonPerAxisPS4"; }
};

using CommandPtr = std::shared_ptr<Command>;

class CommandController {
 public:
  CommandController() = default;
  explicit CommandController(std::vector<CommandPtr> commands) : _commands(std::move(commands)) {}

  void AddCommand(CommandPtr command) { _commands.push_back(std::move(command)); }
  void RemoveCommand(const CommandPtr& command);
  std::vector<CommandPtr>& GetCommands() { return _commands; }
  void overrideCommands(std::vector<CommandPtr> commands) { _commands = std::move(commands); }
  void SwitchControllerCommands(CommandController& other) { _commands.swap(other._commands); }
  // The first command of that exact name, or nullptr.
  CommandPtr GetCommand(const std::string& nameID) const;

 private:
  std::vector<CommandPtr> _commands;
};

using CommandControllerPtr = std::shared_ptr<CommandController>;

enum class ControllerType { NONE = 0, XBOX = 1, PS4 = 2, SWITCH = 3 };

class GamepadButton {
 public:
  std::string Name;
  engine::KeyCode Value = engine::KeyCode::None;
  engine::KeyCode Alt = engine::KeyCode::None;

  GamepadButton() = default;
  GamepadButton(std::string name, engine::KeyCode value) : Name(std::move(name)), Value(value) {}
  GamepadButton(std::string name, engine::KeyCode value, engine::KeyCode alt)
      : Name(std::move(name)), Value(value), Alt(alt) {}

  std::string ValueString() const { return engine::KeyCodeName(Value); }
  std::string AltString() const { return engine::KeyCodeName(Alt); }

  // A key-code name, with or without "KeyCode." in front; empty or unknown
  // gives None.
  static engine::KeyCode GetKeyCode(const std::string& text);

 private:
  void SetValueString(const std::string& text) { Value = GetKeyCode(text); }
  void SetAltString(const std::string& text) { Alt = GetKeyCode(text); }
};

class GamepadMap {
 public:
  std::optional<std::vector<GamepadButton>> GamepadButtons;
  float AxisButtonThreshold = 0.9f;
  float DeadZoneThreshold = 0.25f;
};

class Controllers {
 public:
  CommandControllerPtr controller_P1;
  CommandControllerPtr controller_P2;

  // Builds the maps, detects the pads and binds the keyboard.
  Controllers();
  virtual ~Controllers() = default;

  CommandControllerPtr ControllerP1() const { return _controllerP1; }
  CommandControllerPtr ControllerP2() const { return _controllerP2; }
  ControllerType Controller1Type() const { return _controllerP1Type; }
  ControllerType Controller2Type() const { return _controllerP2Type; }

  static void Initialize() {}
  static void DeInitialize() {}
  static void UpdateControllers() {}
  static void Update() {}
  static void LateUpdate() {}

  // The kind's map for pad number n (1..4).
  CommandControllerPtr Map(ControllerType kind, int padNumber) const;

 protected:
  struct DeferBuild {};
  // For subclasses that override the build steps: call Build() from the
  // subclass's own constructor.
  explicit Controllers(DeferBuild) {}
  void Build();

  virtual void InitializeAxis() {}
  virtual void InitializeKeyboardAxis() {}
  virtual void InitializeExtraBottons() {}
  virtual void InitializeVirtualControllers();
  virtual void SetKeyBoardButtonsForPlayers();

  void SetControllerP1(const CommandControllerPtr&) {}
  void SetControllerP2(const CommandControllerPtr&) {}

  CommandControllerPtr _xboxController, _PS4Controller, _switchController;
  std::vector<CommandControllerPtr> _xboxControllers, _PS4Controllers, _switchControllers;
  CommandControllerPtr _controllerP1, _controllerP2;
  ControllerType _controllerP1Type = ControllerType::NONE;
  ControllerType _controllerP2Type = ControllerType::NONE;
  int _numOfControllers = 4;

 private:
  void SetTypeOfControllersConected();
};

}  // namespace Zelvo::In
