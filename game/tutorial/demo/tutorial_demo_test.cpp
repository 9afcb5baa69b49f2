#include "game/tutorial/demo/tutorial_demo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/testing/log_capture.h"

namespace {

TEST(TutorialDemo, TheGameplayTutorialIsPlayedToHomeAndPrintsWhatAPersonSees) {
  engine::LogCapture log;
  std::ostringstream out;
  ASSERT_EQ(TutorialDemo::RunTutorialDemo("gameplay", out), 0) << out.str();
  const std::string text = out.str();
  std::size_t at = 0;
  // In this order.
  for (const char* line :
       {"screen   1: \"This is Rex's first match!", "fountain trigger: first entry awaited, radius 5.00",
        "timer    ran out", "fountain trigger: second entry awaited, radius 3.00", "screen   2:", "tip      after 10.00 s",
        "fountain trigger: done", "screen   3:", "screen   4: \"Now he is ready to glorp!", "button   glorp interactable",
        "the sixth screen came 5.0", "screen   7:", "clock    00:59", "count    \"3\"",
        "count    \"2\"", "count    \"1\"", "sent     TUTORIAL_COMPLETED {\"TUTORIAL_ID\":1}",
        "answered TUTORIAL_COMPLETED: ok", "results  2 s after the clock passed 0", "first: team 1 (the player)",
        "bones hidden, rating hidden, crowns hidden, ad not offered; paid: nothing",
        "\"GameplayTutorial_Finished\": the end screen", "end      bar 0.40, \"2/5\"", "scene    \"MainMenu\" loaded",
        "summary: played to the end", "tutorial 1 reported; sent 1 (TUTORIAL_COMPLETED 1, GRANT_SOFTCOIN 0)",
        "0 warnings, 0 errors"}) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << text;
    at = found;
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
}

TEST(TutorialDemo, AnUnknownKindListsTheKinds) {
  std::ostringstream out;
  EXPECT_EQ(TutorialDemo::RunTutorialDemo("cooking", out), 2);
  EXPECT_NE(out.str().find("the kinds are: gameplay"), std::string::npos) << out.str();
}

}  // namespace
