#pragma once
// The touchable body zones of a home dog model: the wash's zones, the
// zones a tap on the home screen maps to, the colliders of ordinary home
// play and of the petting minigame; and the per-dog wash view settings.

#include <optional>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "game/foundation/touch_zone.h"

namespace engine {
class Camera;
class ParticleSystem;
}

struct TouchableZone {
  TouchZone zone = TouchZone::NONE;
  std::vector<engine::Ref<engine::Collider>> colliders;
};

class DogTouchableZones final : public engine::Cloneable<DogTouchableZones> {
 public:
  // The wash's zones; their colliders lie on the layer "TouchZone".
  std::vector<TouchableZone> touchableZones;
  std::vector<TouchableZone> mainMenuIdleBreakerZones;
  // Active in ordinary home play: the ball bounces off them, taps hit them.
  std::vector<engine::Ref<engine::Collider>> exerciseColliders;
  engine::Ref<engine::Collider> postMatchHead;
  std::vector<engine::Ref<engine::Collider>> postMatchNeck;

  void SetActiveWashColliders(bool enabled);
  void SetActiveExerciseColliders(bool enabled);
  void SetActivePostMatchPetColliders(bool enabled);
  // The first home-screen zone with a collider on the touched collider's
  // object; zones authored as NONE are passed over. NONE when none matches.
  TouchZone GetTouchZoneMainMenu(const engine::Collider* colliderTouched) const;
  // A point of the zone's first wash collider that the camera's ray on the
  // layer "TouchZone" reaches before any other zone (another zone may hide
  // the centre: the head hides most of the neck); nothing when none shows.
  std::optional<engine::Vector3> VisibleWashPoint(TouchZone zone, const engine::Camera* camera) const;
};

class DogWashActivity final : public engine::Cloneable<DogWashActivity> {
 public:
  engine::Vector3 cameraOffset;
  engine::Vector3 cameraRotationOffset;  // Euler degrees
  engine::Ref<engine::ParticleSystem> hairParticles;
};
