/*
 * Runs the feeding demonstration for food and then for water and looks for expected phrases in the
 * text each run prints. Both runs share one data folder, while the stored preferences are wiped
 * before each of them. An unknown kind is tried last and has to come back with code 1.
 */
#include "game/screens/demo/feed_demo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/testing/log_capture.h"
#include "framework/core/player_prefs.h"

namespace {

TEST(FeedDemo, FeedsAndWatersTheHomeDogPaysTheBonusAndShowsTheForgedGrantRefused) {
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's data.
  const auto data = std::filesystem::temp_directory_path() / ("feed_demo_player_" + std::to_string(::getpid()));
  engine::Application::SetDataPath(data);
  struct Case {
    const char* kind;
    std::vector<const char*> lines;
  };
  // Each phrase is searched from the start of the output, so the table proves presence, not order;
  // its order is for the reader.
  const Case cases[] = {
      {"food",
       {"Food button shown, badge (due)", "bus      \"AI_MoveToEat\"", "held on the dog's circle (radius",
        "bus      \"Bowl_StartEating\"", "bowl     portions left 0", "popup    \"+1\" rises",
        "bus      \"ActivityFinished_Food\"", "bus      \"ActivityFinished\" false", "sent     UPDATE_DOG_FEELINGS",
        "answered UPDATE_DOG_TIMER: ok", "answered GRANT_SOFTCOIN: ok", "offer    \"+0\" beside \"x5\"",
        "offer    \"+1\" beside \"x5\"", "bus      \"AddSoftCoins\" 4", "Food button greyed, tick, countdown",
        "The dog's food timer booked at the server's time", "answered GRANT_SOFTCOIN: refused",
        "screen   \"CareMessage\": \"These bones could not be paid. Your other bones are safe.\"",
        "sent     AdRewardRequest {signedData", "answered AdRewardRequest: ok", "Bones 5 (unchanged: refused)",
        "forged grant refused"}},
      {"water",
       {"bus      \"AI_MoveToDrink\"", "bus      \"Bowl_StartDrinking\"", "opacity 0.00",
        "bus      \"ActivityFinished_Water\"", "bus      \"AddSoftCoins\" 1", "offer    \"+1\" beside \"x5\"",
        "Water button greyed, tick, countdown", "The dog's water timer booked at the server's time",
        "forged grant refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each run as on a device of its own: no preference of the run before.
    Zelvo::PlayerPrefs::DeleteAll();
    // The capture is made anew for each kind, so the warning count below belongs to this run
    // alone.
    engine::LogCapture log;
    std::ostringstream out;
    // A failed run ends the whole test here, with its output as the message.
    ASSERT_EQ(HomeDemo::RunFeedDemo(c.kind, out), 0) << out.str();
    const std::string text = out.str();
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // A release before minDragTime: a fresh bowl at the spawn point, twice shown.
    EXPECT_NE(text.find(", 2 bowls,"), std::string::npos) << text;
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << "a clean run logs no warning";
  }
  Zelvo::PlayerPrefs::DeleteAll();
  // The runs must leave the data path as the test set it.
  EXPECT_EQ(engine::Application::DataPath(), data);
  std::ostringstream out;
  EXPECT_EQ(HomeDemo::RunFeedDemo("soup", out), 1);
}

}  // namespace
