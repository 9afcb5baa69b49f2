/*
 * Plays the five minigames one after another, each with a rig of its own, and checks the printout.
 * Some lines are common to all five and some belong to one script; an unknown kind must give 1.
 */
#include "game/care/demo/feels_demo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(FeelsDemo, EachMinigameIsWonByScriptAndSendsOnlyFeelings) {
  struct Case {
    const char* kind;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"pet", {"the hand over the dog's head", "phase    won", "FeelsCelebration", "phase    closed"}},
      {"love", {"the heart onto the dog's head", "phase    won", "phase    closed"}},
      {"bone", {"the bone lined up with the mouth", "phase    won", "phase    closed"}},
      {"stick", {"no input: the dog plays with the stick", "did not pass through \"StickCelebration\"", "phase    closed"}},
      {"whistle", {"whistle  pressed yes", "a second tap: nothing more", "phase    won", "phase    closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::ostringstream out;
    ASSERT_EQ(CareDemo::RunFeelsDemo(c.kind, out), 0) << out.str();
    const std::string text = out.str();
    // The last of these lines ties two results together: the run ended well and nothing above Info
    // was logged. The stick's missed state must therefore show up as an Info note.
    for (const char* line : {"bubble   made: minigame", "bus      \"OnSoundsLoopUpdate\" false", "sent     UPDATE_DOG_FEELINGS",
                             "popup    change", "warnings and errors logged: 0; done"})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // No request or answer with GRANT in its name may appear, so a feels minigame hands out no
    // currency.
    EXPECT_EQ(text.find("GRANT"), std::string::npos) << text;
  }
  std::ostringstream out;
  EXPECT_EQ(CareDemo::RunFeelsDemo("soup", out), 1);
}

}  // namespace
