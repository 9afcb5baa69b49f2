/*
 * Drives the movement controls with simulated fingers and keys, runs frames, and checks the
 * direction that comes out together with the centres, taps, drawings and skill calls behind it.
 * Each input change takes effect in the frame run after it, so the tests set the device first,
 * then call Frame and read the control. Lifts are followed by two frames, because a steering
 * finger is let go at the start of the frame after it left the live list. Expected values are
 * worked out from a 1920 by 1080 screen and the default distances of TouchControl.
 */
#include "game/match/input/touch_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "game/match/input/look_at_movement_direction.h"
#include "framework/services/demo/touch_script.h"
#include "game/match/skills/player_skills.h"
#include "game/match/testing/match_dog_test_support.h"

namespace {

using MatchDogTesting::MatchDogTest;
using engine::InputDevice;
using engine::Vector3;

constexpr float kH = 1080;  // the screen's height in pixels
// 43.2 pixels, and 129.6 for the next one. Both repeat the default minDistance and maxDistance of
// TouchControl, so a change of those defaults has to be made here too.
constexpr float kMin = 0.04f * kH;
constexpr float kMax = 0.12f * kH;

struct TouchControlsTest : MatchDogTest {
  void SetUp() override {
    MatchDogTest::SetUp();
    // Set before a test adds its controls, since they turn their fractions of the height into
    // pixels when they start.
    engine::Screen::SetResolution(1920, 1080);
  }
  template <class Control>
  Control* On(const char* name = "Dog") {
    // A dog for each control, so that several controls can be fed the same fingers in one test and
    // compared.
    engine::GameObject* dog = engine::GameObject::Create(name);
    return dog->AddComponent<Control>();
  }
  // The interface canvas with one button area.
  engine::GameObject* Canvas(engine::ScreenRect button) {
    engine::GameObject* canvas = engine::GameObject::Create("Player Interaction Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    engine::GameObject* b = engine::GameObject::Create("Button");
    b->transform()->SetParent(canvas->transform(), false);
    b->AddComponent<engine::Image>()->screenRect = button;
    return canvas;
  }
  // A camera looking straight down on a floor, screen up along world +z.
  engine::Camera* TopDown() {
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 20, 0});
    cam->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0, the height tap-to-move
    // uses for its ground point.
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
    return cam->AddComponent<engine::Camera>();
  }
  static Vector3 Dir(const PlayerInput* input) { return input->MovementDirection(); }
  static void ExpectDir(const PlayerInput* input, Vector3 expected) {
    // Compared per component with a tolerance, since the directions come from normalising pixel
    // distances.
    const Vector3 d = input->MovementDirection();
    EXPECT_NEAR(d.x, expected.x, 1e-4f);
    EXPECT_NEAR(d.y, expected.y, 1e-4f);
    EXPECT_NEAR(d.z, expected.z, 1e-4f);
  }
};

TEST_F(TouchControlsTest, TheDeadZoneGivesNoDirectionAndJustOutsideAUnitOne) {
  auto* oneHand = On<OneHandMovement>("One");
  auto* fixed = On<ScreenJoystickMovement>("Fixed");
  InputDevice::TouchDown(0, 500, 300);
  Frame();
  EXPECT_EQ(fixed->currentJoystickPosition, Vector3(500, 300, 11));
  EXPECT_EQ(Dir(fixed), Vector3());
  struct Case {
    Vector3 finger;
    Vector3 direction;
  };
  // Distances are from the first touch at (500, 300): 42.2 pixels is inside the 43.2 dead zone,
  // 44.2 and 46.2 are outside. The last case is a 60-80-100 triangle, hence 0.6 and 0.8. All four
  // stay within the 129.6 leash, so OneHandMovement's centre does not move and both controls must
  // agree.
  const Case cases[] = {
      {{500 + kMin - 1, 300, 0}, {}},
      {{500 + kMin + 1, 300, 0}, {1, 0, 0}},
      {{500, 300 - kMin - 3, 0}, {0, 0, -1}},
      {{500 + 60, 300 + 80, 0}, {0.6f, 0, 0.8f}},
  };
  for (const Case& c : cases) {
    InputDevice::TouchMove(0, c.finger.x, c.finger.y);
    Frame();
    ExpectDir(oneHand, c.direction);
    ExpectDir(fixed, c.direction);
  }
  InputDevice::TouchUp(0);
  Frames(2);
  EXPECT_EQ(Dir(oneHand), Vector3());
  EXPECT_EQ(oneHand->currentTouch, nullptr);
  EXPECT_EQ(fixed->currentTouch, nullptr);
}

