#pragma once
// glorp --gift-demo: the dog's gift on a backend of its own in this process
// (a temporary folder, removed after): a new player wins three seeded
// matches on the relay in this process, whose first places the backend
// records; its dog then opens its gift (the draw, the exact JSON, the
// credit, the items one per touch, the card bars) on the backend's clock
// fixed at a winter afternoon; a restart shows the stored box again with no
// new request; then a second gift on the same server day and, a day on, a
// box out of the tables are refused. Prints what a person would see and
// every backend event and answer, then a short summary.

#include <ostream>

namespace CareDemo {

// 0 done, 1 failed (the printout says what).
int RunGiftDemo(std::ostream& out);

}  // namespace CareDemo
