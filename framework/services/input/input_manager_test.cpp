/*
 * Drives the input service through simulated device state and checks the exact order of what it
 * announces. The fixture hooks one Recorder to both the service's own events and their bus copies,
 * so a single list of lines shows how the two interleave. A test sets the device state, runs a
 * frame and drains the lines; lines left undrained show up in the next comparison. For the pointer
 * router, a camera and a collider are built whose hooks write into the same list, which places
 * them in that order too.
 */
#include "framework/services/input/input_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/input/pointer_event.h"
#include "engine/math/rotation.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/testing/log_capture.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::In {
namespace {

using engine::InputDevice;
using engine::KeyCode;

// Records the service's events ("start 0") and the bus copies ("bus:start 0").
struct Recorder {
  std::vector<std::string> lines;
  // Holds on to each touch after the service drops it, so tests can look at its path and identity
  // once it has ended.
  std::vector<TouchExPtr> started;

  Callback<TouchExPtr> Touch(const char* what, bool bus) {
    // The callback captures this, so the recorder has to outlive every listener made from it.
    return Callback<TouchExPtr>([this, what, bus](const TouchExPtr& t) {
      lines.push_back(std::string(bus ? "bus:" : "") + what + " " + std::to_string(t->ID()));
      // Only the service's own start is kept, otherwise each touch would be stored twice, once
      // more for its bus copy.
      if (!bus && std::string(what) == "start") started.push_back(t);
    });
  }
  Callback<KeyCode> Key(const char* what) {
    return Callback<KeyCode>([this, what](const KeyCode& k) {
      lines.push_back(std::string(what) + " " + std::to_string(static_cast<int>(k)));
    });
  }
  // Returns the lines and leaves the list empty, so each check covers only what came since the
  // last one.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

struct InputManagerTest : Testing::FrameTest {
  InputManager* input = nullptr;
  Recorder rec;
  // Declared after rec and therefore destroyed before it, so no bus listener is left pointing at a
  // dead recorder.
  std::vector<engine::Connection> heard;  // the bus listeners below, removed with the fixture

  void SetUp() override {
    FrameTest::SetUp();
    // The tests rely on this size: (400, 300) is the centre and 800 the last x that counts as
    // inside.
    engine::Screen::SetResolution(800, 600);
    input = Game::AddManager<InputManager>();
    input->OnTouchStart.Add(rec.Touch("start", false));
    input->OnTouchMove.Add(rec.Touch("move", false));
    input->OnTouchPress.Add(rec.Touch("press", false));
    input->OnTouchEnd.Add(rec.Touch("end", false));
    input->OnMouseMove.Add(Callback<float, float>([this](float x, float y) {
      rec.lines.push_back("mouse " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    }));
    for (const char* name : {"start", "move", "press", "end"}) {
      // Builds the bus name from the short one: "start" gives "OnTouch" + "S" + "tart". This also
      // covers listeners that name an event by text.
      std::string event = std::string("OnTouch") + static_cast<char>(std::toupper(name[0])) + (name + 1);
      heard.push_back(Notifications<TouchExPtr>::Connect(event, rec.Touch(name, true)));
    }
    heard.push_back(Notifications<KeyCode>::Connect("OnKeyDownEvent", rec.Key("keydown")));
    heard.push_back(Notifications<KeyCode>::Connect("OnKeyPressEvent", rec.Key("keypress")));
    heard.push_back(Notifications<KeyCode>::Connect("OnKeyUpEvent", rec.Key("keyup")));
    InputDevice::SetMousePosition({100, 100, 0});
    Frame();  // the first pointer frame always reports a move
    rec.Take();
  }
};

using Lines = std::vector<std::string>;

// The fixture has already used up the first pointer frame, so a fresh manager is added. The second
// frame is silent because the pointer has not moved.
TEST_F(InputManagerTest, TheFirstPointerFrameReportsAMouseMove) {
  Game::RemoveManager<InputManager>();
  input = Game::AddManager<InputManager>();
  input->OnMouseMove.Add(Callback<float, float>([this](float, float) { rec.lines.push_back("mouse"); }));
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"mouse"}));
  Frame();
  EXPECT_EQ(rec.Take(), Lines{});
}

