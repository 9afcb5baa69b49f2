/*
 * Runs the feeding demonstration in this process, once for food and once for water, and searches
 * its printout for the expected lines. The return code is checked first, then that each line
 * occurs somewhere in the text; their order is not checked. A kind it does not know must give 1.
 */
#include "game/care/demo/feed_demo.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/app/application.h"

namespace {

TEST(FeedDemo, FeedsAndWatersTheDogAndTheForgedGrantIsRefused) {
  // The process id in the name keeps two test runs at once apart. The same path is compared again
  // after the loop, which shows that the runs left the application's data path as they found it.
  const auto data = std::filesystem::temp_directory_path() / ("feed_demo_player_" + std::to_string(::getpid()));
  engine::Application::SetDataPath(data);
  struct Case {
    const char* kind;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"food",
       {"bus      \"AI_MoveToEat\"", "held on the dog's circle (radius 1.15)", "dog      animator Idle -> Walk", "bus      \"Bowl_StartEating\"", "bowl     portions left 0",
        "popup    \"+1\" rises", "bus      \"ActivityFinished_Food\"", "bus      \"ActivityFinished\" false",
        "sent     UPDATE_DOG_FEELINGS", "answered UPDATE_DOG_TIMER: ok", "answered GRANT_SOFTCOIN: ok",
        "bus      \"AddSoftCoins\" 1", "Balance: bones 1; the dog's food timer booked at the server's time", "answered GRANT_SOFTCOIN: refused",
        "Balance: bones 1 (unchanged: refused)", "forged grant refused"}},
      {"water",
       {"bus      \"AI_MoveToDrink\"", "bus      \"Bowl_StartDrinking\"", "opacity 0.00",
        "bus      \"ActivityFinished_Water\"", "bus      \"AddSoftCoins\" 1",
        "Balance: bones 1; the dog's water timer booked at the server's time",
        "forged grant refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::ostringstream out;
    ASSERT_EQ(CareDemo::RunFeedDemo(c.kind, out), 0) << out.str();
    const std::string text = out.str();
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // A release before minDragTime: a fresh bowl at the spawn point, twice shown.
    std::size_t bowls = 0;
    // Stepping one character past a hit keeps the search from finding the same line again.
    for (std::size_t at = 0; (at = text.find("a bowl at the spawn point", at)) != std::string::npos; ++at) ++bowls;
    EXPECT_EQ(bowls, 2u) << text;
  }
  EXPECT_EQ(engine::Application::DataPath(), data);
  std::ostringstream out;
  EXPECT_EQ(CareDemo::RunFeedDemo("soup", out), 1);
}

}  // namespace
