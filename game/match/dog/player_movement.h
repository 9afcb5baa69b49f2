#pragma once
// Moves one match dog, kinematically. Each frame: the dog's tank update
// first, then, when the dog may move, the input direction at the speed of
// the ground under the dog ("Grass" is the other speed), written straight
// into the transform; the collision step when this client drives the dog
// (or it is the tutorial's dog); then a smooth turn toward the direction.
// The dog's rigid body is zeroed after every frame, so physics never
// carries it. Skills root the dog or hold it behind another dog (the
// charge hit); each root and each hold is counted on its own, so the dog
// takes its controls back only when the last one is released.
//
// The collision step keeps the dog out of colliders tagged "Obstacle" by
// sliding along them, and settles contacts between dogs (spheres tagged
// "Player") by weight: the heavier or equal dog pushes the other along,
// the lighter one slides around the heavier or is stopped. It works on the
// dog's own sphere colliders; the first one is the main and front sphere.
//
// A frame whose time is not positive moves, turns and pushes nothing.

#include <array>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/execution_order.h"
#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_shapes.h"
#include "engine/time/routine.h"
#include "framework/core/utils.h"
#include "game/foundation/match_player.h"

class DogInfo;
class GridGenerator;
class NetPlayerController;
class PlayerGlorp;
class PlayerInput;
class PlayerSkills;

class PlayerMovement : public engine::Component, public DogAnimatorSlot {
 public:
  static constexpr int kExecutionOrder = engine::ExecutionOrder::Movement;
  static constexpr int kDetectedSlots = 20;
  using ColliderPair = Zelvo::Utils::Pair<engine::SphereCollider*, engine::SphereCollider*>;
  using ColliderPairSmaller = Zelvo::Utils::Pair<engine::SphereCollider*, engine::Collider*>;

  // The breed; set by the dog's set-up before the component starts.
  const DogInfo* dogProperties = nullptr;
  int level = 0;  // a dog outside the roster: its level (0: the record's)
  // Obstacle angles, degrees (scene): below alpha the dog stops against an
  // obstacle, below beta it slides slowly.
  float alphaAngle = 20;
  float slowAngleFactor = 0.5f;  // carried, not read
  float betaAngle = 50;
  // Level-scaled speeds, units per second (the charge skill changes them).
  float speedMovement = 0;
  float grassSpeedMovement = 0;
  float _speed = 0;
  float _weight = 0;
  bool _isMoving = false;
  engine::Vector3 _movementDirection;
  engine::Vector3 _oldPosition;
  engine::Vector3 desiredPosition;
  bool _isCollisionActive = true;
  bool isCollisionWithPlayersActive = true;
  bool _isCollisionWithObstaclesActive = true;
  engine::Ref<engine::SphereCollider> _charSphereCollider;
  std::array<engine::Collider*, kDetectedSlots> detectedCollisions{};
  std::array<engine::Collider*, kDetectedSlots> detectedCollisionsSmallerSize{};
  // Dogs; dogs and obstacles (scene).
  int playerLayer = 0;
  int playerobstacleLayer = 0;
  engine::Ref<PlayerInput> input;
  engine::Ref<PlayerGlorp> _playerGlorp;
  engine::Ref<PlayerSkills> _playerSkills;
  engine::Ref<NetPlayerController> _netPlayer;
  // Direction x speed of this frame (the tank's look-ahead reads it).
  engine::Vector3 movement;
  // The match runs ("StartMatch" to "EndMatch"); roots and holds are kept apart.
  bool _canMove = false;
  bool _skillDoesntAllowMovement = false;  // some root is held
  int _roots = 0;
  int _holds = 0;
  engine::Ray _downRay;
  std::vector<engine::SphereCollider*> thisColliders;
  std::vector<ColliderPair> _listCollisions;
  std::vector<ColliderPairSmaller> _listCollisionsSmaller;
  engine::Ref<engine::Transform> _turboCharge_targetToFollow;
  float _turboCharge_offset = 0;
  bool _turboCharge_isAffected = false;
  float _turboCharge_lerpSpeed = 0;
  // The tutorial's dog runs the collision step without a participant (scene).
  bool isTutorial = false;