TEST_F(TouchControlsTest, OneHandsCentreFollowsTheFingerOnItsLeash) {
  auto* oneHand = On<OneHandMovement>();
  std::vector<std::pair<Vector3, Vector3>> raised;
  struct Listener : engine::Component {
    std::vector<std::pair<Vector3, Vector3>>* out = nullptr;
    void Hear(Vector3 touch, Vector3 centre) { out->push_back({touch, centre}); }
  };
  auto* listener = engine::GameObject::Create("Hud")->AddComponent<Listener>();
  listener->out = &raised;
  listener->Keep(Zelvo::Notifications<Vector3, Vector3>::Connect(
      TouchControl::UI_MovePanel_Position, Zelvo::Callback<Vector3, Vector3>::Bind<&Listener::Hear>(listener)));
  InputDevice::TouchDown(3, 500, 300);
  Frame();
  InputDevice::TouchMove(3, 800, 300);
  Frame();
  // The finger is 300 pixels from the centre, beyond the leash, so the centre is dragged along
  // behind it to 800 - 129.6 = 670.4.
  EXPECT_NEAR(oneHand->currentJoystickPosition.x, 800 - kMax, 1e-3f);
  EXPECT_EQ(oneHand->currentJoystickPosition.y, 300);
  ExpectDir(oneHand, {1, 0, 0});
  InputDevice::TouchMove(3, 800, 700);
  Frame();
  EXPECT_NEAR((Vector3(800, 700, 11) - oneHand->currentJoystickPosition).Magnitude(), kMax, 1e-3f);
  // One event for each of the three frames, including the first, where the finger still rests on
  // the centre and gives no direction.
  ASSERT_EQ(raised.size(), 3u);
  EXPECT_EQ(raised.back().first, Vector3(800, 700, 11));
  EXPECT_EQ(raised.back().second, oneHand->currentJoystickPosition);
}

TEST_F(TouchControlsTest, TheMagnetCentreGlidesAfterAStrayFingerUntilItIsWithinReach) {
  auto* magnet = On<MagnetScreenJoystickMovement>();
  InputDevice::TouchDown(0, 500, 300);
  // This frame puts the centre at 500, so the finger's jump to 900 afterwards is measured from
  // there.
  Frame(0.1f);
  InputDevice::TouchMove(0, 900, 300);
  std::vector<float> centres;
  // The centre goes 554, 608, 662, 716, 770, 824. At 770 the gap is 130, just over the 129.6
  // radius, so one more step is made; at 824 the gap is 76 and the centre rests. A small change of
  // radius or speed therefore changes the number of steps.
  for (int i = 0; i < 8; ++i) {
    Frame(0.1f);
    centres.push_back(magnet->currentJoystickPosition.x);
  }
  // 0.5 of the screen height per second: 54 pixels in a tenth of a second.
  EXPECT_NEAR(centres[0], 554, 1e-3f);
  EXPECT_NEAR(centres[1], 608, 1e-3f);
  EXPECT_NEAR(centres[5], 824, 1e-3f);  // the last step that started beyond the radius
  EXPECT_NEAR(centres[7], 824, 1e-3f);
  EXPECT_LT(900 - centres[7], kMax);
  // The remaining gap of 76 pixels is still outside the dead zone, so the resting centre keeps
  // giving a full direction.
  ExpectDir(magnet, {1, 0, 0});
}

