/*
 * Answers the AI's questions about skill slots and skill assets by forwarding them to PlayerSkills
 * and Skill; it keeps no state, and the one choice it makes is where a skill's radius is found.
 */
#include "game/match/ai/ai_skill_view.h"

#include "game/foundation/global_variables.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"

namespace AISkillView {

const Skill* Slot(const PlayerSkills& skills, int slot) { return skills.SlotSkill(slot); }

float Cooldown(const PlayerSkills& skills, int slot) { return skills.GetSkillCooldown(slot); }

void Use(PlayerSkills& skills, int slot) { skills.UseSkill(slot); }

bool HasEffect(const PlayerSkills& skills, const Skill& skill) { return skills.HasEffect(skill); }

const std::string& TriggerStateName(const Skill& skill) { return skill.ai_State_Trigger; }

const std::string& FollowUpStateName(const Skill& skill) { return skill.ai_State_Skill; }

std::optional<float> RadiusAtLevel1(const Skill& skill) {
  const std::string_view radius = GlobalVariables::Skill_Param_Name_Radius;
  // Tested first, so parameter 1 wins when both parameters carry the radius name.
  if (skill.ParamIsNamed(1, radius)) return skill.GetParam1Value(1);
  if (skill.ParamIsNamed(2, radius)) return skill.GetParam2Value(1);
  return std::nullopt;
}

}  // namespace AISkillView
