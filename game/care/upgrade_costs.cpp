/*
 * Prices the step out of a held level from the card and bone tables, and turns owned and needed
 * counts into what a card bar shows. Dog and skill lookups share one helper and differ in their
 * tables and their top level. Unknown levels and unusable counts come back as empty optionals or
 * zero, not as errors. CountUp runs apart from the tables and latches once it has landed.
 */
#include "game/care/upgrade_costs.h"

#include <algorithm>
#include <climits>

#include "game/foundation/global_variables.h"

namespace UpgradeCosts {

namespace {

std::optional<int> Entry(const GlobalVariables::UpgradeTable& table, int level) {
  const auto it = table.find(level);
  return it == table.end() ? std::nullopt : it->second;
}

NextLevel Next(const GlobalVariables::UpgradeTable& cards, const GlobalVariables::UpgradeTable& bones, int level,
               int top) {
  NextLevel next;
  next.level = level;
  // Stops before the tables are read, so a row at the top level stays hidden: with top 10, level
  // 10 has no price.
  if (level < 1 || level >= top) return next;
  next.cards = Entry(cards, level);
  next.bones = Entry(bones, level);
  // Both prices or neither: one missing entry clears the other too.
  if (next.AtTop()) next.cards.reset(), next.bones.reset();
  return next;
}

}  // namespace

NextLevel DogNext(int level) {
  return Next(GlobalVariables::DogNextLevelCardRequeriments, GlobalVariables::DogNextLevelBonestickRequeriments, level,
              static_cast<int>(GlobalVariables::maxDogLevel));
}

NextLevel SkillNext(int level) {
  return Next(GlobalVariables::SkillNextLevelCardRequeriments, GlobalVariables::SkillNextLevelBonestickRequeriments,
              level, kMaxSkillLevel);
}

CardBar BarOf(int owned, std::optional<int> needed) {
  CardBar bar;
  bar.owned = std::to_string(owned);
  // Catches a need of 0 before the division; fill stays 1 and enough stays false.
  if (!needed || *needed <= 0) {
    bar.needed = "-";
    return bar;
  }
  bar.needed = std::to_string(*needed);
  bar.enough = owned >= *needed;
  bar.fill = std::clamp(static_cast<float>(owned) / static_cast<float>(*needed), 0.0f, 1.0f);
  return bar;
}

int CardCount(const platform::BackendData& currencies, const std::string& code) {
  if (!currencies.is_object()) return 0;
  const auto it = currencies.find(code);
  if (it == currencies.end() || !it->is_number_integer()) return 0;
  // Clamped while still 64 bits wide, so a huge count saturates at INT_MAX and does not wrap.
  return static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, INT_MAX));
}

std::vector<int> ByLevelHighestFirst(const std::vector<std::pair<int, int>>& idAndLevel) {
  std::vector<std::pair<int, int>> ordered = idAndLevel;
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<int> ids;
  ids.reserve(ordered.size());
  for (const auto& [id, level] : ordered) ids.push_back(id);
  return ids;
}

bool CountUp::Step() {
  if (done_) return false;
  if (step_ <= 0 || value_ >= to_) {
    Finish();
    return false;
  }
  value_ += step_;
  if (value_ >= to_) {
    Finish();
    return false;
  }
  return true;
}

}  // namespace UpgradeCosts