TEST_F(TouchControlsTest, AFirstTouchOnAButtonLeavesTheSecondToSteer) {
  Canvas({0, 0, 200, 200});
  auto* oneHand = On<OneHandMovement>("One");
  auto* fixed = On<ScreenJoystickMovement>("Fixed");
  // ScreenJoystickMovement is handed its ray caster here. OneHandMovement has one without the
  // test's help, as the TouchOnUI check below shows.
  fixed->raycaster = engine::GameObject::Find("Player Interaction Canvas")->GetComponent<engine::GraphicRaycaster>();
  InputDevice::TouchDown(0, 100, 100);
  Frame();
  EXPECT_EQ(oneHand->currentTouch, nullptr);
  EXPECT_EQ(fixed->currentTouch, nullptr);
  EXPECT_TRUE(oneHand->TouchOnUI(*inputService->Touches()[0]));
  InputDevice::TouchDown(1, 800, 400);
  Frame();
  ASSERT_NE(oneHand->currentTouch, nullptr);
  // The ID is the number given to TouchDown, not the place in the list: finger 0 is still down on
  // the button and comes first.
  EXPECT_EQ(oneHand->currentTouch->ID(), 1);
  EXPECT_EQ(oneHand->currentJoystickPosition, Vector3(800, 400, 11));
  EXPECT_EQ(fixed->currentTouch->ID(), 1);
  InputDevice::TouchMove(1, 800, 600);
  Frame();
  ExpectDir(oneHand, {0, 0, 1});
  ExpectDir(fixed, {0, 0, 1});
  // Without a ray caster nothing is on the interface.
  auto* bare = On<OneHandMovement>("Bare");
  bare->raycaster = nullptr;
  // The same touch counted as on the interface for the control that has a ray caster.
  EXPECT_FALSE(bare->TouchOnUI(*inputService->Touches()[0]));
}

TEST_F(TouchControlsTest, WithASecondFingerTheDogPeesWhileItStaysDown) {
  MatchDog::Options o;
  o.control = MatchDog::Control::ScreenJoystickPeeSecondTouch;
  o.isAI = true;  // its tank's wish to pee is the control's alone
  o.model = false;
  o.level = 1;
  MatchDog::Parts dog = MatchDog::Create(Breed(), o);
  // The cast holds because the options above asked for this kind of control.
  auto* control = static_cast<ScreenJoystickMovementPeeSecondTouch*>(dog.input);
  StartMatch();
  InputDevice::TouchDown(0, 500, 300);
  Frame();
  InputDevice::TouchMove(0, 600, 300);
  Frame();
  ExpectDir(control, {1, 0, 0});
  EXPECT_FALSE(dog.glorp->_isPeeing);
  InputDevice::TouchDown(1, 1500, 500);
  Frame();
  EXPECT_EQ(control->currentPeeTouch->ID(), 1);
  EXPECT_TRUE(dog.glorp->_isPeeing);
  ExpectDir(control, {1, 0, 0});
  InputDevice::TouchUp(0);
  Frames(2);
  // The remaining finger keeps its role: it is not promoted to steering when the first one lifts,
  // so the dog stands still and goes on peeing.
  EXPECT_EQ(control->currentJoystickTouch, nullptr);
  ASSERT_NE(control->currentPeeTouch, nullptr);
  EXPECT_EQ(control->currentPeeTouch->ID(), 1);
  EXPECT_EQ(Dir(control), Vector3());
  EXPECT_TRUE(dog.glorp->_isPeeing);
  InputDevice::TouchUp(1);
  Frames(2);
  EXPECT_FALSE(dog.glorp->_isPeeing);
}

TEST_F(TouchControlsTest, VerticalMovementSteersInThePanelTapsAboveAndIgnoresTheBandBetween) {
  TopDown();
  auto* vertical = On<VerticalMovement>();
  // Lower left: a magnet joystick.
  InputDevice::TouchDown(0, 200, 200);
  Frame();
  EXPECT_TRUE(vertical->MovePanelBeingTouched());
  // Still inside the panel, which ends at 378 pixels, and 100 pixels from the centre: outside the
  // dead zone but within the magnet radius, so the centre does not glide.
  InputDevice::TouchMove(0, 200, 300);
  Frame();
  ExpectDir(vertical, {0, 0, 1});
  InputDevice::TouchUp(0);
  Frames(2);
  EXPECT_FALSE(vertical->onMovePanelClick);
  // Between 35 % and 40 % of the height: nothing.
  InputDevice::TouchDown(1, 200, 400);
  Frames(3);
  EXPECT_FALSE(vertical->onMovePanelClick);
  EXPECT_FALSE(vertical->onViewportClick);
  EXPECT_EQ(Dir(vertical), Vector3());
  InputDevice::TouchUp(1);
  Frames(2);
  // Above 40 %: toward the ground under the finger.
  engine::Camera* camera = engine::Camera::main();
  // The camera looks down on the origin, so a point with positive z shows above the screen's
  // middle at 540 and thus in the upper part.
  const Vector3 screen = camera->WorldToScreenPoint({5, 0, 5});
  InputDevice::TouchDown(2, screen.x, screen.y);
  Frames(2);
  EXPECT_TRUE(vertical->onViewportClick);
  // The dog stands at the origin about 7.07 units from the point, so the direction is cut to
  // length 1.
  ExpectDir(vertical, Vector3(5, 0, 5).Normalized());
}

