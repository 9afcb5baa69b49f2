#include "game/care/demo/gift_demo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(GiftDemo, OpensTheGiftReplaysTheStoredBoxAndRefusesTheRest) {
  std::ostringstream out;
  ASSERT_EQ(CareDemo::RunGiftDemo(out), 0) << out.str();
  const std::string text = out.str();
  // In this order: the three matches won, the victories, the grant of the exact text, the opening, the
  // stored box after the restart with no new grant, the two refusals.
  std::size_t at = 0;
  for (const char* line : {"match of seed 1: place 1 of 4", "match of seed 2: place 1 of 4", "match of seed 5: place 1 of 4",
                           "Rex's victories since the last gift: 3", "sent     GRANT_LOOTBOX {\"JSON\":\"{\\\"dogID\\\":0, \\\"timeGift\\\":",
                           "answered GRANT_LOOTBOX: ok", "card     bones: ", "the app stops",
                           "card     bones: ", "card     coins: ", "card     dog card: \"Rex\" x", "card     skill card: ",
                           "GRANT_LOOTBOX sent since the restart: 0", "localLootbox cleared",
                           "answered GRANT_LOOTBOX: refused {\"JSON\":\"GIFT_NOT_DUE\"}",
                           "answered GRANT_LOOTBOX: refused {\"JSON\":\"OUTSIDE_THE_GIFT\"}",
                           "second gift refused, forged box refused; 0 warnings, 0 errors"}) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << text;
    at = found + 1;
  }
}

}  // namespace
