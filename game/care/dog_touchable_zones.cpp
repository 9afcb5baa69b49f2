/*
 * Switches groups of a dog model's colliders on and off, and translates between colliders and body
 * zones in both directions: from a touched collider to its zone, and from a zone to a world point
 * the camera can see. The lists are only read here, and references that no longer resolve are
 * skipped.
 */
#include "game/care/dog_touchable_zones.h"

#include "engine/objects/layers.h"
#include "engine/render/camera.h"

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

// Colliders are matched by their object, so a touch on any collider of that object finds the zone.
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

std::optional<engine::Vector3> DogTouchableZones::VisibleWashPoint(TouchZone zone, const engine::Camera* camera) const {
  const engine::Collider* collider = nullptr;
  // The first collider found is kept; an entry whose front reference is dead lets a later entry of
  // the same zone supply it.
  for (const TouchableZone& z : touchableZones)
    if (z.zone == zone && !z.colliders.empty() && !collider) collider = z.colliders.front().Get();
  if (!collider || !camera) return std::nullopt;
  const engine::Vector3 centre = collider->bounds().center;
  // With a half width of 0.5, r is 0.4, so the side points lie 0.2 from the centre and the lowest
  // row 0.32 below it.
  const float r = collider->bounds().extents.x * 0.8f;
  // The centre first, then points towards the zone's rim.
  for (float dy : {0.0f, -0.5f, 0.5f, -0.8f})
    for (float dx : {0.0f, -0.5f, 0.5f}) {
      const engine::Vector3 p = centre + engine::Vector3{dx * r, dy * r, 0};
      const engine::Vector3 s = camera->WorldToScreenPoint(p);
      const auto hit = engine::Physics::Raycast(camera->ScreenPointToRay({s.x, s.y, 0}), 100,
                                                engine::LayerMask::GetMask({"TouchZone"}));
      if (hit && hit->collider == collider) return p;
    }
  return std::nullopt;
}
