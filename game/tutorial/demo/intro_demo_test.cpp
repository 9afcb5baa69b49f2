/*
 * Plays the scripted intro once in a data folder made for the test and checks what was printed:
 * the listed pieces must occur in the given order, and the engine's log must hold no warning and
 * no error. The fixture prepares the folder and the scene build first; the test body then moves
 * play into the emptied subfolder and runs the script.
 */
#include "game/tutorial/demo/intro_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "engine/testing/data_folder.h"
#include "engine/testing/log_capture.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/tutorial/testing/lines_in_order.h"

namespace {

struct IntroDemoTest : Zelvo::Testing::FrameTest {
  // A folder of its own: tests run side by side in processes whose
  // objects may sit at the same address.
  std::optional<engine::ScopedDataFolder> data;
  // The scoped folder's path, kept because the application's data path moves one level down once
  // play starts.
  std::filesystem::path folder;
  void SetUp() override {
    FrameTest::SetUp();
    folder = data.emplace("intro_demo_").path();
    // Passed without a builder: the test checks that home is loaded, not what stands in it.
    engine::World::Get().AddSceneToBuild("MainMenu", nullptr);
  }
  void TearDown() override {
    // Released before the base fixture goes down, the reverse of the order in SetUp.
    data.reset();
    FrameTest::TearDown();
  }
};

using TutorialTesting::MissingInOrder;

TEST_F(IntroDemoTest, ANewPlayerIsScriptedHomeWithLuna) {
  IntroDemo::UseFreshFolder();
  EXPECT_EQ(engine::Application::DataPath(), folder / "intro-demo");
  // Capturing starts after the folder is ready, so the counts at the end cover the scripted run
  // alone.
  engine::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(IntroDemo::RunAndPrint(out), 0) << out.str();
  const std::string text = out.str();
  // The summary is matched in two pieces, so whatever is printed between the bones and the warning
  // count is left open.
  EXPECT_EQ(MissingInOrder(text, {"backend <- DeviceAuthenticationRequest",
                                  "prompt 1: Welcome to the yard!",
                                  "tap the dog ShibaInu",
                                  "tap GirlButton",
                                  "type \"Lu<na\" into DogNameInput",
                                  "refused: A name has 1 to 16 letters",
                                  "type \"Luna\" into DogNameInput",
                                  "prompt 5: Luna can't wait to know you.",
                                  "prompt 6: Ann and Luna: what a team!",
                                  "tap ConfirmButton",
                                  "backend <- ChangeUserDetailsRequest {\"displayName\":\"Ann\"}",
                                  "backend -> ok (ChangeUserDetailsRequest)",
                                  "backend <- LogEventRequest UNLOCK_DOG",
                                  "backend -> ok (LogEventRequest)",
                                  "backend <- LogEventRequest GRANT_SOFTCOIN",
                                  "prompt 7: Congratulations, the adoption is done!\n\nA dog from the shelter costs 2500",
                                  "prompt 8: Luna is home now.",
                                  "prompt 9: Here are some bones to start with, Ann!",
                                  "tap ExitButton",
                                  "scene loaded: MainMenu",
                                  "summary: home reached; player \"Ann\"; dog #2 \"Luna\" adopted; bones 300;",
                                  "0 warnings, 0 errors"}),
            "")
      << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