TEST_F(TouchControlsTest, TapToMoveSlowsWithinOneUnitOfThePoint) {
  engine::Camera* camera = TopDown();
  auto* tap = On<InputTouchMovement>();
  const Vector3 screen = camera->WorldToScreenPoint({0.5f, 0, 0});
  InputDevice::TouchDown(0, screen.x, screen.y);
  Frames(2);
  // Half a unit away gives a direction half as long; from one unit on it would be 1.
  EXPECT_NEAR(Dir(tap).Magnitude(), 0.5f, 1e-3f);
  EXPECT_NEAR(tap->_clickPoint.x, 0.5f, 1e-3f);
  EXPECT_EQ(tap->_clickPoint.y, 0);
  // A tap whose ray hits nothing gives no direction.
  engine::DestroyImmediate(engine::GameObject::Find("Floor"));
  Frame();
  EXPECT_EQ(Dir(tap), Vector3());
}

TEST_F(TouchControlsTest, DisabledInputReadsZeroWhileTheFingerStillCounts) {
  auto* oneHand = On<OneHandMovement>();
  InputDevice::TouchDown(0, 500, 300);
  Frame();
  InputDevice::TouchMove(0, 700, 300);
  oneHand->EnableInput(false);
  Frame();
  EXPECT_EQ(Dir(oneHand), Vector3());
  EXPECT_TRUE(oneHand->IsPlayerTryingToMove());
  oneHand->EnableInput(true);
  // No frame runs between enabling and reading. The direction was worked out while input was
  // disabled and merely read as zero.
  ExpectDir(oneHand, {1, 0, 0});
}

TEST_F(TouchControlsTest, ALiftedSteeringFingerIsLetGoEvenWithTwoOthersDown) {
  auto* fixed = On<ScreenJoystickMovement>();
  InputDevice::TouchDown(0, 500, 300);
  Frame();
  InputDevice::TouchDown(1, 900, 300);
  InputDevice::TouchDown(2, 1200, 300);
  InputDevice::TouchMove(0, 600, 300);
  Frame();
  ExpectDir(fixed, {1, 0, 0});
  // With two others down, UsableTouch's own release, which needs exactly one other touch, does not
  // apply. The finger has to be dropped because it left the live list, after which the oldest
  // remaining one starts a new joystick under itself.
  InputDevice::TouchUp(0);
  Frames(2);
  ASSERT_NE(fixed->currentTouch, nullptr);
  EXPECT_EQ(fixed->currentTouch->ID(), 1);
  EXPECT_EQ(fixed->currentJoystickPosition, Vector3(900, 300, 11));
  EXPECT_EQ(Dir(fixed), Vector3());
}

TEST_F(TouchControlsTest, JoysticksThatDrawThemselvesDrawTheirRingsAndKnob) {
  auto* fixed = On<ScreenJoystickMovement>("Fixed");
  auto* magnet = On<MagnetScreenJoystickMovement>("Magnet");
  Frame();
  EXPECT_EQ(fixed->DrawnCount(), 0);
  InputDevice::TouchDown(0, 500, 300);
  Frame();
  ASSERT_EQ(fixed->DrawnCount(), 2);
  // GUI y runs from the top, so the ring's top is 1080 - 300 - 43.2 = 736.8. The comparison is
  // exact, so these expressions must round as the control's do.
  EXPECT_EQ(fixed->Drawn()[0], (JoystickDrawing{"UI/Joystick_Ring", 500 - kMin, kH - 300 - kMin, 2 * kMin}));
  const float knob = 0.06f * kH;
  EXPECT_EQ(fixed->Drawn()[1], (JoystickDrawing{"UI/Joystick_Knob", 500 - knob / 2, kH - 300 - knob / 2, knob}));
  // The magnet kind adds its outer ring, 259.2 pixels wide, and draws it before the dead zone ring
  // and the knob.
  ASSERT_EQ(magnet->DrawnCount(), 3);
  EXPECT_FLOAT_EQ(magnet->Drawn()[0].size, 2 * kMax);
  EXPECT_FLOAT_EQ(magnet->Drawn()[1].size, 2 * kMin);
}

