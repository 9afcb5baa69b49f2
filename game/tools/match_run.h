#pragma once
// glorp --match: a whole match on the embedded backend and relay, with the
// player's dog and three computer rivals in the authored arena: the clock,
// the intro, the countdown, the fountains, the bonesticks, the end, the
// count, the results screen with its shares and the rewards paid by the
// backend and booked in the record. The rivals are driven by the AI
// controller; the player's dog walks a fixed loop and pees as it steers,
// or, with autoplay, is driven by the rivals' controller too.
// Every step is printed, one line each.

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>

namespace MatchRun {

struct Options {
  std::optional<std::filesystem::path> picture;  // the glorp render texture as a PNG
  std::string arena = "Backyard";
  double maxGameSeconds = 400;  // gives up after this much game time
  std::optional<float> matchLength;  // seconds of play; none: the authored length
  bool autoplay = false;  // the local dog driven by the rivals' controller
  const std::atomic<bool>* stop = nullptr;
};

// 0 when the match reached its results and they were booked; 1 otherwise.
int Run(const Options& options, std::ostream& out);

}  // namespace MatchRun
