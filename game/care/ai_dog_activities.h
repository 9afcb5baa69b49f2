#pragma once
// The home dog's own movement during the care activities, reached only
// over the bus: it walks to a placed bowl, eats or drinks there and walks
// home ("AI_MoveToEat", "AI_MoveToDrink"), and fetches a thrown ball
// ("AI_FollowBall"). It steers straight while the line to its goal is free
// of "Obstacles"; a blocked chase is handed to AI_MainMenu_Controller,
// which asks the yard's grid for a path ("IA_AskFontPath") and walks it.

#include <optional>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/foundation/dog_list.h"
#include "game/match/grid/a_star.h"
#include "game/match/input/player_input.h"

class DogAnimator;
class DogSounds;
namespace engine {
class Rigidbody;
class Transform;
}

class AI_MainMenu_Controller;

class AI_DogActivities final : public engine::Cloneable<AI_DogActivities> {
 public:
  // How far short of a bowl, on the dog's side, the dog stops.
  static constexpr float kBowlStandOff = 1.3f;

  DogInfo dogInfo;
  float speedMovement = 5;
  float speedWalkMovement = 2;
  float speedRotation = 6;
  engine::Ref<engine::Transform> mouthSpot;
  float dogRadius = 0.7f;
  float maxTimeFollowing = 8;
  float maxBallSpeed = 1.5f;

  void MoveToEat(engine::Vector3 position);
  void MoveToDrink(engine::Vector3 position);
  void MoveTo(engine::Vector3 position);
  void FollowTarget(engine::Transform* ball);
  void DelayFollowTarget();
  void ArrivedWithBall();
  // The straight line to the point, at the dog's height, is free of "Obstacles".
  bool CheckFreeRouteToTarget(engine::Vector3 positionToCheck) const;

  // For the demo and tests.
  std::optional<engine::Vector3> TargetPosition() const { return _targetPosition; }
  engine::Vector3 HomePosition() const { return _originalPosition; }
  bool IsFollowingPath() const { return _aiMoving; }
  bool IsEating() const { return _eating; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Subscribe(bool add);
  void TurnToward(engine::Vector3 point);
  void PickUp();
  void LookAtCamera();
  engine::Routine Eat();
  engine::Routine Drink();
  engine::Routine LookForPath();
  AI_MainMenu_Controller* Follower() const;

  engine::Vector3 _originalPosition;
  engine::Quaternion _originalRotation;
  std::optional<engine::Vector3> _targetPosition;
  engine::Vector3 _targetLookAt;
  bool _haveToDrink = false, _haveToEat = false;
  bool _isRunning = false;
  bool _isFollowing = false;
  bool _isComingBackWithBall = false;
  bool _aiMoving = false;
  bool _eating = false;
  engine::Ref<engine::Transform> _followTarget;
  engine::Ref<engine::Transform> _exerciseActivityTransform;
  float _elapsedTime = 0;
  float _elapsedTimeAIFollowing = 0;
  engine::Ref<DogAnimator> _dogAnimator;
  engine::Ref<DogSounds> _dogSounds;
  int _ballCont = 0;
  int _ballCollisions = 0;
  engine::Ref<engine::Rigidbody> _followTargetRigidbody;
  bool _startedOnce = false;
  bool _subscribed = false;
};

// The path follower of the home dog: a movement input that walks the
// waypoints of the grid's answer.
class AI_MainMenu_Controller final : public engine::Cloneable<AI_MainMenu_Controller, PlayerInput> {
 public:
  // Waypoints closer than this count as reached.
  static constexpr float kReached = 0.8f;

  int playerID = 0;
  bool isOwner = true;
  float speed = 5;
  float speedWalk = 2;
  bool isRunning = false;
  float maxTimeOnPoint = 0.5f;
  engine::Vector3 desiredPosition;

  // The next waypoint's position; nothing when the path is done.
  std::optional<engine::Vector3> CurrentWaypoint() const;
  std::size_t WaypointCount() const { return _pathWaypoints.size(); }
  void ClearPath() { _pathWaypoints.clear(); }
  void GetPathFromTo(engine::Vector3 desired);
  void GetNewPath();
  void SetFirstOwner(int playerNumber);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnPathReceived(int player, const AStar::GridPath& path);
  void FollowTargetPoint(engine::Vector3 pos) { GetPathFromTo(pos); }
  void Subscribe(bool add);

  // The grid's node positions: the nodes themselves belong to the grid.
  std::vector<engine::Vector3> _pathWaypoints;
  float _elapsedTimeTryingToReachPoint = 0;
  bool _followingPath = false;
  engine::Ref<DogAnimator> _dogAnimator;
  bool _subscribed = false;
};
