#pragma once
// The mega fart: the user stands still for a wind-up, paints a small disc
// around itself, and sends out a stink ring that grows over a few frames to
// the level's radius; every dog the ring reaches falls stunned for the
// level's time.
//
// The ring is tested on a bounded number of frames and always ends, also
// when it cannot grow; the user's device picks whom each frame's ring holds
// and the others apply its lists (SkillReplication). Steps that give a dog
// its movement or its pee back do nothing once the match is over.

#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/match/skills/skill_replication.h"

class CameraMovement;
class Skill_MegaFart;

class SkillReplication_MegaFart : public SkillReplication {
 public:
  SkillReplication_MegaFart() { skillID = Skill_ID::MEGA_FART; }

  // Scene values; the catalogue's mega fart unless set.
  const Skill_MegaFart* megaFartSkill = nullptr;
  float _megaFartEffectDelay = 1.1f;
  float _megaFartInitRadius = 2;
  // Share of (final radius - first radius) the ring grows by each frame.
  float _megaFartRadiusGrowUpSpeed = 0.2f;
  // false: the ring is tested once, at its final radius.
  bool _isExpandible = true;
  float _distanceFromDog = 7;
  float _angleFromDog = 35;
  float _waitTime = 0.8f;
  float _cameraSpeedZoomIn = 1.5f;
  float _cameraSpeedZoomOut = 10;
  float _offsetZoomIn = 1;
  float _offsetWaiting = 5;
  // The most frames a ring is tested on, however slowly it grows.
  static constexpr int kMaxRingFrames = 60;

  void Initialization() override;
  void Skill(int playerID) override;
  // "player 0 winding up", "player 0 ring 2.60 of 3.00", then the stunned dogs.
  std::string StateText() const override;

  // The radii the ring is tested at, in order, for a final radius.
  std::vector<float> RingRadii(float radiusMax) const;

 protected:
  void StunStarts(int victim) override;
  void StunEnds(int victim) override;

 private:
  engine::Routine MegaFart(int playerID, int use);

  engine::Ref<CameraMovement> _cameraMovement;
  // Per user, for the state text: the ring being tested (0: winding up or
  // none) and its final radius; whether a wind-up runs.
  std::vector<float> _ring, _ringMax;
  std::vector<char> _windingUp;
};
