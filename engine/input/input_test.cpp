/*
 * Plays the hardware through InputDevice and checks what Input reports, frame by frame. A test
 * changes the device, calls Frame() to step the world and then queries Input; a change made after
 * the first query of a frame stays hidden until the next step. Device state is static and shared
 * by the tests, so the fixture resets it before each one, while the test that adds a key binding
 * takes it back itself.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

struct InputTest : ::testing::Test {
  void SetUp() override { InputDevice::Reset(); }
  void Frame() { World::Get().Step(1.0f / 30); }
};

TEST_F(InputTest, FingerPhasesFollowTheFrames) {
  InputDevice::TouchDown(3, 10, 20);
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  // Nothing moved since the last sample, so Began gives way to Stationary; the move from x 10 to
  // 15 below turns it into Moved.
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  InputDevice::TouchMove(3, 15, 20);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(15, 20));
  InputDevice::TouchUp(3);
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The lifted finger is reported for one frame as Ended and then leaves the list.
  Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

// Down and cancel both arrive before the first sample, yet the touch is not dropped. Began gets a
// frame to itself and Canceled is held back for the next one, so a reader sees a complete touch.
TEST_F(InputTest, AFingerLiftedBeforeItWasSeenBeginsThenEnds) {
  InputDevice::TouchDown(0, 1, 1);
  InputDevice::TouchCancel(0);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, ChangesDuringAFrameShowFromTheNextFrame) {
  Frame();
  // This query also takes the frame's sample. Without it the changes below would be picked up by
  // the later reads of the same frame.
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  InputDevice::SetKey(KeyCode::Space, true);
  InputDevice::SetMousePosition({5, 6, 0});
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));  // still this frame
  EXPECT_EQ(Input::MousePosition(), Vector3(0, 0, 0));
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_EQ(Input::MousePosition(), Vector3(5, 6, 0));
  Frame();
  // The down edge lasts one frame, while the held state stays until a sample sees the release.
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  InputDevice::SetKey(KeyCode::Space, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
}

TEST_F(InputTest, APressAndReleaseBetweenFramesStillReportsBoth) {
  Frame();
  InputDevice::SetMouseButton(0, true);
  InputDevice::SetMouseButton(0, false);
  // The button is up at both samples, so comparing held states alone would miss the click; the
  // edges are kept from the calls themselves. Both land in this one frame, and the button's key
  // code sees them too.
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::AnyKeyDown());
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse0));
}

TEST_F(InputTest, KeyCodesAreDenseAndNamed) {
  // Pad codes fill the end of the range: 330 to 349 for any pad, then 20 for each of 8 pads from
  // 350, and 350 + 8 * 20 = 510.
  EXPECT_EQ(KeyCodeCount(), 510);
  for (int k = 0; k < KeyCodeCount(); ++k) {
    const std::string name = KeyCodeName(static_cast<KeyCode>(k));
    ASSERT_FALSE(name.empty()) << k;
    // The round trip also shows that names are unique: if two codes shared one, at least one of
    // them would not come back as itself.
    EXPECT_EQ(KeyCodeFromName(name), static_cast<KeyCode>(k)) << name;
  }
  EXPECT_EQ(static_cast<int>(KeyCode::UpArrow), 273);
  EXPECT_EQ(static_cast<int>(KeyCode::LeftArrow), 276);
  EXPECT_EQ(KeyCodeName(KeyCode::RightArrow), "RightArrow");
  EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(510)), "");
}

TEST_F(InputTest, InputNamesReachTheirKeys) {
  struct Case {
    const char* name;
    KeyCode code;
  } cases[] = {{"a", KeyCode::A},           {"1", KeyCode::Alpha1},
               {"up", KeyCode::UpArrow},    {"space", KeyCode::Space},
               {"mouse 0", KeyCode::Mouse0}, {"joystick 2 button 3", JoystickButton(2, 3)},
               {"[1]", static_cast<KeyCode>(257)}};
  for (const Case& c : cases) EXPECT_EQ(KeyCodeFromInputName(c.name), c.code) << c.name;
  // Lookup is case-sensitive: "up" is a key, "Up" is not.
  EXPECT_EQ(KeyCodeFromInputName("Up"), std::nullopt);
}

// Pad 0 means any pad: button 5 pressed on pad 3 reads through "joystick button 5" and through the
// pad 0 code, but not through pad 1.
TEST_F(InputTest, AnyPadButtonReadsEveryPad) {
  InputDevice::SetKey(JoystickButton(3, 5), true);
  Frame();
  EXPECT_TRUE(Input::GetKey("joystick button 5"));
  EXPECT_TRUE(Input::GetKeyDown(JoystickButton(0, 5)));
  EXPECT_FALSE(Input::GetKey("joystick 1 button 5"));
}

TEST_F(InputTest, UnknownNamesLogOnceAndReadNothing) {
  LogCapture log;
  Frame();
  EXPECT_FALSE(Input::GetKey("no such key"));
  EXPECT_FALSE(Input::GetKey("no such key"));
  EXPECT_FALSE(Input::GetButton("Fire9"));
  EXPECT_EQ(Input::GetAxis("Twist"), 0.0f);
  // One error for each distinct name: the repeated key name counts once, then "Fire9" and "Twist"
  // make three.
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
}

TEST_F(InputTest, ButtonsAndAxesBySettings) {
  InputDevice::SetButton("Jump", true);
  // "Horizontal" has keys bound from the start, but none is held here, so both device values come
  // through: raw 1 and smoothed 0.4.
  InputDevice::SetAxis("Horizontal", 1.0f, 0.4f);
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.4f);
  Frame();
  EXPECT_FALSE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButton("Jump"));
}

TEST_F(InputTest, BoundKeysDriveAxesAndButtonsOverTheDevice) {
  InputSettings::SetButtonKeys("Skill_9", {KeyCode::Alpha9});
  InputDevice::SetAxis("Vertical", 0.25f);
  Frame();
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.25f);  // no key held: the device's value
  InputDevice::SetKey(KeyCode::UpArrow, true);
  InputDevice::SetKey(KeyCode::A, true);
  InputDevice::SetKey(KeyCode::Alpha9, true);
  Frame();
  // The held key replaces the device's 0.25 instead of adding to it: positive 1 minus negative 0
  // gives 1. For "Horizontal", A alone gives 0 - 1 = -1.
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), -1.0f);
  EXPECT_TRUE(Input::GetButtonDown("Skill_9"));
  InputDevice::SetKey(KeyCode::D, true);  // both ways at once cancel out
  InputDevice::SetKey(KeyCode::Alpha9, false);
  Frame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_FALSE(Input::GetButton("Skill_9"));
  EXPECT_TRUE(Input::GetButtonUp("Skill_9"));
  // The fixture resets only the device, so the static binding has to be taken back here.
  InputSettings::Reset();
  EXPECT_FALSE(InputSettings::HasButtonKeys("Skill_9"));
}

// Bound keys make a name known even when the device never set it, so this read logs nothing,
// unlike "Twist" above.
TEST_F(InputTest, ABoundAxisWithNothingHeldReadsZeroWithoutAnError) {
  LogCapture log;
  Frame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(InputTest, FrameTouchesReplaceOneFrame) {
  InputDevice::TouchDown(0, 1, 1);
  // Phase 9 lies outside TouchPhase; the test checks only that finger 7 stands in for finger 0.
  InputDevice::SetFrameTouches({{7, {2, 2}, static_cast<TouchPhase>(9)}});
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  // Finger 0 was down during the replaced frame but not seen, so its Began is still due and
  // arrives one frame later.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
}

TEST_F(InputTest, SingleTouchModeKeepsTheFirstFinger) {
  Input::SetMultiTouchEnabled(false);
  InputDevice::TouchDown(0, 1, 1);
  InputDevice::TouchDown(1, 2, 2);
  Frame();
  EXPECT_EQ(Input::TouchCount(), 1);
  LogCapture log;
  // The default touch also has finger id 0, like the real finger, so the logged error is what
  // tells them apart.
  EXPECT_EQ(Input::GetTouch(4).fingerId, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "out of bounds"));
}

}  // namespace
}  // namespace engine
