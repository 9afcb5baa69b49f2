/*
 * Moves the dog through its care activities: it walks to a bowl to eat or drink, or chases a ball
 * and carries it home. Notifications set a goal or a ball, and Update then decides each frame who
 * moves the dog. While the straight line to the goal is free the dog moves itself; when a chase is
 * blocked it asks for a grid path, which AI_MainMenu_Controller on the same object receives and
 * walks. The flag _aiMoving marks whose turn it is, and ClearPath ends the follower's turn. The
 * third ball brought home finishes the exercise.
 */
#include "game/care/ai_dog_activities.h"

#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/physics/physics.h"
#include "game/care/exercise_activity.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"

using Zelvo::Callback;
using Zelvo::Notifications;

namespace {

// Normalised only when longer than 1: the dog slows within a unit of its goal.
engine::Vector3 Capped(engine::Vector3 d) { return d.Magnitude() > 1 ? d.Normalized() : d; }

// Replaces the height of v with y, so that a target and the dog can be compared on one level.
engine::Vector3 Flat(engine::Vector3 v, float y) { return {v.x, y, v.z}; }

// The request carries player 0, and a follower drops paths for a playerID other than its own, so
// only a follower with playerID 0 walks a path asked for here.
void AskPath(engine::Vector3 from, engine::Vector3 to) {
  GridGenerator::FountainPathRequestData request;
  request.playerID = 0;
  request.costType = GridGenerator::CostConversionType::NONE;
  request.originalPosition = from;
  request.destination = to;
  Notifications<GridGenerator::FountainPathRequestData>::Invoke(UsedEvents::IA_AskFontPath, request);
}

}  // namespace

// --- AI_DogActivities ---

AI_MainMenu_Controller* AI_DogActivities::Follower() const { return gameObject()->GetComponent<AI_MainMenu_Controller>(); }

// The pose at this moment becomes home: the dog returns to it after eating, drinking or fetching.
// Moving the dog before Start therefore moves its home as well.
void AI_DogActivities::Start() {
  _originalPosition = transform()->position();
  _originalRotation = transform()->rotation();
  _dogAnimator = gameObject()->GetComponentInChildren<DogAnimator>(true);
  _dogSounds = gameObject()->GetComponentInChildren<DogSounds>(true);
  if (AI_MainMenu_Controller* follower = Follower()) {
    // The follower gets the same speeds, so the dog keeps its pace when the two take turns.
    follower->speed = speedMovement;
    follower->speedWalk = speedWalkMovement;
  }
  _startedOnce = true;
}

void AI_DogActivities::OnEnable() {
  Subscribe(true);
  // The first OnEnable comes before Start, when the animator has not been looked up yet.
  if (_startedOnce)
    if (DogAnimator* dog = _dogAnimator.Get()) dog->SetTransitionEnabled(1);
}

void AI_DogActivities::OnDisable() { Subscribe(false); }

void AI_DogActivities::Subscribe(bool add) {
  // Repeated calls in the same direction do nothing, so no listener is added twice. Removal relies
  // on a new binding of the same method and object being equal to the one that was added.
  if (add == _subscribed) return;
  _subscribed = add;
  const auto eat = Callback<engine::Vector3>::Bind<&AI_DogActivities::MoveToEat>(this);
  const auto drink = Callback<engine::Vector3>::Bind<&AI_DogActivities::MoveToDrink>(this);
  const auto ball = Callback<engine::Transform*>::Bind<&AI_DogActivities::FollowTarget>(this);
  if (add) {
    Notifications<engine::Vector3>::AddListener(UsedEvents::AI_MoveToEat, eat);
    Notifications<engine::Vector3>::AddListener(UsedEvents::AI_MoveToDrink, drink);
    Notifications<engine::Transform*>::AddListener(UsedEvents::AI_FollowBall, ball);
  } else {
    Notifications<engine::Vector3>::RemoveListener(UsedEvents::AI_MoveToEat, eat);
    Notifications<engine::Vector3>::RemoveListener(UsedEvents::AI_MoveToDrink, drink);
    Notifications<engine::Transform*>::RemoveListener(UsedEvents::AI_FollowBall, ball);
  }
}