TEST_F(InputManagerTest, PointerPressMoveReleaseInThreeFrames) {
  InputDevice::SetMouseButton(0, true);
  Frame();
  // No mouse line appears, as the pointer has not moved since the fixture's frame. The press is
  // announced in the same frame as the start, and the key event comes last.
  EXPECT_EQ(rec.Take(), Lines({"start 0", "bus:start 0", "bus:press 0", "press 0", "keydown 323"}));
  InputDevice::SetMousePosition({130, 140, 0});
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"mouse 130,140", "bus:move 0", "move 0", "bus:press 0", "press 0", "keypress 323"}));
  InputDevice::SetMouseButton(0, false);
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"bus:press 0", "press 0", "end 0", "bus:end 0", "keyup 323"}));
  EXPECT_TRUE(input->Touches().empty());
  ASSERT_EQ(rec.started.size(), 1u);
  EXPECT_EQ(rec.started[0]->ID(), 0);
  // Two points: one from the constructor and one from the single move. The frames without movement
  // add none.
  EXPECT_EQ(rec.started[0]->Path().size(), 2u);
  EXPECT_EQ(rec.started[0]->Position(), engine::Vector3(130, 140, 11));
}

// Writes the pointer hooks its object hears into the recorder's lines.
class BowlHooks : public engine::Component {
 public:
  // Has to be set before a pointer event arrives, since Note uses it unchecked. MakeBowl does so
  // when it adds the component.
  Recorder* rec = nullptr;

 protected:
  void OnMouseDown(const engine::PointerEventData& p) override { Note("down", p); }
  void OnMouseDrag(const engine::PointerEventData& p) override { Note("drag", p); }
  // A cancelled touch arrives through the same hook as a lifted one; only the flag tells them
  // apart.
  void OnMouseUp(const engine::PointerEventData& p) override { Note(p.canceled ? "cancel" : "up", p); }

 private:
  void Note(const char* what, const engine::PointerEventData& p) {
    rec->lines.push_back(std::string("bowl ") + what + " " + std::to_string(p.pointerId));
  }
};

// A camera looking down on a bowl in the middle of the screen.
void MakeBowl(Recorder& rec) {
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 10, 0});
  // Pitched by 90 degrees from a height of 10, the camera looks straight down at the origin, where
  // the bowl lies. The centre of the screen therefore hits it.
  cam->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
  cam->AddComponent<engine::Camera>();
  engine::GameObject* bowl = engine::GameObject::Create("Bowl");
  bowl->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});
  bowl->AddComponent<BowlHooks>()->rec = &rec;
}

TEST_F(InputManagerTest, AFingerReachesTheColliderUnderItAfterTheServicesOwnEvents) {
  MakeBowl(rec);
  // Touches down at the centre of the 800 by 600 screen, over the bowl.
  InputDevice::TouchDown(5, 400, 300);
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"start 5", "bus:start 5", "bowl down 5"}));
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"bus:press 5", "press 5", "bowl drag 5"})) << "held still";
  // Near a corner the finger is no longer over the bowl, yet the drag still arrives: the collider
  // hit at the start keeps the touch until it ends.
  InputDevice::TouchMove(5, 790, 20);
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"move 5", "bus:move 5", "bus:press 5", "bowl drag 5"})) << "off the bowl";
  InputDevice::TouchCancel(5);
  Frame();
  // The service announces a cancel as an ordinary end; only the router passes the difference on.
  EXPECT_EQ(rec.Take(), Lines({"end 5", "bus:end 5", "bowl cancel 5"}));
  // A touch that began on no collider reaches no hook, while the service's own events are raised
  // as usual.
  InputDevice::TouchDown(6, 10, 10);  // on no collider
  Frame();
  InputDevice::TouchUp(6);
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"start 6", "bus:start 6", "end 6", "bus:end 6"}));
}

TEST_F(InputManagerTest, ThePointerReachesItTooAndASceneLoadForgetsIt) {
  MakeBowl(rec);
  // Moves the pointer over the bowl before the press, so that its move is drained and not mixed
  // into the checks.
  InputDevice::SetMousePosition({400, 300, 0});
  Frame();
  rec.Take();
  // Drains every line but returns only the bowl's, so the service's lines are dropped as well.
  auto bowlLines = [&] {
    Lines out;
    for (const std::string& l : rec.Take())
      if (l.starts_with("bowl")) out.push_back(l);
    return out;
  };
  InputDevice::SetMouseButton(0, true);
  Frame();
  EXPECT_EQ(bowlLines(), Lines({"bowl down 0"})) << "no drag in the frame it went down";
  Frame();
  InputDevice::SetMouseButton(0, false);
  Frame();
  // Covers two frames: the held one gives the drag and the release gives only the up.
  EXPECT_EQ(bowlLines(), Lines({"bowl drag 0", "bowl up 0"})) << "no drag in the frame it went up";

  InputDevice::SetMouseButton(0, true);
  Frame();
  EXPECT_EQ(input->Pointers().CaptureCount(), 1u);
  // LevelLoaded does nothing but call Clear, so calling it directly covers what a scene load does
  // to the router's captures.
  input->Clear();
  EXPECT_EQ(input->Pointers().CaptureCount(), 0u);
}

