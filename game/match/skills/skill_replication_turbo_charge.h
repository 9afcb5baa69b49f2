#pragma once
// The turbo charge: the user runs faster, through other dogs and at full
// speed on grass, marking the ground as it goes; every dog it comes near is
// charmed into a line behind it until the charge is over.
//
// A second use while a charge runs lengthens it to the larger time left;
// the speeds saved at its first start are the ones given back. A charger
// releases every dog of its own line at its end, even one whose own charge
// ran meanwhile. The charger's device picks whom each look around catches
// and the others apply its lists (SkillReplication).

#include <vector>

#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/match/skills/skill_replication.h"

class Skill_TurboCharge;

class SkillReplication_TurboCharge : public SkillReplication {
 public:
  SkillReplication_TurboCharge() { skillID = Skill_ID::TURBO_CHARGE; }

  // Scene value; the catalogue's turbo charge unless set.
  const Skill_TurboCharge* turboCharge = nullptr;
  float _speedOffset = 3;
  float _colisionRadius = 3;
  float _distanceBetweenDogs = 1.5f;
  float _affectedDogLerpSpeed = 0.15f;
  float _waitTimeBetweenLoops = 0.3f;

  void Initialization() override;
  void Skill(int playerID) override;
  // "player 0 charging 2.40 s, line 1 2" for each charger.
  std::string StateText() const override;

  // Whether dog j is in charger p's line.
  bool InLine(int p, int j) const;
  const std::vector<int>& Victims(int p) const { return _victimIDs[static_cast<std::size_t>(p)]; }
  bool Charging(int p) const { return Flag(_boosted, p); }
  engine::Transform* LastDogAffected(int p) const;
  float NormalSpeed(int p) const { return _normalSpeed[static_cast<std::size_t>(p)]; }

 private:
  engine::Routine CheckColisionOf(int playerID, int use);
  engine::Routine EndTurboCharge(int playerID);
  // The dogs a look around catches: near the charger, in no line of its,
  // not immune.
  void Near(int playerID, std::vector<int>& into) const;
  void StartEffect(int playerID, int playerAffected);
  void EndEffect(int playerID, int playerAffected);
  void SetColumn(int column, bool value);
  void Particles(int p, bool walking, bool start);
  static bool Flag(const std::vector<char>& v, int p) { return v[static_cast<std::size_t>(p)] != 0; }
  char& Matrix(int row, int column) {
    return _dogAffectedMatrix[static_cast<std::size_t>(row * _numberOfPlayers + column)];
  }

  int _numberOfPlayers = 0;
  std::vector<float> _normalSpeed, _normalGrassSpeed;
  std::vector<char> _isWalking;
  std::vector<char> _dogAffectedMatrix;  // row = charger, column = dog
  std::vector<engine::Ref<engine::Transform>> _lastDogAffected;
  std::vector<std::vector<int>> _victimIDs;
  std::vector<int> _heldBy;           // the charger whose line holds the dog, -1 for none
  std::vector<float> _chargeLeft;     // seconds of the user's speed-up left
  std::vector<float> _catchLeft;      // catching time left, counted in passes
  std::vector<char> _boosted;         // the end routine runs
  std::vector<char> _catching;        // the catching routine runs
};