// Aims for a point short of the bowl, on the dog's side. With the bowl at x = 0 and the dog at x =
// 3, the goal is x = kBowlStandOff. The bowl itself is kept as the point to look at, since the
// goal gives no usable direction once the dog stands on it.
void AI_DogActivities::MoveTo(engine::Vector3 position) {
  const engine::Vector3 towardDog = (transform()->position() - position).Normalized();
  _targetPosition = position + towardDog * kBowlStandOff;
  _targetLookAt = position;
}

void AI_DogActivities::MoveToEat(engine::Vector3 position) {
  MoveTo(position);
  // Update consumes this flag once the dog has arrived and faces the bowl.
  _haveToEat = true;
}

void AI_DogActivities::MoveToDrink(engine::Vector3 position) {
  MoveTo(position);
  _haveToDrink = true;
}

// The chase starts one second later. Until then the ball is set but _isFollowing is false, which
// is the state in which Update picks up a slow ball lying right at the mouth without any chase.
void AI_DogActivities::FollowTarget(engine::Transform* ball) {
  if (!ball) return;
  if (DogSounds* sounds = _dogSounds.Get()) sounds->StopPant();
  _followTarget = ball;
  _followTargetRigidbody = ball->gameObject()->GetComponent<engine::Rigidbody>();
  if (DogAnimator* dog = _dogAnimator.Get()) dog->ExerciseActivitySetMovement(true);
  if (!HasMethod("DelayFollowTarget")) RegisterMethod("DelayFollowTarget", std::function<void()>([this] { DelayFollowTarget(); }));
  Invoke("DelayFollowTarget", 1);
}

void AI_DogActivities::DelayFollowTarget() {
  // The time allowed for the chase counts from here, not from the notification.
  _elapsedTime = 0;
  _isRunning = true;
  _isFollowing = true;
}

// Casts a level ray at the dog's height, half a unit past the point: for a point 2 units away the
// ray is 2.5 long. This keeps an obstacle just behind the goal from being overlooked. A dog
// already on the point has no direction to cast in, and the route counts as free.
bool AI_DogActivities::CheckFreeRouteToTarget(engine::Vector3 positionToCheck) const {
  const engine::Vector3 from = transform()->position();
  const engine::Vector3 p = Flat(positionToCheck, from.y);
  const float length = engine::Vector3::Distance(p, from) + 0.5f;
  const engine::Vector3 direction = (p - from).Normalized();
  if (direction.SqrMagnitude() < 1e-10f) return true;
  return !engine::Physics::Raycast({from, direction}, length, engine::LayerMask::GetMask({"Obstacles"}));
}

void AI_DogActivities::TurnToward(engine::Vector3 point) {
  const engine::Quaternion from = transform()->rotation();
  const engine::Vector3 forward = point - transform()->position();
  if (forward.SqrMagnitude() < 1e-10f) return;
  const engine::Quaternion to = engine::LookRotation(forward, engine::Vector3::Up());
  // The turn covers a share of the remaining angle, so it slows toward the end. With a frame of
  // 1/30 s and a speedRotation of 6 the share is 0.2: from 90 degrees the first frame turns 18,
  // the next 14.4.
  transform()->SetRotation(engine::Slerp(from, to, engine::Time::DeltaTime() * speedRotation));
}

void AI_DogActivities::LookAtCamera() {
  DogAnimator* dog = _dogAnimator.Get();
  if (!dog) return;
  dog->StopLookAt();
  if (engine::Camera* camera = engine::Camera::main()) dog->StartLookAt(camera->transform(), engine::Vector3::Zero());
  dog->OpenMouth(true);
}