TEST_F(InputManagerTest, PressingAgainEndsTheOldPointerTouchFirst) {
  InputDevice::SetMouseButton(0, true);
  Frame();
  // The service never sees a frame with the button up. It finds a new press while the old touch is
  // still tracked and has to end that one itself.
  InputDevice::SetMouseButton(0, false);
  InputDevice::SetMouseButton(0, true);  // up and down again between two frames
  rec.Take();
  Frame();
  const Lines lines = rec.Take();
  // Guards the iterator range below, which would run past the end of a shorter list.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), Lines({"end 0", "bus:end 0", "start 0", "bus:start 0"}));
  EXPECT_EQ(rec.started.size(), 2u);
  // Both touches have ID 0, so only their pointers show that a new one was made.
  EXPECT_NE(rec.started[0], rec.started[1]);
}

TEST_F(InputManagerTest, LeavingTheScreenEndsThePointerTouch) {
  InputDevice::SetMouseButton(0, true);
  Frame();
  rec.Take();
  // Exactly on the far edge is still inside.
  InputDevice::SetMousePosition({800, 600, 0});
  Frame();
  EXPECT_EQ(input->Touches().size(), 1u);
  // One past the width of 800 is outside, which ends the touch although the button is still down.
  InputDevice::SetMousePosition({801, 300, 0});
  Frame();
  EXPECT_TRUE(input->Touches().empty());
  // The button is still held, so polling goes on reporting its key after the touch has ended.
  EXPECT_EQ(rec.Take().back(), "keypress 323");
}

TEST_F(InputManagerTest, TwoFingersEndOneByOne) {
  InputDevice::TouchDown(5, 10, 10);
  InputDevice::TouchDown(8, 50, 50);
  Frame();
  EXPECT_EQ(rec.Take(), Lines({"start 5", "bus:start 5", "start 8", "bus:start 8"}));
  InputDevice::TouchMove(5, 20, 10);
  Frame();
  // A moved touch gets only the bus copy of the press; a stationary one both.
  EXPECT_EQ(rec.Take(), Lines({"move 5", "bus:move 5", "bus:press 5", "bus:press 8", "press 8"}));
  InputDevice::TouchUp(5);
  Frame();
  // The end of finger 5 leaves finger 8 alone, which still gets its press in the same frame.
  EXPECT_EQ(rec.Take(), Lines({"end 5", "bus:end 5", "bus:press 8", "press 8"}));
  ASSERT_EQ(input->Touches().size(), 1u);
  EXPECT_EQ(input->Touches()[0]->ID(), 8);
}

TEST_F(InputManagerTest, ABeganForATrackedFingerAddsASecondTouch) {
  // Hands the service raw phases, which allows a second Began for a finger that was never lifted.
  InputDevice::SetFrameTouches({{1, {10, 10}, engine::TouchPhase::Began}});
  Frame();
  InputDevice::SetFrameTouches({{1, {20, 20}, engine::TouchPhase::Began}});
  Frame();
  ASSERT_EQ(input->Touches().size(), 2u);
  InputDevice::SetFrameTouches({{1, {30, 30}, engine::TouchPhase::Moved}});
  Frame();
  // The lookup stops at the first match, so the move goes to the older touch and the newer one
  // stays where it began.
  EXPECT_EQ(input->Touches()[0]->Position(), engine::Vector3(30, 30, 11));
  EXPECT_EQ(input->Touches()[1]->Position(), engine::Vector3(20, 20, 11));
}

// Finger 4 never began, so each entry is dropped at the lookup, before its phase is examined.
TEST_F(InputManagerTest, UnknownFingersAndPhasesAreIgnored) {
  InputDevice::SetFrameTouches({{4, {1, 1}, engine::TouchPhase::Moved},
                                {4, {1, 1}, engine::TouchPhase::Ended},
                                {4, {1, 1}, static_cast<engine::TouchPhase>(42)}});
  Frame();
  EXPECT_EQ(rec.Take(), Lines{});
}

