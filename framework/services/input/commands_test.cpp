/*
 * Checks commands, pad maps, pad detection and the input manager with simulated devices. Device
 * values are set first and a frame is run before they are read, while the detection tests need
 * just the joystick names in place before a Controllers object is constructed. Several tests
 * compare map pointers, which shows that a player holds the very map returned for a kind and pad
 * number and not an equal copy.
 */
#include "framework/services/input/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/debug_log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/input/input_manager.h"
#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::In {
namespace {

using engine::InputDevice;
using CommandsTest = Testing::FrameTest;

// A missing map or command gives an empty list, so the comparison in the test fails instead of a
// null pointer being read.
std::vector<std::string> Inputs(const CommandControllerPtr& map, const std::string& name) {
  CommandPtr c = map ? map->GetCommand(name) : nullptr;
  return c ? c->inputs : std::vector<std::string>{};
}

TEST_F(CommandsTest, JoystickAxisHasADeadZoneAndAFullRange) {
  auto* input = Game::AddManager<InputManager>();
  const struct {
    float x, y, outX, outY;
  } cases[] = {{0.25f, 0, 0, 0}, {1, 0, 1, 0}, {0.625f, 0, 0.5f, 0}, {0, -1, 0, -1}, {0.1f, 0.1f, 0, 0}};
  for (auto c : cases) {
    InputDevice::SetAxis("X", c.x);
    InputDevice::SetAxis("Y", c.y);
    Frame();
    const engine::Vector2 v = input->GetJoystickAxis("X", "Y");
    EXPECT_NEAR(v.x, c.outX, 1e-6f) << c.x;
    EXPECT_NEAR(v.y, c.outY, 1e-6f) << c.y;
  }
}

TEST_F(CommandsTest, GetAxisKeepsTheFirstOfEqualMagnitudes) {
  InputDevice::SetAxis("a", 0.5f);
  InputDevice::SetAxis("b", -0.5f);
  InputDevice::SetAxis("c", -0.7f);
  Frame();
  EXPECT_EQ(Command(std::vector<std::string>{"a", "b"}, "Move").GetAxis(), 0.5f);
  // -0.7 wins by magnitude and keeps its sign.
  EXPECT_EQ(Command(std::vector<std::string>{"a", "b", "c"}, "Move").GetAxis(), -0.7f);
  EXPECT_EQ(Command("Move").GetAxis(), 0.0f);
}

TEST_F(CommandsTest, AxisCommandsAnswerOnlyGetKey) {
  InputDevice::SetAxis("trigger", -1);
  InputDevice::SetAxis("stick", -0.4f);
  Frame();
  EXPECT_FALSE(CommandFalsingButtonPerAxisPS4("trigger", "Fire").GetKey());
  // Built from a name alone, this command has no inputs, and its search ends at the starting value
  // of -1.
  EXPECT_FALSE(CommandFalsingButtonPerAxisPS4("Fire").GetKey());
  // -0.4 passes because its magnitude is above 0.3.
  EXPECT_TRUE(CommandFalsingButtonPerAxis("stick", "Left").GetKey());
  std::vector<std::string> errors;
  DebugLog::SetSink([&](DebugLog::Kind, std::string_view s) { errors.emplace_back(s); });
  EXPECT_FALSE(CommandFalsingButtonPerAxis("stick", "Left").GetButtonDown());
  EXPECT_FALSE(CommandFalsingButtonPerAxisPS4("stick", "Left").GetKeyUp());
  // The sink refers to the local list of errors, so it is taken out before that list goes away.
  DebugLog::SetSink(nullptr);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            "GetButtonDown doesnt work on CommandFalsingButtongPerAxis, if you want to use this method, try to "
            "use the Command class instead");
  EXPECT_EQ(errors[1].rfind("GetKeyUp doesnt work on CommandFalsingButtonPerAxisPS4", 0), 0u);
}

TEST_F(CommandsTest, CommandsReadKeysAndButtonsByName) {
  // The joystick button is never pressed here, so the true answers come from "h", the second
  // input, and turn false once it is removed.
  Command fire(std::vector<std::string>{"joystick 1 button 0", "h"}, "A");
  InputDevice::SetKey(engine::KeyCode::H, true);
  InputDevice::SetButton("Submit", true);
  Frame();
  EXPECT_TRUE(fire.GetKeyDown());
  EXPECT_TRUE(fire.GetKey());
  EXPECT_TRUE(Command("Submit", "ok").GetButtonDown());
  fire.RemoveInput("h");
  EXPECT_FALSE(fire.GetKey());
  EXPECT_EQ(fire.GetID(), "A");
}

