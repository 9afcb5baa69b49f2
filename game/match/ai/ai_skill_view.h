#pragma once
// What the computer dogs read of a dog's skill slots and of a skill asset,
// in one place.

#include <optional>
#include <string>

class PlayerSkills;
class Skill;

namespace AISkillView {

// The asset of slot 1..3; none when the slot is empty.
const Skill* Slot(const PlayerSkills& skills, int slot);
// Seconds left before the slot can be used again.
float Cooldown(const PlayerSkills& skills, int slot);
void Use(PlayerSkills& skills, int slot);
// Whether a use of the skill can do anything (the dog refuses one that cannot).
bool HasEffect(const PlayerSkills& skills, const Skill& skill);
// The state that approaches a target and fires the skill, and the one to
// run after (empty: back to covering areas).
const std::string& TriggerStateName(const Skill& skill);
const std::string& FollowUpStateName(const Skill& skill);
// The skill's radius at level 1, from the first of its first two
// parameters named as a radius; nothing when neither is.
std::optional<float> RadiusAtLevel1(const Skill& skill);

}  // namespace AISkillView
