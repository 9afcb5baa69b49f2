#pragma once
// The game's start for the glorp program: the backend embedded in the
// process on the application-data folder, the scenes of the build, the boot
// scene, the frame loop and the quit.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "game/online/network_backend.h"

namespace GameRun {

struct GameOptions {
  // The application-data folder; the engine's default when none.
  std::optional<std::filesystem::path> dataDir;
  std::int64_t frames = 150;  // -1: until stopped or the time is up
  double seconds = -1;        // of game time; -1: no limit
  bool realTime = false;
  // Prints every bus event of the game's names and every scene load, with times.
  bool trace = false;
  // The scene of the build to go to once the boot has chosen its own; a
  // name the build lacks is refused before anything starts (exit 2).
  std::string scene;
  // The glorp-server to play against; none: the backend embedded in the process.
  std::optional<Net::ServerAddress> server;
  const std::atomic<bool>* stop = nullptr;
  // Where the closing summary goes (the account, the scene reached and
  // where the record, analytics and logs are); none: no summary.
  std::ostream* summary = nullptr;
};

// What the closing summary says.
struct RunSummary {
  bool signedIn = false;
  std::string userId;
  std::string displayName;
  std::string scene;
  std::int64_t frames = 0;
  double gameSeconds = 0;
  bool recordSaved = true;
  std::filesystem::path preferencesFile;
  std::filesystem::path analyticsFile;
  std::filesystem::path backendFile;  // the embedded backend's database
  std::string server;                 // or the glorp-server played against, "HOST:PORT"
};
void PrintRunSummary(const RunSummary& summary, std::ostream& out);

// Runs the game and quits it. Returns the process exit code (0, or 1 when
// the backend cannot start or, against a server, the game did not sign in:
// the reason is logged and printed on standard error).
int RunGame(const GameOptions& options);

}  // namespace GameRun
