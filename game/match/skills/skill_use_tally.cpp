/*
 * Turns each heard skill use into a count in a table indexed by player, then by skill id. Heard is
 * the one writer and grows the table on demand. Of hands out a copy of a row, which Total and Text
 * work on without the tally.
 */
#include "game/match/skills/skill_use_tally.h"

#include <numeric>

#include "engine/app/log.h"
#include "game/foundation/used_events.h"

SkillUseTally::SkillUseTally() {
  on_.On<int, int>(UsedEvents::PlayerUsesSkill, [this](const int& player, const int& skill) { Heard(player, skill); });
}

void SkillUseTally::Heard(int player, int skill) {
  // The players of one match are a handful; a number far out is not one.
  if (player < 0 || player >= 64 || !SkillIdFromInt(skill)) {
    engine::Log::Warning("SkillUseTally: a use of skill " + std::to_string(skill) + " by player " +
                         std::to_string(player) + " is not counted");
    return;
  }
  // Rows reach up to the highest player counted: a first use by player 2 makes three rows, with 0
  // and 1 all zero.
  if (static_cast<std::size_t>(player) >= uses_.size()) uses_.resize(static_cast<std::size_t>(player) + 1, Uses{});
  ++uses_[static_cast<std::size_t>(player)][static_cast<std::size_t>(skill)];
}

SkillUseTally::Uses SkillUseTally::Of(int player) const {
  return player >= 0 && static_cast<std::size_t>(player) < uses_.size() ? uses_[static_cast<std::size_t>(player)]
                                                                        : Uses{};
}

int SkillUseTally::Total(const Uses& u) { return std::accumulate(u.begin(), u.end(), 0); }

std::string SkillUseTally::Text(const Uses& u) {
  std::string text = std::to_string(Total(u));
  std::string each;
  // Goes by skill id, not by order of use, and skips zeros, so a row without uses gives just "0".
  for (int id = 0; id < kSkillIdCount; ++id)
    if (const int n = u[static_cast<std::size_t>(id)]; n > 0)
      each += (each.empty() ? "" : ", ") + std::string(SkillIdName(static_cast<Skill_ID>(id))) + " " + std::to_string(n);
  return each.empty() ? text : text + " (" + each + ")";
}
