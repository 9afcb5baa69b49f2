#include "game/tutorial/demo/tutorial_demo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/data_folder.h"
#include "engine/testing/log_capture.h"
#include "framework/core/random_helper.h"

namespace {

// The kind runs to its end with no warning or error, printing these lines in this order.
void PlaysToTheEndPrinting(const char* kind, std::initializer_list<const char*> lines) {
  engine::LogCapture log;
  std::ostringstream out;
  ASSERT_EQ(TutorialDemo::RunTutorialDemo(kind, out), 0) << out.str();
  const std::string text = out.str();
  std::size_t at = 0;
  for (const char* line : lines) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << text;
    at = found;
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
}

TEST(TutorialDemo, TheGameplayTutorialIsPlayedToHomeAndPrintsWhatAPersonSees) {
  PlaysToTheEndPrinting("gameplay",
       {"screen   1: \"This is Rex's first match!", "fountain trigger: first entry awaited, radius 5.00",
        "timer    ran out", "fountain trigger: second entry awaited, radius 3.00", "screen   2:", "tip      after 10.00 s",
        "fountain trigger: done", "screen   3:", "screen   4: \"Now he is ready to glorp!", "button   glorp interactable",
        "the sixth screen came 5.0", "screen   7:", "clock    00:59", "count    \"3\"",
        "count    \"2\"", "count    \"1\"", "sent     TUTORIAL_COMPLETED {\"TUTORIAL_ID\":1}",
        "answered TUTORIAL_COMPLETED: ok", "results  2 s after the clock passed 0", "first: team 1 (the player)",
        "bones hidden, rating hidden, crowns hidden, ad not offered; paid: nothing",
        "\"GameplayTutorial_Finished\": the end screen", "end      bar 0.40, \"2/5\"", "scene    \"MainMenu\" loaded",
        "summary: played to the end", "tutorial 1 reported; sent 1 (TUTORIAL_COMPLETED 1, GRANT_SOFTCOIN 0)",
        "0 warnings, 0 errors"});
}

TEST(TutorialDemo, TheSkillsTutorialIsPlayedToHomeAndPrintsWhatAPersonSees) {
  PlaysToTheEndPrinting("skills",
       {"the skill center holds 1 dog(s) (the player alone)", "screen   1: \"Bonesticks give your dog", "screen   2:",
        "stick    picked up: bonesticks 1", "button   the dog's own skill shown", "screen   3:", "screen   4: \"Rex has",
        "screen   5: \"The first one is Rex's", "the dog may walk: yes", "event    \"PlayerUsesSkill\" player 0",
        "bonesticks 0; the skill center holds 1 dog(s)", "screen   6:", "the three skill buttons shown",
        "the bonestick counter shown", "screen   9:", "rivals on the field", "the skill center holds 4 dog(s)",
        "sticks   every point's stick grew", "count    \"3\"", "count    \"1\"", "clock    00:00",
        "results  2 s after the clock passed 0",
        "paid: nothing", "\"SkillTutorial_Finished\": the end screen", "end      bar 0.60, \"3/5\"",
        "sent     TUTORIAL_COMPLETED {\"TUTORIAL_ID\":2}", "answered TUTORIAL_COMPLETED: ok",
        "scene    \"MainMenu\" loaded", "summary: played to the end",
        "tutorial 2 reported; sent 1 (TUTORIAL_COMPLETED 1, GRANT_SOFTCOIN 0)", "0 warnings, 0 errors"});
}

// A data folder of its own, so tests run side by side never share one.
class TutorialDemoRuns : public ::testing::Test {
 protected:
  engine::ScopedDataFolder folder_{"tutorial_demo_"};
};

// The rivals' skill choices and so the final count included. The gameplay
// source starts from the clock in a process of its own: here each run finds
// it somewhere else.
TEST_F(TutorialDemoRuns, TwoSkillsRunsPrintTheSame) {
  std::ostringstream first, second;
  Zelvo::RandomHelper::Seed(1);
  ASSERT_EQ(TutorialDemo::RunTutorialDemo("skills", first), 0) << first.str();
  Zelvo::RandomHelper::Seed(2);
  ASSERT_EQ(TutorialDemo::RunTutorialDemo("skills", second), 0) << second.str();
  EXPECT_EQ(first.str(), second.str());
}

// A layer above adds to a run through the hooks: the start's lines come
// before the backend opens, the end is told the rivals the run showed, and
// an end that fails stops the run, its summary saying so.
TEST_F(TutorialDemoRuns, TheHooksRunAtTheStartAndEndAndAFailingEndFailsTheRun) {
  for (const bool endOk : {true, false}) {
    std::vector<std::string> told;
    TutorialDemo::Hooks hooks;
    hooks.start = [](std::ostream& out) { out << "hook     start\n"; };
    hooks.end = [&](std::ostream& out, const std::vector<std::string>& rivals) {
      told = rivals;
      out << "hook     end\n";
      return endOk;
    };
    std::ostringstream out;
    EXPECT_EQ(TutorialDemo::RunTutorialDemo("gameplay", out, hooks), endOk ? 0 : 1) << out.str();
    const std::string text = out.str();
    const std::size_t start = text.find("hook     start"), player = text.find("player   \"Ann\"");
    const std::size_t home = text.find("scene    \"MainMenu\" loaded"), end = text.find("hook     end");
    const std::size_t summary = text.find(endOk ? "summary: played to the end" : "summary: stopped");
    ASSERT_NE(start, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_LT(start, player) << text;
    EXPECT_LT(home, end) << text;
    EXPECT_LT(end, summary) << text;
    ASSERT_EQ(told.size(), 3u);
    for (const std::string& rival : told)
      EXPECT_NE(text.find(": \"" + rival + "\" (dog "), std::string::npos) << rival << "\n" << text;
  }
}

TEST(TutorialDemo, AnUnknownKindListsTheKinds) {
  std::ostringstream out;
  EXPECT_EQ(TutorialDemo::RunTutorialDemo("cooking", out), 2);
  EXPECT_NE(out.str().find("the kinds are: gameplay skills"), std::string::npos) << out.str();
}

}  // namespace
