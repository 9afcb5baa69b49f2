#pragma once
// A match dog's skills. For now it holds what the dog's controls, its
// movement and its set-up call: the skill buttons' range previews and use,
// the refresh of the skill buttons, the breed's capacity once the dog is
// made and the mark of a computer-driven dog; the skills themselves come
// with the skill centre.

#include "engine/component.h"

class PlayerSkills : public engine::Component {
 public:
  // Skill slots 1 to 3, as the skill buttons number them.
  virtual void ShowSkillRange(int /*slot*/) {}
  virtual void HideSkillRange(int /*slot*/) {}
  virtual void UseSkill(int /*slot*/) {}
  // The skill buttons follow whether the dog may act.
  virtual void RefreshBonesHUD() {}
  // The breed's bonestick capacity and sounds, once its model is there.
  virtual void DogInstantiated() {}
  // The dog is computer-driven.
  virtual void SetAsAIPlayer() { _isAIPlayer = true; }
  bool IsAIPlayer() const { return _isAIPlayer; }

 protected:
  bool _isAIPlayer = false;
};
