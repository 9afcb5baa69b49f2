#pragma once
// A stand-in for the match player object that holds a dog model, for
// stages without a match (demonstrations, tests, benchmarks): it answers
// the faces the dog components use, with values the stage sets.

#include "engine/objects/component.h"
#include "game/foundation/match_player.h"

class StagePlayer : public engine::Component, public MatchPlayerInfo, public DogAnimatorSlot, public SkillImmunity {
 public:
  bool isPlayer = true;
  bool isAI = false;
  int playerNumber = 0;
  bool immunity = false;

  bool IsPlayer() const override { return isPlayer; }
  bool IsAI() const override { return isAI; }
  int PlayerNumber() const override { return playerNumber; }
  bool Immunity() const override { return immunity; }
  void SetImmunity(bool value) override { immunity = value; }
};
