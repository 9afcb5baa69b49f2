#pragma once
// A match dog's skills. For now it holds what the dog's controls and its
// movement call: the skill buttons' range previews and use, and the refresh
// of the skill buttons; the skills themselves come with the skill centre.

#include "engine/component.h"

class PlayerSkills : public engine::Component {
 public:
  // Skill slots 1 to 3, as the skill buttons number them.
  virtual void ShowSkillRange(int /*slot*/) {}
  virtual void HideSkillRange(int /*slot*/) {}
  virtual void UseSkill(int /*slot*/) {}
  // The skill buttons follow whether the dog may act.
  virtual void RefreshBonesHUD() {}
};
