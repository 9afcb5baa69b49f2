#pragma once
// The base of the skill effects: one component per skill, on the skill
// center's object. Every device runs every announced use through the effect
// whose skill id matches; the effects see the match through the skill
// center's tables by player number.

#include "engine/component.h"
#include "engine/object.h"
#include "game/match/skills/skill_id.h"

class SkillCenter;

class SkillReplication : public engine::Component {
 public:
  // Scene value: the skill this component carries out.
  Skill_ID skillID = Skill_ID::WHISTLE;

  // Once per match, after the skill center has built its tables.
  virtual void Initialization() = 0;
  // A use by player playerID. The base makes the user immune when the
  // skill's data asks for it; every effect runs the base first.
  virtual void Skill(int playerID);
  // A player starts or stops aiming any skill.
  virtual void PlayerClickSkill(int /*playerID*/, int /*skillID*/) {}
  virtual void PlayerUnclickSkill(int /*playerID*/, int /*skillID*/) {}
  void MatchEnded() { _matchIsOver = true; }
  bool MatchIsOver() const { return _matchIsOver; }

 protected:
  void Start() override;

  engine::Ref<SkillCenter> _skillCenter;

 private:
  void OnClick(int playerID, int skillID) { PlayerClickSkill(playerID, skillID); }
  void OnUnclick(int playerID, int skillID) { PlayerUnclickSkill(playerID, skillID); }

  bool _matchIsOver = false;
};
