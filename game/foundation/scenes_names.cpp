/*
 * SetGameplay stores a name only once IsInBuild finds it in the engine's build list; an empty name
 * fails that check, so clearing needs ClearGameplay.
 */
#include "game/foundation/scenes_names.h"

#include "engine/app/log.h"
#include "engine/objects/world.h"

bool ScenesNames::IsInBuild(std::string_view name) {
  return !name.empty() && engine::World::Get().BuildIndexOf(name) >= 0;
}

bool ScenesNames::SetGameplay(std::string_view name) {
  if (!IsInBuild(name)) {
    engine::Log::Error("ScenesNames::Gameplay: \"" + std::string(name) +
                       "\" is not a scene of the build; it stays \"" + gameplay_ + "\"");
    return false;
  }
  gameplay_ = std::string(name);
  return true;
}
