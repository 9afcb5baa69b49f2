/*
 * Runs the whole feelings demo once and judges it by its exit code and its printed transcript
 * alone, so the wording of the lines listed here is part of what the test holds fixed.
 */
#include "game/tutorial/demo/feelings_demo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(FeelingsDemo, ARunWhoseBubbleGoesIsNotReportedAndTheNextReportsSix) {
  std::ostringstream out;
  ASSERT_EQ(TutorialDemo::RunFeelingsDemo(out), 0) << out.str();
  const std::string text = out.str();
  const char* inOrder[] = {"run 1", "the run ends without a report", "run 2", "tutorial 6 not reported: the tutorial is offered",
                           "bus      \"Tutorial_Feelings_MinigameStarted\"", "bus      \"Tutorial_Feelings_MinigameFinished\"",
                           "\"LOVE\":0,\"JOY\":0,\"DISCIPLINE\":0", "screen   8:", "sent     TUTORIAL_COMPLETED {\"TUTORIAL_ID\":6}",
                           "not offered (tutorial 6 reported)", "warnings and errors logged: 0; done"};
  std::size_t at = 0;
  for (const char* line : inOrder) {
    // Each search starts where the last line was found, so the lines must come in this order,
    // while other output may stand between them.
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << text;
    at = found;
  }
  std::size_t reports = 0;
  for (std::size_t i = 0; (i = text.find("sent     TUTORIAL_COMPLETED", i)) != std::string::npos; ++i) ++reports;
  // One report across two runs: a second would mean the unfinished run had reported too.
  EXPECT_EQ(reports, 1u);
}

}  // namespace
