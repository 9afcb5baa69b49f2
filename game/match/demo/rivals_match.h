#pragma once
// A whole match against three computer rivals, headless: the authored arena
// with its fountains open, the local dog and three rivals on the start
// spots, each rival (and, with autoplay, the local dog) driven by the AI
// controller over the arena grid's paths and using its skills (the skill
// center runs their effects), the match's half-time and rush cues at their
// times, and at the end the grid's count: each team's share of the floor,
// the ranking, the skills each dog used and a picture of the painted floor. One seed
// fixes every draw, so a seed gives the same match byte for byte. A mode of
// the match runner, without a relay, on the match scene's stage.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "game/foundation/skill_id.h"

namespace RivalsMatch {

struct Options {
  std::uint32_t seed = 1;
  bool realTime = false;  // pace frames to 30 per second; else as fast as the machine allows
  bool autoplay = true;   // the local dog driven by the AI controller; else it stands
  float matchLength = 120;
  std::filesystem::path picture;  // empty: no picture file
  const std::atomic<bool>* stop = nullptr;
  std::function<void(int frame)> afterFrame;  // called after each frame, the first 1 (a benchmark counts there)
};

struct Team {
  int team = 0;  // player number
  std::string name;
  std::string breed;
  int level = 1;
  bool computer = true;
  int cells = 0;
  float share = 0;  // of the painted floor, 0..1
  std::array<int, kSkillIdCount> skillUses{};  // by skill id
};

// Seconds spent in each part of the frames of the match.
struct Phases {
  double fixedAndPhysics = 0;  // fixed steps, the physics step and its triggers
  double ai = 0;               // the AI controllers and their path requests
  double movement = 0;         // movement, tank and collisions
  double painting = 0;         // the rest of the update: the grid's painting and counts
  double lateAndRoutines = 0;  // late updates, routines, delayed calls, end of frame
  double total = 0;
};

struct Result {
  std::vector<Team> ranking;  // most floor first; the lower team first on equal counts
  int frames = 0;
  int width = 0, height = 0;           // of the picture, a square of pixels per grid cell
  std::vector<std::uint32_t> picture;  // rows from the bottom, RGBA8 words
  Phases phases;
};

// Plays the match in the current world, leaving it empty after; nothing,
// with the reason in error, when the arena or the dog catalogue cannot be read.
std::optional<Result> Play(const Options& options, std::string& error);
void Print(const Options& options, const Result& result, std::ostream& out);
// The program's --rivals-match: 0; 2 when the match cannot be played; 1
// when the picture cannot be written; 130, with nothing printed or written,
// when a stop cut the match short.
int RunAndPrint(const Options& options, std::ostream& out, std::ostream& err);
// The picture's default place: the data folder's "match.png".
std::filesystem::path DefaultPicture();

}  // namespace RivalsMatch
