#pragma once
// What an effect tells the in-match message feed ("SendIngameSkillMessage"):
// the skill used, its user and the dogs it caught, in the order caught.

#include <optional>
#include <vector>

#include "game/foundation/skill_id.h"

struct SkillMessageData {
  Skill_ID skillID = Skill_ID::WHISTLE;
  int userID = 0;
  std::optional<std::vector<int>> victimIDs;  // none: the effect names no victims
};