TEST_F(CommandsTest, WithoutPadsBothPlayersGetVirtualXboxMaps) {
  Controllers c;
  EXPECT_EQ(c.Controller1Type(), ControllerType::NONE);
  EXPECT_EQ(c.Controller2Type(), ControllerType::NONE);
  EXPECT_EQ(c.ControllerP1(), c.Map(ControllerType::XBOX, 1));
  // Player two's virtual pad is number 4, so its inputs start with "joystick 4".
  EXPECT_EQ(c.ControllerP2(), c.Map(ControllerType::XBOX, 4));
  EXPECT_EQ(c.controller_P1, c.ControllerP1());
  EXPECT_EQ(Inputs(c.ControllerP1(), "A"), (std::vector<std::string>{"joystick 1 button 0", "h"}));
  EXPECT_EQ(Inputs(c.ControllerP2(), "Back"), (std::vector<std::string>{"joystick 4 button 6", "3"}));
  // No player holds pad 2's map, so it has its joystick button but no keyboard key.
  EXPECT_EQ(Inputs(c.Map(ControllerType::XBOX, 2), "A"), (std::vector<std::string>{"joystick 2 button 0"}));
  // The base class's axis steps are empty, so its maps hold buttons and no axis commands.
  EXPECT_EQ(c.ControllerP1()->GetCommand("Vertical"), nullptr);
}

TEST_F(CommandsTest, MapsFollowTheButtonTables) {
  Controllers c;
  std::vector<std::string> names;
  for (const CommandPtr& cmd : c.Map(ControllerType::PS4, 2)->GetCommands()) names.push_back(cmd->nameId);
  // Y stands before X on PS4, and ZL and ZR are absent because that kind has no number for them.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Y", "X", "LB", "RB", "Start", "Back", "R3", "L3"}));
  EXPECT_EQ(Inputs(c.Map(ControllerType::PS4, 2), "Start"), (std::vector<std::string>{"joystick 2 button 9"}));
  EXPECT_EQ(c.Map(ControllerType::SWITCH, 3)->GetCommands().size(), 12u);
  EXPECT_EQ(Inputs(c.Map(ControllerType::SWITCH, 3), "ZR"), (std::vector<std::string>{"joystick 3 button 11"}));
}

TEST_F(CommandsTest, PadsAreRecognisedByNameLength) {
  // The first name is 33 characters long and makes player one an Xbox pad. The unknown name gets
  // no player but keeps its place, so the last name, 19 characters long, is pad 4.
  InputDevice::SetJoystickNames({std::string(33, 'x'), "Unknown pad", "Nintendo Switch Pro", std::string(19, 'p')});
  // Detection logs while the object is being constructed, so the capture has to exist before it.
  engine::LogCapture log;
  Controllers c;
  EXPECT_EQ(c.Controller1Type(), ControllerType::XBOX);
  EXPECT_EQ(c.ControllerP1(), c.Map(ControllerType::XBOX, 1));
  // Later pads all go to player two; the last one wins.
  EXPECT_EQ(c.Controller2Type(), ControllerType::PS4);
  EXPECT_EQ(c.ControllerP2(), c.Map(ControllerType::PS4, 4));
  EXPECT_EQ(Inputs(c.ControllerP2(), "A"), (std::vector<std::string>{"joystick 4 button 1", "7"}));
  EXPECT_FALSE(log.Contains("PS4"));  // only player one's PS4 line is shown
}

TEST_F(CommandsTest, KeyCodeNames) {
  EXPECT_EQ(GamepadButton::GetKeyCode("KeyCode.UpArrow"), engine::KeyCode::UpArrow);
  EXPECT_EQ(GamepadButton::GetKeyCode("Joystick1Button0"), engine::KeyCode::Joystick1Button0);
  EXPECT_EQ(GamepadButton::GetKeyCode(""), engine::KeyCode::None);
  engine::LogCapture log;
  // Key names are case-sensitive: "UpArrow" is known, "uparrow" is not.
  EXPECT_EQ(GamepadButton::GetKeyCode("uparrow"), engine::KeyCode::None);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "names no key code"));
  GamepadButton b("Jump", engine::KeyCode::Space);
  EXPECT_EQ(b.ValueString(), "Space");
  EXPECT_EQ(b.AltString(), "None");
  EXPECT_FALSE(GamepadMap().GamepadButtons.has_value());
}

