/*
 * Checks touch scripts at two levels. The parse tests need no world: they compare the frames read
 * from the two line forms and the messages of refused scripts. The replay tests run whole files
 * through RunTouchScript on the frame fixture and look at its exit code and its two output
 * streams. Files written to /tmp carry the process id in their names, so test processes running
 * side by side do not share them.
 */
#include "framework/services/demo/touch_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/app/application.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::In {
namespace {

using TouchScriptTest = Testing::FrameTest;

TEST(TouchScriptParse, BothLineFormsGiveTheSameFrames) {
  std::string error;
  // The last event is on frame 3, so the replay length is 4. The second text reaches the same
  // frames from the implicit frame 1 by "wait 2", and names Space by its code, 32.
  auto a = ParseTouchScript("1: down 0 10 20; key Space down\n3: up 0\n", error);
  auto b = ParseTouchScript("# comment\ndown 0 10 20\nkey 32 down\n\nwait 2\nup 0   # lifted\n", error);
  // Has to stop the test on failure, as the lines below dereference both results.
  ASSERT_TRUE(a && b) << error;
  EXPECT_EQ(a->lastFrame, 4);
  EXPECT_EQ(b->lastFrame, 4);
  ASSERT_EQ(a->frames.size(), b->frames.size());
  EXPECT_EQ(a->frames.at(1).size(), 2u);
  EXPECT_EQ(b->frames.at(1)[1].id, 32);
  EXPECT_EQ(b->frames.at(3)[0].kind, TouchScriptEvent::Kind::Up);
  // The end comes before the event and still decides: 9 frames, where the mouse event on frame 1
  // alone would give 2.
  auto ended = ParseTouchScript("end 9\nmouse 1 2\n", error);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->lastFrame, 9);
}

TEST(TouchScriptParse, ErrorsNameTheLine) {
  // The error is matched as a part of the message, so a case may give only its beginning. In the
  // second case the blank first line still counts. In the last one the first wait reaches exactly
  // frame 1000000, which is allowed, and leaves no room for 2 more.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"jump 1", "line 1: unknown command 'jump'"},
      {"\ndown 0 1", "line 2: down needs a finger id and a position"},
      {"move 0 nan 1", "line 1: move needs"},
      {"frame 5\nframe 3", "line 2: frame 3 goes back"},
      {"x: up 0", "line 1: a frame line starts with its frame number"},
      {"key Hyper down", "line 1: no key named Hyper"},
      {"key 600 up", "line 1: no key code 600"},
      {"press 7", "line 1: press needs a mouse button"},
      {"wait -1", "line 1: wait needs a whole number"},
      {"frame 99999999", "line 1: frame 99999999 is too far"},
      // Past the int range if added: refused, not wrapped round.
      {"frame 10\nwait 2147483647", "line 2: wait 2147483647 goes too far"},
      {"wait 999999\nwait 2", "line 2: wait 2 goes too far"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseTouchScript(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST_F(TouchScriptTest, TheSampleReplaysWithATrace) {
  std::ostringstream out, err;
  const std::string sample = std::string(GLORP_SOURCE_DIR) + "/assets/TouchScripts/tap_and_drag.txt";
  ASSERT_EQ(RunTouchScript(sample, true, out, err), 0);
  EXPECT_EQ(err.str(), "");
  const std::string trace = out.str();
  // Each line is searched for on its own, so their order is not checked here.
  for (const char* line : {
           "frame 1 OnTouchStart [TouchEx: Position=(400.0, 300.0, 11.0), ID=0]\n",
           "frame 2 OnTouchPress [TouchEx: Position=(400.0, 300.0, 11.0), ID=0]\n",
           "frame 3 OnTouchEnd [TouchEx: Position=(400.0, 300.0, 11.0), ID=0]\n",
           "frame 6 OnTouchMove [TouchEx: Position=(140.0, 500.0, 11.0), ID=1]\n",
           "frame 7 OnKeyDownEvent 273 UpArrow\n",
           "frame 8 OnKeyPressEvent 273 UpArrow\n",
           "frame 9 OnTouchEnd [TouchEx: Position=(700.0, 500.0, 11.0), ID=2]\n",
           "frame 12 OnTouchStart [TouchEx: Position=(50.0, 60.0, 11.0), ID=0]\n",
           "frame 13 OnMouseMove 80.0 60.0\n",
           "frame 14 OnTouchEnd [TouchEx: Position=(80.0, 60.0, 11.0), ID=0]\n",
           "frame 14 OnKeyUpEvent 323 Mouse0\n",
       })
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\nin:\n" << trace;
  EXPECT_NE(trace.find("touch script: 15 frames replayed"), std::string::npos);
}

// A scripted finger reaches the collider under it; the trace shows each hook.
TEST_F(TouchScriptTest, AScriptedTouchReachesTheColliderUnderIt) {
  engine::Screen::SetResolution(800, 600);
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 10, 0});
  // Turned to look straight down from height 10, so the screen centre, pixel (400, 300) of 800 by
  // 600, falls on the bowl.
  cam->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
  cam->AddComponent<engine::Camera>();
  engine::GameObject::Create("Bowl")->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});
  const std::string path = "/tmp/glorp-touch-bowl-" + std::to_string(::getpid()) + ".txt";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // replay opens it.
  std::ofstream(path) << "1: down 0 400 300\n3: move 0 700 100\n4: up 0\n";
  std::ostringstream out, err;
  ASSERT_EQ(RunTouchScript(path, true, out, err), 0) << err.str();
  std::remove(path.c_str());
  const std::string trace = out.str();
  std::size_t at = 0;
  // Each search starts at the previous match, which checks the order. Frame 2 expects a drag
  // though the script has no event there, and the drag and release at (700, 100), far from the
  // centre, are still expected on Bowl. The release gives no position, so the last one is
  // reported.
  for (const char* line : {"frame 1 OnMouseDown Bowl 400.0 300.0\n", "frame 2 OnMouseDrag Bowl 400.0 300.0\n",
                           "frame 3 OnMouseDrag Bowl 700.0 100.0\n", "frame 4 OnMouseUp Bowl 700.0 100.0\n"}) {
    at = trace.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "in order in:\n" << trace;
  }
  EXPECT_NE(trace.find("touch script: 5 frames replayed, "), std::string::npos) << trace;
}

TEST_F(TouchScriptTest, WithoutTraceOnlyTheSummaryIsPrinted) {
  const std::string path = "/tmp/glorp-touch-" + std::to_string(::getpid()) + ".txt";
  std::ofstream(path) << "1: down 0 1 1\n2: up 0\n";
  std::ostringstream out, err;
  EXPECT_EQ(RunTouchScript(path, false, out, err), 0);
  // Events count even when they are not printed. They are those the service raises, not the
  // script's: two commands give three here.
  EXPECT_EQ(out.str(), "touch script: 3 frames replayed, 3 input events\n");
  std::remove(path.c_str());
}

TEST_F(TouchScriptTest, UnreadableScriptsFailWithTheReasonOnTheErrorStream) {
  const std::string folder = "/tmp/glorp-touch-folder-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"/nonexistent/script.txt", "/nonexistent/script.txt does not exist"},
      // A folder reads as no text at all; it is no empty script.
      {folder, folder + " is not a file"},
  };
  // A refused script returns before the summary, so the normal output has to stay empty.
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunTouchScript(c.path, true, out, err), 2) << c.path;
    EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "") << c.path;
  }
  std::filesystem::remove(folder);
}

}  // namespace
}  // namespace Zelvo::In
