#pragma once
// What the next level of a dog or a skill card costs, as the level tables
// say, and what a card bar shows of it. The screens that list, show and
// send upgrades take their numbers from here, so a top level, a missing
// table entry or a count the backend does not hold reads the same
// everywhere: "MAX" with no upgrade, a full bar with "-" where there is no
// next requirement, 0 cards where the backend has no count.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend_client.h"

namespace UpgradeCosts {

inline constexpr int kMaxSkillLevel = 10;
inline constexpr const char* kMaxText = "MAX";

struct NextLevel {
  int level = 1;                // the level held
  std::optional<int> cards;     // cards the next level takes; none at the top
  std::optional<int> bones;     // bones the next level takes; none at the top
  bool AtTop() const { return !cards || !bones; }
};

// A dog's next level (up to the dog tables' last entry) and a skill card's
// (never past kMaxSkillLevel).
NextLevel DogNext(int level);
NextLevel SkillNext(int level);

// A card bar: owned cards against the next level's need.
struct CardBar {
  float fill = 1;          // 0..1; 1 when nothing is needed
  std::string owned, needed;  // "-" for no need
  bool enough = false;     // the upgrade is possible on cards
};
CardBar BarOf(int owned, std::optional<int> needed);

// The backend's count of a card code; 0 when it holds none, or no whole number.
int CardCount(const platform::BackendData& currencies, const std::string& code);

// Ids ordered by level, highest first; equal levels keep the given order.
std::vector<int> ByLevelHighestFirst(const std::vector<std::pair<int, int>>& idAndLevel);

// A count-up from `from` to `to` by `step` a physics step. It always ends:
// a step of 0 or less, or a target below the start, finishes at once.
class CountUp {
 public:
  CountUp(float from, float to, float step) : value_(from), to_(to), step_(step) {}
  // One step; false once the target is reached (value is then the target).
  bool Step();
  void Finish() { value_ = to_; done_ = true; }
  float Value() const { return value_; }
  bool Done() const { return done_; }

 private:
  float value_, to_, step_;
  bool done_ = false;
};

}  // namespace UpgradeCosts
