/*
 * Turns a steering direction, or the pull of a charging dog, into positions and rotations written
 * to the transform once a frame. Starting up caches the sibling components, scales the speeds from
 * the breed and level, and ties the movement gate to the match's start and end. Skills act between
 * frames through two counters, roots and holds, which the frame update reads to choose between
 * standing, steering and being dragged. Each root or hold taken must therefore be released exactly
 * once. Within a frame the order matters: tank, ground speed, desired position, nearby colliders,
 * move, collisions, turn.
 */
#include "game/match/dog/player_movement.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/objects/layers.h"
#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/dog_level.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/input/player_input.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"

namespace {
// Initial room for the contact lists, not a limit: the vectors still grow past it.
constexpr int kContactCapacity = 16;
}

bool PlayerMovement::DrivenHere() const {
  const NetPlayerController* net = _netPlayer.Get();
  return net && net->IsPlayer();
}

// Narrower than DrivenHere: a computer dog driven by this client passes there but not here.
bool PlayerMovement::IsLocalHuman() const {
  const NetPlayerController* net = _netPlayer.Get();
  return net && net->IsPlayer() && !net->IsAI();
}

bool PlayerMovement::HasInput() const {
  const PlayerInput* in = input.Get();
  return in && !PlayerInput::IsZero(in->MovementDirection());
}

void PlayerMovement::Start() {
  _netPlayer = gameObject()->GetComponent<NetPlayerController>();
  if (dogProperties) {
    if (_netPlayer) {
      // At level 4 this gives (4 - 1) / 9 = 0.33 of the way from the minimum to the maximum speed;
      // level 10 and above give the maximum. A level of 0 or less falls back to the saved one.
      RefreshDogData();
    } else {
      // A dog outside a match keeps the start-time scaling by nine levels.
      const float t = std::clamp((static_cast<float>(level > 0 ? level : DogLevel::SavedLevel(*dogProperties)) - 1) / 9, 0.0f, 1.0f);
      speedMovement = DogLevel::Lerp(dogProperties->speedMovementMin, dogProperties->speedMovementMax, t);
      grassSpeedMovement =
          DogLevel::Lerp(dogProperties->grassSpeedMovementMin, dogProperties->grassSpeedMovementMax, t);
      _weight = dogProperties->weight;
    }
  } else {
    // A match dog bears its player's name: lines naming it are private.
    engine::Log::PrivateError("PlayerMovement: " + gameObject()->Name() + " has no breed; it keeps its speeds");
  }
  _charSphereCollider = gameObject()->GetComponent<engine::SphereCollider>();
  detectedCollisions.fill(nullptr);
  detectedCollisionsSmallerSize.fill(nullptr);
  input = gameObject()->GetComponent<PlayerInput>();
  thisColliders = gameObject()->GetComponents<engine::SphereCollider>();
  _listCollisions.clear();
  _listCollisions.reserve(kContactCapacity);
  _listCollisionsSmaller.clear();
  _listCollisionsSmaller.reserve(kContactCapacity * 2);
  _playerGlorp = gameObject()->GetComponent<PlayerGlorp>();
  _playerSkills = gameObject()->GetComponent<PlayerSkills>();
  // A dog without a participant may move at once; a match dog waits for the start notification.
  _canMove = !_netPlayer;
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::StartMatch,
                                       Zelvo::Callback<>::Bind<&PlayerMovement::PlayerCanMove>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch,
                                       Zelvo::Callback<>::Bind<&PlayerMovement::LookToCamera>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch,
                                       Zelvo::Callback<>::Bind<&PlayerMovement::PlayerCantMove>(this)));
  _downRay = {};
  const int grass = engine::LayerMask::NameToLayer("Grass");
  // A missing layer gives a negative index, which can't be shifted; the mask then stays 0, and
  // Update skips the ray and treats all ground as ordinary.
  grassMask_ = grass >= 0 ? 1 << grass : 0;
  _oldPosition = transform()->position();
  desiredPosition = _oldPosition;
  body_ = gameObject()->GetComponent<engine::Rigidbody>();
}

