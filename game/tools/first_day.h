#pragma once
// glorp --first-day: a new player's first session by script, on one backend
// and relay in this process, in a fresh "first-day" folder of the data
// folder, through the game's own scene flow: the boot and sign-in, the intro
// and the first dog, home, the gameplay and skills tutorials the play button
// leads to, the gift and an upgrade (the gift tutorial home offers next),
// feeding the dog, a match against three computer rivals, then the record
// and the balances the backend holds. Each screen is printed as the
// demonstrations print it, with every request sent and its answer. Seeded
// and clocked by frames: one seed, one printout.

#include <atomic>
#include <cstdint>
#include <ostream>

namespace FirstDay {

struct Options {
  std::uint32_t seed = 1;
  const std::atomic<bool>* stop = nullptr;
};

// 0 when every step was done and confirmed by the backend; 1 otherwise (the
// printout says what failed). A stop asked for ends the run early with 1.
int Run(const Options& options, std::ostream& out);

}  // namespace FirstDay
