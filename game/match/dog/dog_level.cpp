/*
 * Turns a dog's level into a fraction for scaling its values, and finds that level from the
 * participant, the given number or the saved record, in that order.
 */
#include "game/match/dog/dog_level.h"

#include <algorithm>
#include <string>

#include "engine/app/log.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/match/roster/net_player_controller.h"

namespace DogLevel {

float Fraction(int level) {
  const float span = GlobalVariables::maxDogLevel - GlobalVariables::minDogLevel;
  return std::clamp((static_cast<float>(level) - GlobalVariables::minDogLevel) / span, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

int SavedLevel(const DogInfo& dog) {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  // The breed's id doubles as the index into the saved dogs, so a negative id or one past the end
  // ends at the warning.
  if (data && dog.id >= 0) {
    const auto& dogs = data->GameData().DogsData;
    if (static_cast<std::size_t>(dog.id) < dogs.size()) return dogs[static_cast<std::size_t>(dog.id)].level;
  }
  engine::Log::Warning("DogLevel: no saved level of dog " + std::to_string(dog.id) + "; level 1 is used");
  return 1;
}

int LevelOf(const DogInfo& dog, const NetPlayerController* participant, int given) {
  // A participant whose level is not set yet does not count.
  if (participant && participant->HasPlayerLevel()) return participant->PlayerLevel();
  return given > 0 ? given : SavedLevel(dog);
}

}  // namespace DogLevel
