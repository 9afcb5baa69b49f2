#pragma once
// The super glorp: the user stands still for a wind-up, then paints a disc
// of the level's radius around itself and holds its pee mark for the rest
// of its animation. It catches no dog; its message names none.
//
// Steps that give the user its movement or its pee back do nothing once
// the match is over.

#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/match/skills/skill_replication.h"

class CameraMovement;
class Skill_SuperGlorp;

class SkillReplication_SuperGlorp : public SkillReplication {
 public:
  SkillReplication_SuperGlorp() { skillID = Skill_ID::SUPER_GLORP; }

  // Scene values; the catalogue's super glorp unless set.
  const Skill_SuperGlorp* superGlorpSkill = nullptr;
  // The length of the user's super glorp animation, seconds: the dogs'
  // graph plays it as its one skill state, so the scene gives it here.
  float superGlorpAnimation = 2.4f;
  float _delayOnPee = 0.9f;
  float _animOffsetLength = -0.4f;
  float _distanceFromDog = 8;
  float _angleFromDog = 20;
  float _waitTime = 1.5f;
  float _cameraSpeedZoomIn = 1.5f;
  float _cameraSpeedZoomOut = 10;
  float _offsetZoomIn = 0;
  float _offsetWaiting = 0;

  void Initialization() override;
  void Skill(int playerID) override;
  // "player 0 winding up", "player 0 painted radius 4.00".
  std::string StateText() const override;

  // Seconds from the use to the user's release.
  float Duration() const { return _superGlorpAnimationLength + _animOffsetLength; }

 private:
  engine::Routine SuperGlorp(int playerID);

  float _superGlorpAnimationLength = 0;
  engine::Ref<CameraMovement> _cameraMovement;
  // Per user, for the state text: 1 winding up, 2 painted and held.
  std::vector<char> _phase;
  std::vector<float> _radius;
};