// Both speeds are computed afresh from the breed's ranges, never from their current values, so
// repeated calls don't add up.
void PlayerMovement::RefreshDogData(int level) {
  if (!dogProperties) {
    engine::Log::PrivateError("PlayerMovement: " + gameObject()->Name() + " has no breed; it keeps its speeds");
    return;
  }
  const DogInfo& d = *dogProperties;
  const float t = DogLevel::Fraction(level);
  speedMovement = DogLevel::Lerp(d.speedMovementMin, d.speedMovementMax, t);
  grassSpeedMovement = DogLevel::Lerp(d.grassSpeedMovementMin, d.grassSpeedMovementMax, t);
  _weight = d.weight;
}

void PlayerMovement::RefreshDogData() {
  if (!dogProperties) {
    engine::Log::PrivateError("PlayerMovement: " + gameObject()->Name() + " has no breed; it keeps its speeds");
    return;
  }
  // The participant is looked up here too, because this can be called before Start has cached it.
  if (!_netPlayer) _netPlayer = gameObject()->GetComponent<NetPlayerController>();
  RefreshDogData(DogLevel::LevelOf(*dogProperties, _netPlayer.Get(), level));
}

// Passing null doesn't leave the dog without controls for good: the next moving frame looks up the
// input component on its own object again.
void PlayerMovement::SetInputModule(PlayerInput* newInput) { input = newInput; }

void PlayerMovement::Animate(float value) {
  if (!DrivenHere()) return;
  if (DogAnimator* animator = dogAnimator.Get()) animator->OverrideMovementAnimation(value);
}

void PlayerMovement::Update() {
  // The tank is updated before any early return, so it keeps running while the dog is rooted or
  // the match is not under way.
  if (PlayerGlorp* glorp = _playerGlorp.Get()) glorp->UpdatePee();
  if (!_canMove) return;
  // A hold outranks a root: a rooted dog that is also held goes on to the drag below instead of
  // stopping here.
  if (_holds == 0 && _roots > 0) {
    _isMoving = false;
    return;
  }
  const float dt = engine::Time::DeltaTime();
  // The negated comparison also rejects NaN, which would pass a plain "dt <= 0" test; the second
  // check rejects infinity. Either would spoil the position for good.
  if (!(dt > 0) || !std::isfinite(dt)) return;

  engine::Transform* t = transform();
  if (!input) input = gameObject()->GetComponent<PlayerInput>();
  const PlayerInput* in = input.Get();
  // A held dog does not obey its own controls.
  _movementDirection = in && _holds == 0 ? in->MovementDirection() : engine::Vector3::Zero();

  // The ray starts 2 above the dog and is 5 long, so it finds grass down to 3 below the dog's
  // position.
  _downRay = {t->position() + engine::Vector3::Up() * 2, {0, -1, 0}};
  const bool onGrass = grassMask_ && engine::Physics::Raycast(_downRay, 5, grassMask_).has_value();
  _speed = onGrass ? grassSpeedMovement : speedMovement;
  Animate(_movementDirection.Magnitude() * (_speed == grassSpeedMovement ? 0.3f : 0.8f));
  movement = _movementDirection * _speed;

  const engine::Vector3 position = t->position();
  if (_turboCharge_isAffected) {
    if (const engine::Transform* target = _turboCharge_targetToFollow.Get()) {
      const engine::Vector3 to = target->position() - position;
      // A zero offset has no direction to look along, so the rotation is then left alone.
      if (to.SqrMagnitude() > 0) t->SetRotation(engine::LookRotation(to));
      if (to.Magnitude() > _turboCharge_offset) {
        const engine::Vector3 behind = target->position() - target->forward() * _turboCharge_offset;
        // The gap closes by a share per frame, not per second. With the target at z = 10 facing
        // +z, an offset of 2 and a factor of 0.25, a dog at z = 0 aims for z = 8 and moves to 2.
        desiredPosition = position + (behind - position) * std::clamp(_turboCharge_lerpSpeed, 0.0f, 1.0f);
      }
    }
  } else {
    desiredPosition = position + _movementDirection * _speed * dt;
  }
  // Measured before collisions are solved, so a dog steering into an obstacle still counts as
  // moving even if it is put back.
  _isMoving = !PlayerInput::IsZero(desiredPosition - position);
  // What is near is gathered before the move, so the physics index is
  // brought up to date once for the dog's queries of this frame.
  const bool collide = (DrivenHere() || isTutorial) && _isCollisionActive;
  const bool anythingNear = collide && GatherNear();
  t->SetPosition(desiredPosition);

  // This must follow the position write, since the collision checks examine where the dog stands
  // now.
  if (collide) CollisionStep(anythingNear);

  if (!PlayerInput::IsZero(_movementDirection)) {
    const engine::Quaternion r1 = engine::LookRotation(_movementDirection, engine::Vector3::Up());
    // Turns by a share of the remaining angle: a frame of 0.02 s covers 0.2 of it. Without a
    // direction, as when held, this turn is skipped.
    t->SetRotation(engine::Slerp(t->rotation(), r1, dt * 10));
  }
  _oldPosition = t->position();
}

