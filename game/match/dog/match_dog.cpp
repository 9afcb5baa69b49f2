/*
 * Builds a complete match dog in code and returns pointers to its main parts. Create makes the
 * object, adds its components in a fixed order, hands the breed to those that need it, and
 * finishes with the pee mark, the level and the model. Small helpers add the colliders and the
 * chosen input control.
 */
#include "game/match/dog/match_dog.h"

#include "engine/objects/layers.h"
#include "engine/physics/physics.h"
#include "engine/ui/tree.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/match/arena/arena.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/input/touch_controls.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/player_skills.h"

namespace MatchDog {

int PlayerLayer() { return Arena::EnsureLayer("Player"); }
int ObstacleLayer() { return Arena::EnsureLayer("Obstacles"); }

namespace {

using engine::tree::Child;

// Only z is offset, which is what PlayerMovement::Centre relies on when it works out a sphere's
// place.
engine::SphereCollider* Sphere(engine::GameObject* dog, float radius, float centreZ) {
  auto* s = dog->AddComponent<engine::SphereCollider>();
  s->SetRadius(radius);
  s->SetCenter({0, 0, centreZ});
  return s;
}

PlayerInput* AddControl(engine::GameObject* dog, Control control) {
  // There is no default case; a value outside the enum falls through to the null below.
  switch (control) {
    case Control::None: return nullptr;
    case Control::OneHand: return dog->AddComponent<OneHandMovement>();
    case Control::ScreenJoystick: return dog->AddComponent<ScreenJoystickMovement>();
    case Control::MagnetScreenJoystick: return dog->AddComponent<MagnetScreenJoystickMovement>();
    case Control::ScreenJoystickPeeSecondTouch: return dog->AddComponent<ScreenJoystickMovementPeeSecondTouch>();
    case Control::Vertical: return dog->AddComponent<VerticalMovement>();
    case Control::InputTouch: return dog->AddComponent<InputTouchMovement>();
    case Control::Keyboard: return dog->AddComponent<KeyboardMovement>();
  }
  return nullptr;
}

}  // namespace

Parts Create(const DogInfo& breed, const Options& o) {
  const int player = PlayerLayer();
  const int obstacles = ObstacleLayer();
  Parts parts;
  engine::GameObject* dog = engine::GameObject::Create(o.name);
  parts.object = dog;
  dog->SetTag("Player");
  dog->SetLayer(player);
  dog->transform()->SetPosition(o.position);
  dog->transform()->SetRotation(engine::Quaternion::Euler(0, o.yawDegrees, 0));
  // First, since the grid's painting looks it up for every peeing dog.
  auto* selector = dog->AddComponent<DogSelector>();
  selector->SetColor(o.playerNumber);
  selector->NoteBreed(breed);
  // The front sphere must be added before the back one: the movement takes the first collider in
  // its list for the front.
  Sphere(dog, kFrontRadius, kFrontCentreZ);
  Sphere(dog, kBackRadius, kBackCentreZ);
  auto* body = dog->AddComponent<engine::Rigidbody>();
  // A breed with a zero or negative weight gets a mass of 1.
  body->SetMass(breed.weight > 0 ? breed.weight : 1);

  if (o.participant) {
    parts.net = dog->AddComponent<NetPlayerController>();
    parts.net->SetIdentity(o.driven, o.playerNumber, o.isAI);
    parts.net->PlaceAt(o.position, dog->transform()->rotation());
  }
  parts.movement = dog->AddComponent<PlayerMovement>();
  // The movement and the tank keep the breed's address, not a copy.
  parts.movement->dogProperties = &breed;
  parts.movement->alphaAngle = kAlphaAngle;
  parts.movement->betaAngle = kBetaAngle;
  // The masks hold one bit per layer, not the layer number: layer 8 becomes 1 << 8, or 256. The
  // second mask joins dogs and obstacles, so one overlap query finds both.
  parts.movement->playerLayer = 1 << player;
  parts.movement->playerobstacleLayer = (1 << player) | (1 << obstacles);
  parts.glorp = dog->AddComponent<PlayerGlorp>();
  parts.glorp->dogProperties = &breed;
  parts.glorp->maxAngleToDrink = kMaxAngleToDrink;
  // Stays null for Control::None; the caller then supplies an input itself, as the skill demo does
  // for its user.
  parts.input = AddControl(dog, o.control);
  dog->AddComponent<PlayerSkills>();

  engine::GameObject* mark = Child(dog, "PeeMark");
  // The mark starts at zero size, and its particle objects, being children, shrink with it.
  mark->transform()->SetLocalScale(engine::Vector3::Zero());
  parts.glorp->peeTransform = mark->transform();
  parts.glorp->glorpParticle = Child(mark, "Glorp");
  parts.glorp->innerGlorpParticle = Child(mark, "InnerGlorp");
  parts.glorp->littleGlorpParticle = Child(mark, "LittleGlorp");

  // Level 0 is not passed on, so the participant still counts as having none and the level lookup
  // can move on to its other sources.
  if (parts.net && o.level > 0) parts.net->SetPlayerLevel(o.level);
  // Without a participant the level is the dog's own, not the record's.
  if (!parts.net) parts.movement->level = parts.glorp->level = o.level;
  // A breed without a prefab name gets no model; the dog still has all its other parts.
  if (o.model && !breed.dogPrefab.empty()) DogModel::Create(breed.dogPrefab, dog->transform());
  return parts;
}

}  // namespace MatchDog
