#include "game/tools/run_game.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/app/log.h"
#include "engine/files/preferences.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/player_prefs.h"
#include "framework/core/string_helper.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "platform/backend_client.h"
#include "platform/rt_session.h"

namespace {

// From a fresh folder the game signs in by device and lands in the intro
// tutorial; a second run (its own process, as every run is) signs in to the
// same account.
TEST(RunGameTest, AFreshStartReachesTheIntroAndTheNextRunKeepsTheAccount) {
  const auto dir = std::filesystem::temp_directory_path() / ("glorp-run-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  GameRun::GameOptions options;
  options.dataDir = dir;
  options.frames = 120;

  // The run here is the program's own, for the whole process: what it
  // connects goes with the test.
  struct Disconnect {
    ~Disconnect() {
      platform::BackendClient::Instance().SetTransport(nullptr);
      platform::RTSession::SetConnectionFactory(nullptr);
    }
  } disconnect;

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::LogCapture log;
    const int rc = GameRun::RunGame(options);
    const bool ok = rc == 0 && log.Contains("EmptyScene: signed in by device") && log.Contains("new player") &&
                    log.Contains("Scene \"Tutorial_Intro\" loaded");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the first run";

  engine::LogCapture log;
  std::ostringstream summary;
  options.summary = &summary;
  ASSERT_EQ(GameRun::RunGame(options), 0);
  EXPECT_TRUE(log.Contains("EmptyScene: signed in by device"));
  // The run ends with where things are.
  const std::string text = summary.str();
  // The preference store is the process's, opened in the data folder of its
  // first use: this folder's when this test comes first, as in a program's run.
  const std::filesystem::path record = engine::Preferences::Get().File();
  for (const std::string& line : {std::string("glorp: run summary\n"), std::string("  account:   user "),
                                 std::string("  scene:     Tutorial_Intro after 120 frames"),
                                 "  record:    " + record.string() + " (key \"Gamedata\")\n",
                                 "  analytics: " + (dir / "analytics" / "events.jsonl").string() + "\n",
                                 "  backend:   " + (dir / "backend.sqlite").string() + "\n",
                                 std::string("  log:       standard error")})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  EXPECT_FALSE(log.Contains("new player"));
  EXPECT_TRUE(log.Contains("Scene \"Tutorial_Intro\" loaded"));
  EXPECT_TRUE(log.Contains("MainGame: added PurchaseManager2"));
  EXPECT_EQ(engine::World::Get().ActiveScene().name(), "Tutorial_Intro");
  std::filesystem::remove_all(dir);
}

}  // namespace