// Ends the chase and fixes the ball to the mouth. Clearing the goal makes home the next point that
// Update heads for.
void AI_DogActivities::PickUp() {
  _isFollowing = false;
  _targetPosition.reset();
  _aiMoving = false;
  _isRunning = false;
  engine::Transform* ball = _followTarget.Get();
  if (!ball) return;
  // Read before the ball is moved under the mouth; the third arrival hands the ball back to this
  // parent.
  _exerciseActivityTransform = ball->parent();
  // The exercise's ball counts its bounces; it reads them from the dog's
  // "Exercise_DogArrivedWithBall" (0 for a ball that counts none).
  const ThrowableObject* throwable = ball->gameObject()->GetComponent<ThrowableObject>();
  _ballCollisions = throwable ? throwable->GetCollisions() : 0;
  if (engine::Transform* mouth = mouthSpot.Get()) {
    ball->SetParent(mouth, false);
    ball->SetLocalPosition(engine::Vector3::Zero());
  }
  // A kinematic body without gravity stays where the mouth carries it; otherwise physics would
  // keep moving the ball.
  if (engine::Rigidbody* body = _followTargetRigidbody.Get()) {
    body->isKinematic = true;
    body->useGravity = false;
    body->velocity = engine::Vector3::Zero();
  }
}

void AI_DogActivities::ArrivedWithBall() {
  // Update reaches this method from two branches; the flag lets it run once for each fetch.
  if (!_isComingBackWithBall) return;
  DogAnimator* dog = _dogAnimator.Get();
  if (dog) dog->ExerciseActivitySetMovement(false);
  _isComingBackWithBall = false;
  Notifications<int>::Invoke(UsedEvents::Exercise_DogArrivedWithBall, _ballCollisions);
  _aiMoving = false;
  _ballCont += 1;
  engine::Transform* ball = _followTarget.Get();
  // The count goes 1, 2, 3. The first two arrivals keep the ball in the mouth and call the owner;
  // the third resets the count, releases the ball and ends the exercise.
  if (_ballCont > 2) {
    _ballCont = 0;
    if (ball) {
      ball->SetParent(_exerciseActivityTransform.Get(), true);
      if (auto* throwable = ball->gameObject()->GetComponent<ThrowableObject>()) throwable->EnablePhysics();
      if (engine::Rigidbody* body = _followTargetRigidbody.Get()) {
        // This must precede the push, since forces do not move a kinematic body.
        body->isKinematic = false;
        body->useGravity = true;
        body->AddForce(transform()->forward() * 50);
      }
    }
    if (!HasMethod("DelayActivityFinished"))
      RegisterMethod("DelayActivityFinished",
                     std::function<void()>([] { Notifications<>::Invoke(UsedEvents::ActivityFinished_Exercise); }));
    Invoke("DelayActivityFinished", 2);
    if (dog) {
      dog->SetTransitionEnabled(1);
      dog->OpenMouth(false);
    }
  } else {
    if (dog) {
      dog->StopLookAt();
      dog->SetTransitionEnabled(1);
      dog->CallOwner(true);
    }
    // It stays in the mouth.
    if (ball)
      if (auto* throwable = ball->gameObject()->GetComponent<ThrowableObject>()) throwable->DisablePhysics();
  }
  // The ball is still close to the mouth, so a target left in place could be picked up again by
  // Update in the next frame.
  _followTarget = nullptr;
}

// Update keeps running during the wait, but it cleared _haveToEat before starting this routine, so
// the meal does not start twice. The goal is reset only at the end, which holds the dog at the
// bowl until then and afterwards sends it home.
engine::Routine AI_DogActivities::Eat() {
  _eating = true;
  if (DogAnimator* dog = _dogAnimator.Get())
    if (engine::Animator* a = dog->animator()) a->SetTrigger("StartEat");
  Notifications<>::Invoke(UsedEvents::Bowl_StartEating);
  if (DogSounds* sounds = _dogSounds.Get()) sounds->PlayEatingSound();
  co_await engine::WaitForSeconds{GlobalVariables::timeEating};
  // Looked up again, because the dog's animator may have been destroyed during the wait.
  if (DogAnimator* dog = _dogAnimator.Get())
    if (engine::Animator* a = dog->animator()) a->SetTrigger("StopEat");
  _eating = false;
  Notifications<>::Invoke(UsedEvents::ActivityFinished_Food);
  if (DogSounds* sounds = _dogSounds.Get()) sounds->StopEatingSound();
  _targetPosition.reset();
}