void PlayerMovement::LateUpdate() {
  if (engine::Rigidbody* body = body_.Get()) {
    body->velocity = engine::Vector3::Zero();
    body->angularVelocity = engine::Vector3::Zero();
  }
}

// Without a main camera the dog neither turns nor sits. With the camera straight above, the
// horizontal offset is zero and the dog sits facing as it was.
void PlayerMovement::LookToCamera() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  engine::Transform* t = transform();
  const engine::Vector3 c = camera->transform()->position();
  const engine::Vector3 p = t->position();
  const engine::Vector3 look{c.x - p.x, 0, c.z - p.z};
  if (look.SqrMagnitude() > 0) t->SetRotation(engine::LookRotation(look));
  if (DogAnimator* animator = dogAnimator.Get()) {
    animator->Sit();
    animator->StartLookAt(camera->transform(), engine::Vector3::Zero());
  }
}

void PlayerMovement::MovementAffectedBySkill(bool enabled) {
  if (enabled) {
    // Releases are counted: with two roots held, the first release leaves one and the dog stays
    // rooted. An extra release is logged and leaves the count at 0, so the next root still works.
    ++_roots;
  } else if (_roots > 0) {
    --_roots;
  } else {
    engine::Log::PrivateWarning("PlayerMovement: " + gameObject()->Name() + " released a root it did not hold");
  }
  _skillDoesntAllowMovement = _roots > 0;
  if (IsLocalHuman()) {
    if (PlayerSkills* skills = _playerSkills.Get()) skills->RefreshBonesHUD();
  }
}

// A second charge while held adds a hold and replaces the target, offset and pull, so the dog
// follows the latest charger. Each start needs its own end.
void PlayerMovement::HitTurboChargeStart(engine::Transform* targetFollow, float offset, float lerpSpeed) {
  ++_holds;
  _turboCharge_targetToFollow = targetFollow;
  _turboCharge_offset = offset;
  _turboCharge_lerpSpeed = lerpSpeed;
  _isCollisionActive = false;
  isCollisionWithPlayersActive = false;
  _turboCharge_isAffected = true;
}

void PlayerMovement::HitTurboChargeEnd(GridGenerator* grid) {
  if (_holds == 0) {
    engine::Log::PrivateWarning("PlayerMovement: " + gameObject()->Name() +
                                " released from a charge that did not hold it");
    return;
  }
  // While another hold remains, the drag settings and disabled collisions stay as they are and the
  // grid goes unused.
  if (--_holds > 0) return;
  _turboCharge_targetToFollow.Reset();
  _turboCharge_offset = 0;
  _turboCharge_lerpSpeed = 0;
  _isCollisionActive = true;
  isCollisionWithPlayersActive = true;
  _turboCharge_isAffected = false;
  // Runs only after the last hold is gone and collisions are back on, because the drag ignored
  // colliders and may have left the dog inside one.
  StartRoutine(SetOnValidPosition(grid));
}
