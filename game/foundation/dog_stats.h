#pragma once
// Three display values of a catalogue dog at the level of the player's
// copy: speed, capacity and glorp, on a scale of about 300 to 1000.

#include "engine/math/vector.h"

class DogInfo;

class DogStats {
 public:
  static constexpr float minStat = 300;
  static constexpr float maxStat = 1000;
  static constexpr float minSpeedMovement = 6;
  static constexpr float maxSpeedMovement = 13;
  static constexpr float minGrassMovement = 4;
  static constexpr float maxGrassMovement = 8;
  static constexpr float minPeeTankTime = 8;
  static constexpr float maxPeeTankTime = 16;
  // For the charge and spread times the "max" bound is the smaller number:
  // a shorter time gives a higher stat.
  static constexpr float minPeeChargeTime = 6;
  static constexpr float maxPeeChargeTime = 2;
  static constexpr float minGlorpRadiusMoving = 1.5f;
  static constexpr float maxGlorpRadiusMoving = 3.5f;
  static constexpr float minGlorpRadiusNotMoving = 2.5f;
  static constexpr float maxGlorpRadiusNotMoving = 4.5f;
  static constexpr float minGlorpSpreadTime = 3;
  static constexpr float maxGlorpSpreadTime = 1;

  // (speed, capacity, glorp) at the level of the player's copy of the dog
  // in the live record, one level lower, one level higher.
  static engine::Vector3 GetStatsValues(const DogInfo& dog);
  static engine::Vector3 GetStatsValuesPreviousLevel(const DogInfo& dog);
  static engine::Vector3 GetStatsValuesNextLevel(const DogInfo& dog);

  // The same for a given level.
  static engine::Vector3 GetStatsValuesAtLevel(const DogInfo& dog, int level);
};