// Follows the same steps as Eat and uses the same animator triggers; the events, sounds and
// duration differ.
engine::Routine AI_DogActivities::Drink() {
  _eating = true;
  if (DogAnimator* dog = _dogAnimator.Get())
    if (engine::Animator* a = dog->animator()) a->SetTrigger("StartEat");
  Notifications<>::Invoke(UsedEvents::Bowl_StartDrinking);
  if (DogSounds* sounds = _dogSounds.Get()) sounds->PlayDrinkingSound(false);
  co_await engine::WaitForSeconds{GlobalVariables::timeDrinking};
  if (DogAnimator* dog = _dogAnimator.Get())
    if (engine::Animator* a = dog->animator()) a->SetTrigger("StopEat");
  _eating = false;
  Notifications<>::Invoke(UsedEvents::ActivityFinished_Water);
  if (DogSounds* sounds = _dogSounds.Get()) sounds->StopDrinkingSound(false);
  _targetPosition.reset();
}

engine::Routine AI_DogActivities::LookForPath() {
  // Both positions are read after this wait, so the request uses where the dog and the ball are
  // then. The ball may also be gone by that time.
  co_await engine::NextFrame{};
  const engine::Vector3 from = transform()->position();
  const engine::Transform* ball = _followTarget.Get();
  if (!ball) co_return;
  AskPath(from, Flat(ball->position(), from.y));
}

