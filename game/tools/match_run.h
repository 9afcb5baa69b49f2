#pragma once
// glorp --match, the main job: a whole match on the embedded backend and
// relay, with the player's dog and three computer rivals in the authored
// arena: the sign-in, the matchmaking, the clock, the intro, the countdown,
// the fountains, the bonesticks, the end, the count, the results screen with
// its shares and the rewards paid by the backend and booked in the record.
// The rivals are driven by the AI controller; the player's dog too, or it
// walks a fixed loop and pees as it steers. Every step is printed, one line
// each, then the ranking with each team's share. A seed fixes every draw of
// the game, the rivals and the relay, so that, from a fresh data folder, one
// seed plays one match byte for byte. It is a mode of the match runner
// (game/match/match_runner.h), which plays the match; this prints it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/app/log.h"
#include "game/online/network_backend.h"

namespace MatchRun {

struct Options {
  std::optional<std::filesystem::path> picture;  // the glorp render texture as a PNG
  std::string arena = "Backyard";
  double maxGameSeconds = 400;  // gives up after this much game time
  std::optional<float> matchLength;  // seconds of play; none: the authored length
  bool autoplay = false;  // the local dog driven by the rivals' controller
  // Seeds the game's draws and the embedded relay's; none: nothing is seeded.
  std::optional<std::uint32_t> seed;
  bool realTime = false;  // pace frames to 30 a second; else as fast as the machine allows
  // The glorp-server to play against; none: the backend in the process.
  std::optional<Net::ServerAddress> server;
  // The file the log goes to, for the summary; none: standard error.
  const class LogFile* log = nullptr;
  const std::atomic<bool>* stop = nullptr;
};

// 0 when the match reached its results, they were booked and the picture
// (when one was asked for) was written; 1 otherwise.
int Run(const Options& options, std::ostream& out);

// The main job's hold on its data folder: an exclusive lock on the file
// "match.lock" in it, held while this lives, so that a second main job on
// the folder is refused instead of emptying the first one's files.
class FolderLock {
 public:
  // Makes the data folder when it is missing. Nothing, with the reason,
  // when the lock file cannot be opened or another process holds it.
  static std::unique_ptr<FolderLock> Take(const std::filesystem::path& dataFolder, std::string& error);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

// The main job's data folder: "match" under the data folder, emptied, so
// that no stored account, rating or record changes the match. Nothing, with
// the reason, when it cannot be made.
std::optional<std::filesystem::path> FreshFolder(const std::filesystem::path& dataFolder, std::string& error);

// Sends every log line to a file while it lives, so that the printed steps
// stand alone, and gives the log back to the sink before it after; a file that cannot be opened leaves the log on standard error.
class LogFile {
 public:
  explicit LogFile(std::filesystem::path file);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  bool Open() const;
  const std::filesystem::path& Path() const { return path_; }
  std::size_t Warnings() const;
  std::size_t Errors() const;

 private:
  struct State;
  std::filesystem::path path_;
  std::shared_ptr<State> state_;
  engine::Log::Sink previous_;
};

}  // namespace MatchRun
