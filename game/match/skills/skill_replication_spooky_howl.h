#pragma once
// The spooky howl: the howler stands still for a wind-up, then every other
// dog strictly within the level's radius (measured after the wind-up) that
// is not immune is frightened: it stands and pees helplessly for the fright
// and ends it with an empty tank, while the howler's tank gains the
// victims' fill fractions in units of its own tank. A dog frightened again
// counts again and keeps its one fright, lengthened. The match's end does
// not cut a fright short; a wind-up that ends after it leaves the howler
// standing. The howler's device picks the victims and the others apply its
// list (SkillReplication).

#include <vector>

#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/match/skills/skill_replication.h"

class CameraMovement;
class Skill_SpookyHowl;

class SkillReplication_SpookyHowl : public SkillReplication {
 public:
  SkillReplication_SpookyHowl() { skillID = Skill_ID::SPOOKY_HOWL; }

  // Scene value; the catalogue's howl unless set. Parameter 1 is the radius.
  const Skill_SpookyHowl* spookyHowlSkill = nullptr;
  float _spookyStunDuration = 2;
  float _spookyHowlEffectDelay = 1.2f;
  // The close-up of the local human's howl.
  float _distanceFromDog = 5;
  float _angleFromDog = 25;
  float _waitTime = 0.5f;
  float _cameraSpeedZoomIn = 1.5f;
  float _cameraSpeedZoomOut = 10;
  bool _hasOffsetWaiting = false;

  void Initialization() override;
  void Skill(int playerID) override;
  // "player 0 winding up; player 1 frightened 1.40 s".
  std::string StateText() const override;
  // The radius of a howl by player p.
  float Radius(int p) const;

 protected:
  void StunAnimation(DogAnimator& animator) override;
  void StunStarts(int victim) override;
  void StunEnds(int victim) override;

 private:
  engine::Routine SpookyHowlInit(int playerID, float radius, int use);

  engine::Ref<CameraMovement> _cameraMovement;
  std::vector<int> _windUps;  // wind-ups running per howler
};