// The order of the steps matters: the ball may change the goal, the route check then judges that
// goal, and only after it is clear whether the follower or this method moves the dog.
void AI_DogActivities::Update() {
  const float dt = engine::Time::DeltaTime();
  engine::Transform* self = transform();
  const engine::Vector3 position = self->position();
  DogAnimator* dog = _dogAnimator.Get();
  AI_MainMenu_Controller* follower = Follower();
  engine::Transform* ball = _followTarget.Get();
  const engine::Transform* mouth = mouthSpot.Get();

  // 1. The ball.
  if (_isFollowing && ball) {
    _elapsedTime += dt;
    // Past maxTimeFollowing the ball is put at the mouth, so the distance test just below succeeds
    // in the same frame and a ball out of reach cannot hold up the exercise.
    if (_elapsedTime > maxTimeFollowing && mouth) ball->SetPosition(mouth->position());
    if (mouth && engine::Vector3::Distance(mouth->position(), ball->position()) < 0.9f) {
      PickUp();
      if (follower) follower->isRunning = false;
      AskPath(position, _originalPosition);
      _isComingBackWithBall = true;
      // The route check below can reverse this in the same frame: if the line home is free, it
      // clears the path and the dog walks by itself.
      _aiMoving = true;
      LookAtCamera();
    } else {
      const engine::Vector3 m = mouth ? mouth->position() : position;
      // Subtracts the mouth's offset from the body, so that the mouth ends up over the ball. With
      // the dog at x = 0, its mouth at 0.5 and the ball at 4, the body heads for 3.5.
      const engine::Vector3 reach{ball->position().x - (m.x - position.x), position.y,
                                  ball->position().z - (m.z - position.z)};
      _targetPosition = reach;
      _targetLookAt = reach;
    }
  } else if (_isComingBackWithBall) {
    const float home = engine::Vector3::Distance(position, _originalPosition);
    // Close to home the follower hands over, so that step 5 can bring the dog to the exact spot
    // and turn it.
    if (home < 0.9f) _aiMoving = false;
    const engine::Transform* parent = self->parent();
    const engine::Vector3 parentForward = parent ? parent->forward() : engine::Vector3::Forward();
    // A dot product of 0.98 allows about 11 degrees. The facing is compared with the parent's
    // forward, or the world's without a parent, while step 5 turns the dog to its rotation at
    // Start; the two must agree for the arrival to count.
    if (home < 0.1f && engine::Vector3::Dot(self->forward(), parentForward) > 0.98f) ArrivedWithBall();
  } else if (ball && !_isFollowing) {
    const engine::Rigidbody* body = _followTargetRigidbody.Get();
    const float ballSpeed = body ? body->velocity.Magnitude() : 0;
    if (mouth && engine::Vector3::Distance(mouth->position(), ball->position()) < 0.9f && ballSpeed < maxBallSpeed) {
      PickUp();
      LookAtCamera();
      // Drops the pending DelayFollowTarget, which would otherwise start a chase after the
      // pick-up. It has to come before ArrivedWithBall, because that may schedule
      // DelayActivityFinished, which must survive.
      CancelInvoke();
      // ArrivedWithBall returns at once without this flag.
      _isComingBackWithBall = true;
      ArrivedWithBall();
    }
  }

  // 2. The route.
  const engine::Vector3 point = _targetPosition ? *_targetPosition : _originalPosition;
  if (CheckFreeRouteToTarget(point)) {
    if (_aiMoving) {
      _aiMoving = false;
      if (follower) follower->ClearPath();
    }
  } else if (_isFollowing) {
    if (_aiMoving) {
      // The ball can move, so the path is refreshed: first after 0.5 s, then every 1.5 s while the
      // line stays blocked.
      _elapsedTimeAIFollowing -= dt;
      if (_elapsedTimeAIFollowing <= 0) {
        StartRoutine(LookForPath());
        _elapsedTimeAIFollowing = 1.5f;
      }
    } else {
      // First blocked frame of the chase: the follower takes over and a path is requested without
      // waiting for the timer.
      _aiMoving = true;
      if (follower) follower->isRunning = true;
      StartRoutine(LookForPath());
      _elapsedTimeAIFollowing = 0.5f;
    }
  }

  // 3. The follower walks the path.
  if (_aiMoving) return;

  const float speedNow = _isRunning ? speedMovement : speedWalkMovement;
  if (_targetPosition) {
    // 4. Toward the goal.
    const engine::Vector3 d = Capped(*_targetPosition - position);
    // Capped shortens only vectors longer than 1, so below that this is still the true distance to
    // the goal.
    if (d.Magnitude() < 0.2f) {
      const engine::Vector3 toLook = (_targetLookAt - position).Normalized();
      // Within about 18 degrees of the bowl. Until then the dog turns on the spot and the meal
      // waits.
      if (engine::Vector3::Dot(self->forward(), toLook) > 0.95f) {
        if (_haveToDrink) {
          _haveToDrink = false;
          StartRoutine(Drink());
        } else if (_haveToEat) {
          _haveToEat = false;
          StartRoutine(Eat());
        }
      } else {
        TurnToward(_targetLookAt);
      }
    } else if (dog) {
      dog->OverrideMovementAnimation(_isRunning ? 0.6f : 0.4f);
    }
    // The dog's legs move it: only while its animation walks or runs.
    const engine::Animator* animator = dog ? dog->animator() : nullptr;
    // Without an animator the state is empty, and the dog does not move toward its goal.
    const std::string_view state = animator ? animator->CurrentStateName(0) : std::string_view{};
    if (state == "Walk" || state == "Run") {
      self->SetPosition(position + d * (dt * speedNow));
      TurnToward(_targetLookAt);
    }
    return;
  }
  // 5. Home.
  const engine::Vector3 d = Capped(_originalPosition - position);
  // Unlike the walk to a goal, the way home does not wait for a walking animation.
  self->SetPosition(position + d * (dt * speedNow));
  if (d.Magnitude() > 0.2f) {
    if (dog) dog->OverrideMovementAnimation(_isRunning ? 0.6f : 0.4f);
    TurnToward(_originalPosition);
  } else {
    // Near home the direction to the spot says little, so the dog turns to its original rotation
    // instead.
    self->SetRotation(engine::Slerp(self->rotation(), _originalRotation, dt * speedRotation));
  }
}

// --- AI_MainMenu_Controller ---

void AI_MainMenu_Controller::Awake() {
  _dogAnimator = gameObject()->GetComponentInChildren<DogAnimator>(true);
  // Overwrites any value set on the component before Awake.
  maxTimeOnPoint = GlobalVariables::maxTimeOnPoint;
  _pathWaypoints.clear();
  _pathWaypoints.reserve(14);
}

void AI_MainMenu_Controller::OnEnable() { Subscribe(true); }
void AI_MainMenu_Controller::OnDisable() { Subscribe(false); }