TEST_F(InputManagerTest, TheNotificationSwitchSilencesOnlyTheBus) {
  Notifications<>::Invoke("DisableInputNotification");
  InputDevice::SetKey(KeyCode::Space, true);
  InputDevice::TouchDown(0, 5, 5);
  Frame();
  // The key going down leaves no trace, because key events exist only on the bus.
  EXPECT_EQ(rec.Take(), Lines({"start 0"}));
  Notifications<>::Invoke("EnableInputNotification");
  Frame();
  // What was silenced is not sent later: after the switch the key shows up as held, with no key
  // down before it.
  EXPECT_EQ(rec.Take(), Lines({"bus:press 0", "press 0", "keypress 32"}));
}

TEST_F(InputManagerTest, ASceneLoadForgetsTouchesWithoutEnds) {
  // The scene needs no content; loading it is enough to raise the level event the service listens
  // to.
  const int scene = engine::World::Get().AddSceneToBuild("Other", [](engine::Scene&) {});
  InputDevice::TouchDown(0, 5, 5);
  Frame();
  rec.Take();
  engine::World::Get().LoadScene(scene);
  Frame();
  EXPECT_TRUE(input->Touches().empty());
  InputDevice::TouchMove(0, 9, 9);
  InputDevice::TouchUp(0);
  Frames(2);
  // Nothing was drained after the load, so this also shows that the load itself sent no end.
  EXPECT_EQ(rec.Take(), Lines{});  // the held finger is ignored until lifted
}

TEST_F(InputManagerTest, NothingRunsAfterDeInitialize) {
  Game::RemoveManager<InputManager>();
  // A count of zero shows that the callback rebuilt in DeInitialize matched the one that was
  // added.
  EXPECT_EQ(Notifications<>::ListenerCount("DisableInputNotification"), 0u);
  InputDevice::TouchDown(0, 5, 5);
  Frame();
  // The recorder's bus listeners are still connected here, so an empty list means that nothing was
  // sent, not that nobody listened.
  EXPECT_EQ(rec.Take(), Lines{});
}

// Steps a key through its full cycle, one frame per state: DOWN, PRESS, UP, NONE.
TEST_F(InputManagerTest, KeyAndButtonStates) {
  InputDevice::SetKey(KeyCode::A, true);
  InputDevice::SetMouseButton(1, true);
  Frame();
  EXPECT_EQ(input->GetKeyState(KeyCode::A), KeyState::DOWN);
  EXPECT_EQ(input->GetMouseButtonState(MouseButtons::RIGHT), KeyState::DOWN);
  EXPECT_TRUE(input->IsAnyKeyDown());
  Frame();
  EXPECT_EQ(input->GetKeyState(KeyCode::A), KeyState::PRESS);
  EXPECT_TRUE(input->IsAnyKeyPressed());
  EXPECT_FALSE(input->IsAnyKeyDown());
  InputDevice::SetKey(KeyCode::A, false);
  Frame();
  EXPECT_EQ(input->GetKeyState(KeyCode::A), KeyState::UP);
  Frame();
  EXPECT_EQ(input->GetKeyState(KeyCode::A), KeyState::NONE);
  EXPECT_EQ(input->KeyCodeNum(), engine::KeyCodeCount());
}

TEST_F(InputManagerTest, CursorSwitches) {
  input->SetLockMouse(true);
  EXPECT_TRUE(input->LockMouse());
  EXPECT_EQ(engine::Input::CursorLockState(), engine::CursorLockMode::Locked);
  // Confined is neither of the two states SetLockMouse sets. LockMouse counts only Locked as
  // locked.
  engine::Input::SetCursorLockState(engine::CursorLockMode::Confined);
  EXPECT_FALSE(input->LockMouse());
  input->SetShowMouse(false);
  EXPECT_FALSE(input->ShowMouse());
}

// A second add returns the existing manager, so the pointer held by the fixture stays valid.
TEST_F(InputManagerTest, AddingTwiceWarnsAndKeepsOne) {
  engine::LogCapture log;
  EXPECT_EQ(Game::AddManager<InputManager>(), input);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "InputManager already exists"));
}

}  // namespace
}  // namespace Zelvo::In