  float Weight() const { return _weight; }
  bool IsMoving() const { return _canMove && _isMoving; }
  bool HasInput() const;
  bool IsMovementAffectedBySkill() const { return _skillDoesntAllowMovement; }
  // Its own controls move it: the match runs, nothing roots or holds it.
  bool CanMove() const { return _canMove && _roots == 0 && _holds == 0; }
  bool IsHeld() const { return _holds > 0; }

  void PlayerCanMove() { _canMove = true; }
  void PlayerCantMove() { _canMove = false; }
  // On "EndMatch": the dog faces the camera horizontally and sits.
  void LookToCamera();
  // true roots the dog once more, false releases one root.
  void MovementAffectedBySkill(bool enabled);
  // The level scaling: t = (level - 1) / 11, clamped.
  void RefreshDogData(int level);
  // The participant's level when it has one, else the player's saved level
  // of the breed.
  void RefreshDogData();
  void SetInputModule(PlayerInput* newInput);
  // The charge hit: held and dragged behind targetFollow at offset, closing
  // lerpSpeed of the gap each frame, without collisions, even while rooted.
  void HitTurboChargeStart(engine::Transform* targetFollow, float offset, float lerpSpeed);
  // Releases one hold. At the last: collisions again, and the dog settles
  // on a free spot of the grid. A release without a hold is logged.
  void HitTurboChargeEnd(GridGenerator* grid);

  // ---- collisions ----
  void SolveObstaclesCollisions();
  void SolvePlayerCollisions();
  // Each examines where the dog stands now; the position is not consulted.
  bool IsPositionValidObstacles(engine::Vector3 requestedPosition);
  bool IsPositionValid(engine::Vector3 requestedPosition);
  // Colliders of the object with the given id are ignored (the dog being
  // pushed or pushing).
  bool IsPositionValid(engine::Vector3 requestedPosition, engine::ObjectId id);
  // Puts the dog on the nearest grid node whose spot is free, trying the
  // next-nearest ones a frame apart; ends on a free spot, after the last
  // node it tries, or when the dog goes away.
  engine::Routine SetOnValidPosition(engine::Ref<GridGenerator> grid);
  bool IsFrontCollider(const engine::SphereCollider* col) const;
  // Nodes the settling routine tries before it gives up: about three nodes
  // out, since the charger and the dogs let go with this one stand around it,
  // wider than the ring of nodes next to it.
  static constexpr int kSettleCandidates = 24;

  // The centre of a dog's sphere as the collision step takes it: the
  // object's position plus its forward times the sphere's local z.
  static engine::Vector3 Centre(const engine::SphereCollider& s);

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  bool DrivenHere() const;
  bool IsLocalHuman() const;
  // anythingNear: what GatherNear said before the dog moved.
  void CollisionStep(bool anythingNear);
  bool GatherNear();
  void CollectPlayerContacts();
  void PutBack();
  void Animate(float value);
  // The sphere query into one of the two arrays, cleared first.
  int Overlap(const engine::SphereCollider& s, float radiusFactor,
              std::array<engine::Collider*, kDetectedSlots>& into) const;
  bool ValidAround(float radiusFactor, bool skipOwn, engine::ObjectId ignored);

  int grassMask_ = 0;
  // What the collision step gathered around the dog, with the shapes;
  // -1 outside the step (queries go to the physics index).
  int nearCount_ = -1;
  std::array<engine::Collider*, kDetectedSlots> near_{};
  std::array<engine::WorldShape, kDetectedSlots> nearShapes_{};
  engine::Ref<engine::Rigidbody> body_;
};