void AI_MainMenu_Controller::Subscribe(bool add) {
  if (add == _subscribed) return;
  _subscribed = add;
  using Path = Notifications<int, AStar::GridPath>;
  const auto path = Path::Handler::Bind<&AI_MainMenu_Controller::OnPathReceived>(this);
  // This listener takes a position under AI_FollowBall, while AI_DogActivities takes a Transform
  // under the same event.
  const auto follow = Callback<engine::Vector3>::Bind<&AI_MainMenu_Controller::FollowTargetPoint>(this);
  if (add) {
    Path::AddListener(UsedEvents::IA_ReceivePath, path);
    Notifications<engine::Vector3>::AddListener(UsedEvents::AI_FollowBall, follow);
  } else {
    Path::RemoveListener(UsedEvents::IA_ReceivePath, path);
    Notifications<engine::Vector3>::RemoveListener(UsedEvents::AI_FollowBall, follow);
  }
}

std::optional<engine::Vector3> AI_MainMenu_Controller::CurrentWaypoint() const {
  if (_pathWaypoints.empty()) return std::nullopt;
  return _pathWaypoints.front();
}

void AI_MainMenu_Controller::GetPathFromTo(engine::Vector3 desired) {
  GridGenerator::FountainPathRequestData request;
  request.playerID = playerID;
  request.costType = GridGenerator::CostConversionType::NONE;
  request.originalPosition = transform()->position();
  request.destination = desired;
  Notifications<GridGenerator::FountainPathRequestData>::Invoke(UsedEvents::IA_AskFontPath, request);
}

void AI_MainMenu_Controller::GetNewPath() {
  Notifications<int, engine::Vector3>::Invoke(UsedEvents::IA_AskPath, playerID, transform()->position());
}

void AI_MainMenu_Controller::SetFirstOwner(int playerNumber) {
  playerID = playerNumber;
  isOwner = true;
}

// A new path replaces the old one and restarts the timer. Positions are copied, so the nodes are
// not needed later. An empty path still sets _followingPath, so the next Update reports an
// arrival.
void AI_MainMenu_Controller::OnPathReceived(int player, const AStar::GridPath& path) {
  if (player != playerID) return;
  _elapsedTimeTryingToReachPoint = 0;
  _pathWaypoints.clear();
  for (const AStar::GridNode* node : path)
    if (node) _pathWaypoints.push_back(node->position);
  _followingPath = true;
}

void AI_MainMenu_Controller::Update() {
  if (!isOwner) return;
  const float dt = engine::Time::DeltaTime();
  engine::Transform* self = transform();
  const engine::Vector3 position = self->position();
  if (!_pathWaypoints.empty()) {
    if (_elapsedTimeTryingToReachPoint < maxTimeOnPoint) {
      _elapsedTimeTryingToReachPoint += dt;
      _movementDirection = Capped(_pathWaypoints.front() - position);
      if (DogAnimator* dog = _dogAnimator.Get()) dog->OverrideMovementAnimation(isRunning ? 1.0f : 0.4f);
      // The distance is taken before this frame's step, so a waypoint reached by the step is
      // dropped in the next frame.
      if (engine::Vector3::Distance(_pathWaypoints.front(), position) < kReached) {
        _pathWaypoints.erase(_pathWaypoints.begin());
        _elapsedTimeTryingToReachPoint = 0;
      }
    } else {
      // No waypoint holds the dog longer than maxTimeOnPoint.
      _pathWaypoints.erase(_pathWaypoints.begin());
      _elapsedTimeTryingToReachPoint = 0;
    }
  } else if (_followingPath) {
    // Cleared before the event goes out, so the arrival is announced once, and a path delivered by
    // a listener during the event keeps the flag it sets.
    _followingPath = false;
    // Until this point the last direction stays in force, and the dog would go on walking without
    // waypoints.
    _movementDirection = engine::Vector3::Zero();
    _elapsedTimeTryingToReachPoint = 0;
    Notifications<>::Invoke(UsedEvents::AI_Arrived_Destination);
  }
  desiredPosition = position + _movementDirection * ((isRunning ? speed : speedWalk) * dt);
  self->SetPosition(desiredPosition);
  // A zero direction gives no facing to turn to, so a standing dog keeps its rotation.
  if (!IsZero(_movementDirection)) {
    const engine::Quaternion to = engine::LookRotation(_movementDirection, engine::Vector3::Up());
    self->SetRotation(engine::Slerp(self->rotation(), to, dt * 4));
  }
}
