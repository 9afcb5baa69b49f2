#pragma once
// Counts the skill uses this device hears ("PlayerUsesSkill", the user's own
// and those that arrive as packets) per player number and skill, for the
// summaries the match programs print.

#include <array>
#include <string>
#include <vector>

#include "framework/core/notifications.h"
#include "game/foundation/skill_id.h"

class SkillUseTally {
 public:
  using Uses = std::array<int, kSkillIdCount>;

  // Listens from now until it goes.
  SkillUseTally();
  SkillUseTally(const SkillUseTally&) = delete;
  SkillUseTally& operator=(const SkillUseTally&) = delete;

  // Player p's uses by skill id; all zero for a player never heard of.
  Uses Of(int player) const;
  // "3 (TURBO_CHARGE 2, CAT 1)", or "0".
  static std::string Text(const Uses& uses);
  static int Total(const Uses& uses);

 private:
  void Heard(int player, int skill);
  std::vector<Uses> uses_;
  Zelvo::Subscriptions on_;
};
