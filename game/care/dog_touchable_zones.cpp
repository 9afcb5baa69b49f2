#include "game/care/dog_touchable_zones.h"

namespace {
void SetAll(const std::vector<engine::Ref<engine::Collider>>& colliders, bool enabled) {
  for (const auto& c : colliders)
    if (engine::Collider* collider = c.Get()) collider->SetEnabled(enabled);
}
}  // namespace

void DogTouchableZones::SetActiveWashColliders(bool enabled) {
  for (const TouchableZone& zone : touchableZones) SetAll(zone.colliders, enabled);
}

void DogTouchableZones::SetActiveExerciseColliders(bool enabled) { SetAll(exerciseColliders, enabled); }

void DogTouchableZones::SetActivePostMatchPetColliders(bool enabled) {
  if (engine::Collider* head = postMatchHead.Get()) head->SetEnabled(enabled);
  SetAll(postMatchNeck, enabled);
}

TouchZone DogTouchableZones::GetTouchZoneMainMenu(const engine::Collider* colliderTouched) const {
  if (!colliderTouched) return TouchZone::NONE;
  const engine::GameObject* touched = colliderTouched->gameObject();
  for (const TouchableZone& zone : mainMenuIdleBreakerZones) {
    for (const auto& c : zone.colliders) {
      const engine::Collider* collider = c.Get();
      if (!collider || collider->gameObject() != touched) continue;
      if (zone.zone != TouchZone::NONE) return zone.zone;
      break;  // a zone authored as none: the next zone may still name the object
    }
  }
  return TouchZone::NONE;
}