TEST_F(CommandsTest, ControllerListsCanBeSwappedAndReplaced) {
  auto a = std::make_shared<Command>("A");
  auto b = std::make_shared<Command>("B");
  CommandController one({a}), two({b});
  one.SwitchControllerCommands(two);
  // The swap exchanges the lists of pointers, so the very same command object turns up in the
  // other controller.
  EXPECT_EQ(one.GetCommand("B"), b);
  EXPECT_EQ(one.GetCommand("A"), nullptr);
  // The same pointer is listed twice, and removing it takes out one entry.
  one.overrideCommands({a, a});
  one.RemoveCommand(a);
  EXPECT_EQ(one.GetCommands().size(), 1u);
}

// Feeds a series of axis positions and checks the key events each one sends. An event is expected
// when a direction is first pressed or let go, not on every step it is held.
TEST_F(CommandsTest, AxesBecomeArrowKeysWithLatches) {
  auto* input = Game::AddManager<InputManager>();
  CommandController pad({std::make_shared<Command>("pad v", "Vertical"), std::make_shared<Command>("pad h", "Horizontal")});
  std::vector<std::string> events;
  std::vector<engine::Connection> heard;
  for (const char* name : {"OnKeyDownEvent", "OnKeyUpEvent"})
    heard.push_back(Notifications<engine::KeyCode>::Connect(
        name, Callback<engine::KeyCode>([&events, name](const engine::KeyCode& k) {
          events.push_back(std::string(name == std::string("OnKeyDownEvent") ? "down " : "up ") +
                           std::to_string(static_cast<int>(k)));
        })));
  // Sets both axes, runs a frame so that they take effect, then returns the events of this one
  // simulation call.
  auto step = [&](float v, float h) {
    InputDevice::SetAxis("pad v", v);
    InputDevice::SetAxis("pad h", h);
    Frame();
    events.clear();  // key polls of the frame are not wanted here
    input->SimulateGamepadAxisAsKeyCodeEvent(pad);
    // The exchange also empties the list, so the final check after the last call starts from
    // nothing.
    return std::exchange(events, {});
  };
  using L = std::vector<std::string>;
  EXPECT_EQ(step(0.5f, -0.5f), L({"down 273", "down 276"}));
  EXPECT_EQ(step(0.9f, -0.1f), L{});  // latched; inside the threshold is no release
  // Vertical at 0 releases 273, but horizontal at -0.1 still holds 276, whose release comes in the
  // next step when it reaches 0.
  EXPECT_EQ(step(0, -0.1f), L({"up 273"}));
  // One step can send both kinds of event: vertical newly presses 274 while horizontal lets go of
  // 276.
  EXPECT_EQ(step(-0.3f, 0), L({"down 274", "up 276"}));
  // A controller without the axis commands sends nothing.
  input->SimulateGamepadAxisAsKeyCodeEvent(CommandController());
  EXPECT_TRUE(events.empty());
}

TEST_F(CommandsTest, TheSecondaryPadGivesAStick) {
  auto* input = Game::AddManager<InputManager>();
  // Before a touch pad is set up the stick reads zero.
  EXPECT_EQ(input->LeftStick(), engine::Vector2());
  InputDevice::SetTouchPad(true, 100, {{150, 0}, {50, 75}});
  EXPECT_EQ(input->GetStick(0, 0), engine::Vector2(0, -0.5f));
  EXPECT_EQ(input->GetStick(200, 0), engine::Vector2());
  EXPECT_EQ(input->RightStick(), input->LeftStick());
}

TEST_F(CommandsTest, TheServiceTakesTheLastControllersParameter) {
  auto first = std::make_shared<Controllers>(), last = std::make_shared<Controllers>();
  // The 7 stands for a parameter of another type, which must be passed over. The two controllers
  // are separate objects, so comparing pointers shows which one was kept.
  auto* input = Game::AddManager<InputManager>({std::any(first), std::any(7), std::any(last)});
  EXPECT_EQ(input->GamepadControllers(), last);
}

}  // namespace
}  // namespace Zelvo::In
