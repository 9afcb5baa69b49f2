/*
 * Runs the wash and the exercise demonstrations from start to finish and looks for expected
 * fragments in what they print, then checks that an unknown kind ends with code 1. Both kinds go
 * through one loop, each with its own log capture and output stream, so a failure names the kind
 * and shows its whole printout.
 */
#include "game/care/demo/care_demo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/testing/log_capture.h"

namespace {

TEST(CareDemo, WashesAndExercisesTheDogPaidThroughTheBackendWithoutAWarning) {
  // The process id keeps two test runs on one machine out of each other's folder.
  const auto data = std::filesystem::temp_directory_path() / ("care_demo_player_" + std::to_string(::getpid()));
  engine::Application::SetDataPath(data);
  struct Case {
    const char* kind;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"wash",
       {"phase    SOAP", "3 of 3 zones soaped", "phase    SHOWER", "bubbles  0 on the dog", "phase    BRUSH",
        "judged good", "bus      \"BrushCompleted\"", "the extra brush: a popup",
        "both stroke buffers emptied (0 and 0 samples)", "phase    COMPLETED",
        "sent     UPDATE_DOG_FEELINGS", "\"ACTIVITY\":2,", "answered GRANT_SOFTCOIN: ok",
        "bus      \"ActivityFinished\" false",
        "The wash paid 7 popup(s): 3 soaped zone(s), 3 phase ends, 1 extra brush", "Balance: bones 7 (+7)", "Summary: wash"}},
      {"exercise",
       {"Throw 1", "ball     thrown with the force", "bus      \"Exercise_DogArrivedWithBall\"", "score    fetch 3",
        "bus      \"ActivityFinished_Exercise\"", "\"ACTIVITY\":3,", "answered GRANT_SOFTCOIN: ok",
        "Summary: exercise"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    engine::LogCapture log;
    std::ostringstream out;
    ASSERT_EQ(CareDemo::RunCareDemo(c.kind, out), 0) << out.str();
    const std::string text = out.str();
    // Each search begins at the start of the text, so the fragments must be present but their
    // order is not checked.
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("refused"), std::string::npos) << text;
    EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "")) << text;
  }
  // Each run moves the data path to a folder of its own, so this proves the path came back.
  EXPECT_EQ(engine::Application::DataPath(), data);
  std::ostringstream out;
  EXPECT_EQ(CareDemo::RunCareDemo("soup", out), 1);
  EXPECT_NE(out.str().find("wash or exercise"), std::string::npos);
}

}  // namespace
