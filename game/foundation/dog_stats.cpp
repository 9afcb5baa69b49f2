/*
 * Turns a dog's movement, tank and glorp figures into three display stats. The level becomes a
 * fraction from 0 to 1, each figure is interpolated by it, rescaled against fixed bounds, and the
 * results are mixed by weights that add up to 1. The other entry points only choose the level,
 * read from the player's record.
 */
#include "game/foundation/dog_stats.h"

#include <algorithm>

#include "engine/app/log.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"

namespace {

// Not clamped: a value outside its bounds gives a stat outside 300..1000.
float Stat(float v, float lo, float hi) {
  // When hi is below lo both differences turn negative, so smaller values score higher: a charge
  // time of 4 between 6 and 2 gives 0.5, hence 650.
  return DogStats::minStat + (DogStats::maxStat - DogStats::minStat) * (v - lo) / (hi - lo);
}

float At(float min, float max, float t) { return min + (max - min) * t; }

// The level of the player's copy of the dog; level 1 (logged) when the
// record has no entry for it.
int RecordLevel(const DogInfo& dog) {
  Data::DataManager* data = Comp::MainGame::dataManager;
  // The id serves as the index into the record, so a negative one is ruled out before the cast to
  // an unsigned type.
  if (data && dog.id >= 0 && static_cast<std::size_t>(dog.id) < data->GameData().DogsData.size())
    return data->GameData().DogsData[static_cast<std::size_t>(dog.id)].level;
  engine::Log::Error("DogStats: the player record has no dog " + std::to_string(dog.id));
  return 1;
}

}  // namespace

engine::Vector3 DogStats::GetStatsValuesAtLevel(const DogInfo& dog, int level) {
  // The divisor is 9: levels 10 and above give the full-level values.
  const float t = std::clamp((static_cast<float>(level) - 1) / 9.0f, 0.0f, 1.0f);
  const float speed = 0.5f * Stat(At(dog.speedMovementMin, dog.speedMovementMax, t), minSpeedMovement,
                                  maxSpeedMovement) +
                      0.5f * Stat(At(dog.grassSpeedMovementMin, dog.grassSpeedMovementMax, t),
                                  minGrassMovement, maxGrassMovement);
  const float capacity =
      0.5f * Stat(At(dog.peeTankTimeMin, dog.peeTankTimeMax, t), minPeeTankTime, maxPeeTankTime) +
      0.5f * Stat(At(dog.peeChargeTimeMin, dog.peeChargeTimeMax, t), minPeeChargeTime, maxPeeChargeTime);
  const float glorp = 0.4f * Stat(At(dog.glorpMovementRadiusMin, dog.glorpMovementRadiusMax, t),
                                  minGlorpRadiusMoving, maxGlorpRadiusMoving) +
                      0.3f * Stat(At(dog.glorpStoppedRadiusMin, dog.glorpStoppedRadiusMax, t),
                                  minGlorpRadiusNotMoving, maxGlorpRadiusNotMoving) +
                      0.3f * Stat(At(dog.glorpSpreadTimeMin, dog.glorpSpreadTimeMax, t), minGlorpSpreadTime,
                                  maxGlorpSpreadTime);
  return engine::Vector3{speed, capacity, glorp};
}

engine::Vector3 DogStats::GetStatsValues(const DogInfo& dog) { return GetStatsValuesAtLevel(dog, RecordLevel(dog)); }

// At level 1 this asks for level 0, which the clamp turns back into level 1 values.
engine::Vector3 DogStats::GetStatsValuesPreviousLevel(const DogInfo& dog) {
  return GetStatsValuesAtLevel(dog, RecordLevel(dog) - 1);
}

engine::Vector3 DogStats::GetStatsValuesNextLevel(const DogInfo& dog) {
  return GetStatsValuesAtLevel(dog, RecordLevel(dog) + 1);
}