TEST_F(TouchControlsTest, TheKeyboardSteersByItsAxesAndUsesSkillsOnRelease) {
  // Stands in for the dog's skills and writes down the calls in order, as the order of use and
  // hide is part of what is checked.
  struct RecordingSkills : PlayerSkills {
    std::vector<std::string> calls;
    void ShowSkillRange(int slot) override { calls.push_back("show " + std::to_string(slot)); }
    void HideSkillRange(int slot) override { calls.push_back("hide " + std::to_string(slot)); }
    void UseSkill(int slot) override { calls.push_back("use " + std::to_string(slot)); }
  };
  engine::GameObject* dog = engine::GameObject::Create("Dog");
  auto* skills = dog->AddComponent<RecordingSkills>();
  auto* keys = dog->AddComponent<KeyboardMovement>();
  InputDevice::SetKey(engine::KeyCode::UpArrow, true);
  Frame();
  ExpectDir(keys, {0, 0, 1});
  InputDevice::SetKey(engine::KeyCode::D, true);
  Frame();
  ExpectDir(keys, Vector3(1, 0, 1).Normalized());
  InputDevice::SetKey(engine::KeyCode::UpArrow, false);
  InputDevice::SetKey(engine::KeyCode::D, false);
  InputDevice::SetKey(engine::KeyCode::Alpha2, true);
  Frames(2);
  EXPECT_EQ(Dir(keys), Vector3());
  InputDevice::SetKey(engine::KeyCode::Alpha2, false);
  Frame();
  // The range is shown in both frames the key is held; the release uses the skill first and then
  // hides the range.
  EXPECT_EQ(skills->calls, (std::vector<std::string>{"show 2", "show 2", "use 2", "hide 2"}));
}

TEST_F(TouchControlsTest, TheKeyboardControlDrivesADogFromAReplayedScript) {
  std::string error;
  const auto script = Zelvo::In::ParseTouchScript("1: key UpArrow down\n11: key UpArrow up; key D down\n21: key D up\n", error);
  ASSERT_TRUE(script) << error;
  MatchDog::Options o;
  o.control = MatchDog::Control::Keyboard;
  o.model = false;
  o.level = 1;
  MatchDog::Parts dog = MatchDog::Create(Breed(6, 3), o);
  StartMatch();
  for (int f = 1; f <= 30; ++f) {
    // Applied before the frame, so a key scripted for frame 1 already moves the dog in frame 1.
    // North lasts frames 1 to 10 and east 11 to 20, each 10 x 0.1 s x 6 = 6 units. The last ten
    // frames show that the dog stops.
    Zelvo::In::ApplyTouchScriptFrame(*script, f);
    Frame(0.1f);
  }
  // Ten frames north, ten east, at 6 units per second.
  EXPECT_NEAR(dog.object->transform()->position().z, 6, 1e-3f);
  EXPECT_NEAR(dog.object->transform()->position().x, 6, 1e-3f);
}

TEST_F(TouchControlsTest, LookAtMovementDirectionTurnsOnceSmallMovesAddUpToAHundredth) {
  engine::GameObject* go = engine::GameObject::Create("Ball");
  auto* look = go->AddComponent<LookAtMovementDirection>();
  Frame(0.1f);
  for (int i = 0; i < 3; ++i) {
    go->transform()->SetPosition(go->transform()->position() + Vector3{0.004f, 0, 0});
    Frame(0.1f);
  }
  // 0.004 and 0.008 were too short; 0.012 turns it a fifth of the way.
  EXPECT_NEAR(look->prevPosition.x, 0.012f, 1e-6f);
  const Vector3 f = go->transform()->forward();
  // A fifth of the quarter turn from +z to +x is 18 degrees, whose sine is about 0.31; the bounds
  // leave room for other ways of blending.
  EXPECT_GT(f.x, 0.1f);
  EXPECT_LT(f.x, 0.5f);
  // Inverted, the object faces away from its motion, so moving along +x must end with its forward
  // at -x.
  look->inverse = true;
  for (int i = 0; i < 40; ++i) {
    go->transform()->SetPosition(go->transform()->position() + Vector3{0.1f, 0, 0});
    Frame(0.1f);
  }
  EXPECT_NEAR(go->transform()->forward().x, -1, 1e-3f);
}

}  // namespace
