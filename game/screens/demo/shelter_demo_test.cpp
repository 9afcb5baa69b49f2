/*
 * Runs the whole shelter demonstration once with its output caught in a string, then holds that
 * run to exit code 0, a set of expected lines and a log free of warnings and errors.
 */
#include "game/screens/demo/shelter_demo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/testing/log_capture.h"

namespace {

TEST(ShelterDemo, ACleanRunAdoptsForBonesAndRealMoneyAndRefusesWhatNoGoodPays) {
  engine::LogCapture log;
  std::ostringstream out;
  ASSERT_EQ(ShelterDemo::RunShelterDemo(out), 0) << out.str();
  const std::string text = out.str();
  // The lines are looked for one by one as substrings, so their order is not checked. EXPECT lets
  // the loop go on after a miss, so one run names each missing line.
  for (const char* line :
       {"Tap: the shelter tab", "100 bones missing, for 6 coins in white",
        "sent     CONVERT_SOFT_TO_HARD {\"AMOUNT_SOFT\":100,\"AMOUNT_HARD\":6}", "answered CONVERT_SOFT_TO_HARD: ok",
        "Store: paid and confirmed", "sent     CHANGE_DOG_NAME {\"DOG_ID\":1,\"DOG_NAME\":\"Pepper\",\"DOG_SEX\":\"M\"}",
        "Dog #1: \"Pepper\", sex boy", "Dog #3: \"Lulu\", sex girl", "coming soon, picture Shelter/ComingSoon0",
        "Adopt hidden", "Requests sent: 0; the pop-up says", "answered UNLOCK_DOG: refused {\"DOG_ID\":\"NOT_ENTITLED\"}",
        "Dog #2 adopted: no", "log warnings 0, errors 0", "Every step done"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
}

}  // namespace
