#pragma once
// The glorp program's command line: what it may say, what each value may
// be, and the limits of a run that follow from it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/foundation/skill_id.h"
#include "game/online/network_backend.h"

namespace GameRun {

struct ProgramOptions {
  // As given; nothing when the option was not given.
  std::optional<std::int64_t> frames;  // 0: until stopped
  std::optional<double> seconds;       // of game time
  bool realTime = false;
  std::optional<std::filesystem::path> dataDir;
  std::string touchScript;  // replay this script instead of running freely
  bool traceInput = false;
  bool soundDemo = false;
  bool dogDemo = false;
  bool trace = false;
  bool record = false;
  bool accountDemo = false;
  bool introDemo = false;
  bool arenaDemo = false;  // with touchScript: that script instead of the shipped walk
  // A whole headless match against three computer rivals.
  bool rivalsMatch = false;
  std::optional<Skill_ID> skillDemo;  // four dogs in the arena, one uses this skill
  std::optional<std::uint32_t> seed;  // every draw of the match; nothing: one drawn and printed
  bool fast = false;                  // as fast as the machine allows (the default; --realtime paces)
  bool autoplay = false;              // the local dog driven by the rivals' controller (--rivals-match)
  bool walk = false;                  // with match: the local dog walks a loop instead of being autoplayed
  std::optional<std::filesystem::path> picture;  // the painted floor as PNG (--rivals-match, --match)
  // The glorp-server to play against; nothing: the backend in the process.
  std::optional<Net::ServerAddress> server;
  bool matchDemo = false;
  // The main job, chosen when no other mode is: a whole match on the
  // embedded backend and relay, to its results.
  bool match = false;
  // The game itself: the boot scene, the sign-in and the scene it chooses.
  // Chosen by --boot, or by --frames, --seconds or --trace without a mode.
  bool boot = false;
  // With boot: the scene of the build to go to once the boot has chosen
  // its own (the test scenes are in debug builds only).
  std::string scene;
  int countsAfter = 5;  // with matchDemo: clock packets before the made-up count (0: never)
  bool forge = false;
  bool untilHandover = false;
  std::string bakeArena;  // rebake this arena's cells from its shapes
  std::string viewArena;  // print this arena's debug views
  bool shopDemo = false;
  bool firstDay = false;  // a new player's first session, by script
  bool homeDemo = false;  // the home screen, step by step
  std::optional<std::string> feedDemo;  // "food" or "water": the feeding demonstration
  bool giftDemo = false;
  bool shelterDemo = false;  // the shelter, adoption and its ceremony, step by step
  bool upgradeDemo = false;  // dog and skill upgrades, step by step
  bool shopScreenDemo = false;  // the home screen's shop, step by step
  std::optional<std::string> careDemo;  // "wash", "exercise", a feels minigame or "feelings" (the tutorial)
  std::optional<std::string> tutorialDemo;  // a kind of TutorialDemo::Kinds(): "gameplay"
  bool help = false;
  bool version = false;
};

// The largest values the limits take: a year of frames at 30 per second,
// and a year of seconds.
inline constexpr std::int64_t kMaxFrames = 946'080'000;
inline constexpr double kMaxSeconds = 31'536'000;
// Frames of a run given no limit at all: five seconds.
inline constexpr std::int64_t kDefaultFrames = 150;

struct ParsedOptions {
  std::optional<ProgramOptions> options;
  std::string error;  // why the line was refused, when it was
};

// Reads the arguments after the program name. Numbers are plain decimal
// ("0x10", "1e3", "nan" and signs are refused); every option that takes a
// value reports a missing one as such.
ParsedOptions ParseProgramOptions(const std::vector<std::string_view>& args);

// The frame and time limits of a run (-1: none). Each given limit holds,
// whatever the order on the line; the run ends at the first one reached.
// With neither given the run lasts kDefaultFrames frames.
struct RunLimits {
  std::int64_t maxFrames = -1;
  double maxSeconds = -1;
};
RunLimits LimitsOf(const ProgramOptions& options);

// The option list, for --help and after a refused line.
const char* UsageText();

}  // namespace GameRun
