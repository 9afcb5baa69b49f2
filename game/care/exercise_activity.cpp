/*
 * Lets the player flick a ball for the dog, scores the returns and turns the camera after the dog.
 * Configure builds an inactive ball template, StartActivity copies it, and SetDog must come after
 * that because it points the dog's gaze at the copy. A press on the ball calls
 * StartThrowingObject; a long enough drag ends in Throw and then DraggablePlaced, which sends the
 * dog off by notification. The replies are notifications too: DogArrivedWithBall scores the fetch
 * and DogCalling makes the ball throwable again. EndActivity destroys the copy and gives the dog
 * its earlier feeling back.
 */
#include "game/care/exercise_activity.h"

#include <cmath>

#include "engine/app/log.h"
#include "engine/input/input.h"
#include "engine/input/pointer_event.h"
#include "engine/math/euler.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/home_yard.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/arena/arena.h"

namespace {

// An angle read in [0, 360) as (-180, 180].
float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

// Stays silent when there is no sound manager or no clip, so callers need not check for either.
void PlayAt(const Zelvo::Sound::AudioClipWrapperPtr& clip, engine::Vector3 at) {
  if (Zelvo::Sound::SoundManager* sounds = Comp::MainGame::soundManager; sounds && clip) sounds->PlayFX(clip, false, at);
}

}  // namespace

// --- ThrowableObject ---

void ThrowableObject::Start() {
  _camera = engine::Camera::main();
  _rigidBody = gameObject()->GetComponent<engine::Rigidbody>();
  _originalPosition = transform()->position();
  _enabled = true;
  // The activity is looked up once, through the parent, so the ball must already hang under it
  // when Start runs; StartActivity makes its copy there.
  if (engine::Transform* parent = transform()->parent())
    _currentActivity = parent->gameObject()->GetComponent<ExerciseActivity>();
}

void ThrowableObject::OnMouseDown(const engine::PointerEventData& pointer) {
  _previousPosition = pointer.position;
  if (!_enabled) return;
  if (ExerciseActivity* activity = _currentActivity.Get()) activity->StartThrowingObject();
}

void ThrowableObject::OnMouseDrag(const engine::PointerEventData& pointer) {
  if (!_enabled) return;
  // Counted before the ray is cast, so the time grows even while the finger is off the surface.
  _draggingTime += engine::Time::DeltaTime();
  if (const engine::Camera* camera = _camera.Get()) {
    const engine::Ray ray = camera->ScreenPointToRay({pointer.position.x, pointer.position.y, 0});
    // The ray meets only the drag layer, and the activity's plane on it is active only while the
    // button is down. On a miss the ball stays where it is.
    if (auto hit = engine::Physics::Raycast(ray, kRayLength, engine::LayerMask::GetMask({"DraggableSurface"})))
      transform()->SetPosition(hit->point);
  }
  // Off the surface too: the swipe at release is the finger's last move.
  _previousPosition = pointer.position;
}

void ThrowableObject::OnMouseUp(const engine::PointerEventData& pointer) {
  // The time is not cleared on this early return, so short drags add up: with minDragTime 0.2, a
  // drag of 0.15 s throws nothing, and another of 0.1 s makes 0.25 s and throws.
  if (!_enabled || _draggingTime < minDragTime) return;  // too short: it stays, still ready
  Throw(pointer.position - _previousPosition);
  if (ExerciseActivity* activity = _currentActivity.Get()) activity->DraggablePlaced();
}

// With the default factors a swipe of (40, 100) gives t = 100 / 200 = 0.5 and the force (20, 225,
// 325). Only the upward part is limited; the sideways force grows with the swipe without end.
engine::Vector3 ThrowableObject::ForceOf(engine::Vector2 d) const {
  const float t = d.y / kFullSwipe;  // the lerps clamp it: a downward swipe throws softest
  return {xForceFactor * d.x, engine::Lerp(minYForce, maxYForce, t), engine::Lerp(minZForce, maxZForce, t)};
}

void ThrowableObject::Throw(engine::Vector2 swipe) {
  _draggingTime = 0;
  // From here until EnableDraggable the ball ignores touches, so it cannot be grabbed in flight.
  _enabled = false;
  // The body must be freed before the force is added, since a kinematic body is not moved by
  // forces.
  EnablePhysics();
  _lastForce = ForceOf(swipe);
  if (engine::Rigidbody* body = _rigidBody.Get()) body->AddForce(*_lastForce);
}

// Counts every contact, the floor's included, except those with the dog's touch zones and objects
// tagged Player. Throw does not clear the count; only DisablePhysics does, so it must run between
// two throws for the second to count from zero.
void ThrowableObject::OnCollisionEnter(const engine::Collision& collision) {
  const engine::GameObject* other = collision.gameObject();
  if (!other) return;
  if (other->layer() == engine::LayerMask::NameToLayer("TouchZone") || other->CompareTag("Player")) return;
  ++_numCollisions;
}

void ThrowableObject::EnablePhysics() {
  if (engine::Rigidbody* body = _rigidBody.Get()) {
    body->isKinematic = false;
    body->useGravity = true;
  }
}

void ThrowableObject::DisablePhysics() {
  if (engine::Rigidbody* body = _rigidBody.Get()) {
    body->isKinematic = true;
    body->useGravity = false;
    // Otherwise the old speed would still be on the body when EnablePhysics frees it for the next
    // throw.
    body->velocity = engine::Vector3::Zero();
  }
  _numCollisions = 0;
}

// Invoke finds its target by name, so the overload without arguments is registered first, and only
// once per ball.
void ThrowableObject::DisablePhysics(float time) {
  if (!HasMethod("DisablePhysics")) RegisterMethod("DisablePhysics", std::function<void()>([this] { DisablePhysics(); }));
  Invoke("DisablePhysics", time);
}

// Leaves the touch state and the drag time alone: a thrown ball put back this way still needs
// EnableDraggable before it can be dragged.
void ThrowableObject::Reset() {
  DisablePhysics();
  transform()->SetPosition(_originalPosition);
}

// --- CheckCollisionWith ---

void CheckCollisionWith::Start() {
  if (!ballCollisionSound) engine::Log::Error("ballCollisionSound not found!");
}

// Called when the activity starts and again at each accepted press, so a mark left by one throw
// does not count for the next.
void CheckCollisionWith::CheckWith(engine::Collider* c) {
  _colliderToCheckWith = c;
  _hasCollisioned = false;
}

void CheckCollisionWith::Bounce() { PlayAt(ballCollisionSound, transform()->position()); }

// Any trigger not tagged Player makes the bounce sound, the watched volume included, but only the
// watched one sets the mark. The mark then stays until CheckWith is called again.
void CheckCollisionWith::OnTriggerEnter(engine::Collider* other) {
  if (!other || other->CompareTag("Player")) return;
  Bounce();
  if (other == _colliderToCheckWith.Get()) _hasCollisioned = true;
}

void CheckCollisionWith::OnCollisionEnter(const engine::Collision& collision) {
  if (const engine::GameObject* other = collision.gameObject(); other && !other->CompareTag("Player")) Bounce();
}

// --- ExerciseActivity ---

void ExerciseActivity::Configure(const CareSettings& settings, const HomeYard& yard) {
  const CareSettings::Exercise& e = settings.exercise;
  engine::GameObject* self = gameObject();
  spawnPoint = engine::tree::Child(self, "Ball Spawn")->transform();
  spawnPoint->SetPosition(e.ballSpawn);
  xpSpawn = engine::tree::Child(self, "XP Spawn")->transform();
  xpSpawn->SetPosition(e.ballSpawn + engine::Vector3::Up() * 1.5f);
  rewardTemplate = MakeRewardTemplate(transform(), settings);
  cameraAngle = e.cameraAngle;

  // A plane on the drag layer at the ball's height, near the camera.
  engine::GameObject* surface = engine::tree::Child(self, "Ball Drag Surface");
  surface->transform()->SetPosition(e.surfaceCenter);
  surface->SetLayer(Arena::EnsureLayer("DraggableSurface"));
  surface->AddComponent<engine::PlaneCollider>()->SetSize({e.surfaceSize.x, e.surfaceSize.z});
  surface->SetActive(false);
  draggableSurface = surface;

  engine::GameObject* wall = engine::tree::Child(self, "Two Bones Volume");
  wall->transform()->SetPosition(e.twoXPWallCenter);
  auto* box = wall->AddComponent<engine::BoxCollider>();
  box->SetSize(e.twoXPWallSize);
  // As a trigger the volume notices the ball passing through without stopping it.
  box->SetIsTrigger(true);
  twoXPWall = box;

  engine::GameObject* ball = engine::tree::Child(self, "Ball");
  // The template itself stays inactive and is never thrown; StartActivity switches on its copy.
  ball->SetActive(false);
  ball->AddComponent<engine::SphereCollider>()->SetRadius(e.ballRadius);
  auto* body = ball->AddComponent<engine::Rigidbody>();
  body->SetMass(e.ballMass);
  body->bounciness = e.bounciness;
  body->friction = e.friction;
  body->isKinematic = true;  // it lies still until thrown
  body->useGravity = false;
  body->SetSimulated(true);
  auto* throwable = ball->AddComponent<ThrowableObject>();
  throwable->xForceFactor = e.xForceFactor;
  throwable->minYForce = e.minYForce;
  throwable->maxYForce = e.maxYForce;
  throwable->minZForce = e.minZForce;
  throwable->maxZForce = e.maxZForce;
  throwable->minDragTime = e.minDragTime;
  ball->AddComponent<CheckCollisionWith>()->ballCollisionSound = CareSound("ball_bounce", 0.3f);
  ballTemplate = ball;
  throwBallSound = CareSound("ball_throw", 0.4f);

  if (engine::Camera* camera = engine::Camera::main()) cameraTransform = camera->transform();
  else if (yard.camera) cameraTransform = yard.camera->transform();
  // Must follow the lines that set cameraAngle and cameraTransform, because the yaw limits are
  // worked out from both.
  RecordCamera();
}

void ExerciseActivity::RecordCamera() {
  const engine::Transform* camera = cameraTransform.Get();
  if (!camera) return;
  _originalRotation = camera->rotation();
  // As read: x in [0, 360), not normalised; the yaw in (-180, 180].
  _rotationX = engine::EulerAngles(camera->rotation()).x;
  _rotationY = Signed(engine::EulerAngles(camera->localRotation()).y);
  _rotationZ = engine::EulerAngles(camera->rotation()).z;
  _minCameraRotationY = _rotationY - cameraAngle;
  _maxCameraRotationY = _rotationY + cameraAngle;
  _cameraRecorded = true;
}

void ExerciseActivity::Start() {
  using Zelvo::Callback;
  using Zelvo::Notifications;
  Keep(Notifications<>::Connect(UsedEvents::ActivityFinished_Exercise, Callback<>(this, [this] { ActivityCompleted(); })));
  Keep(Notifications<int>::Connect(UsedEvents::Exercise_DogArrivedWithBall,
                                   Callback<int>(this, [this](int n) { DogArrivedWithBall(n); })));
  Keep(Notifications<>::Connect(UsedEvents::Activity_Exercise_Dog_Arrived, Callback<>(this, [this] { DogCalling(); })));
  // Catches the case where Configure had no camera to record; RecordCamera sets the flag only when
  // it has read one.
  if (!_cameraRecorded) RecordCamera();
}

void ExerciseActivity::StartActivity() {
  currentActivity = ActivityType::Exercise;
  gameObject()->SetActive(true);
  const engine::GameObject* original = ballTemplate.Get();
  const engine::Transform* spawn = spawnPoint.Get();
  if (!original || !spawn) {
    engine::Log::Error("ExerciseActivity: no ball template or spawn point; the exercise has no ball");
  } else {
    engine::GameObject* ball =
        engine::GameObject::Instantiate(*original, spawn->position(), engine::Quaternion::Identity(), transform());
    ball->SetActive(true);
    _instance = ball;
    _instanceTransform = ball->transform();
    _instanceThrowableObject = ball->GetComponent<ThrowableObject>();
    _instanceCheckCollision = ball->GetComponent<CheckCollisionWith>();
    if (CheckCollisionWith* check = _instanceCheckCollision.Get()) check->CheckWith(twoXPWall.Get());
  }
  _contBall = 0;
  _totalBonesticksEarned = 0;
  _xpValue = 1;
  ReportStart("Exercise", std::make_unique<Analytics_Events::Activity_Exercise_Start>());
}

void ExerciseActivity::SetDog(DogAnimator* dog, DogSounds* dogSounds) {
  _currentDogAnimator = dog;
  _currentDogSounds = dogSounds;
  if (!dog) {
    engine::Log::Warning("ExerciseActivity: no dog bound to the exercise");
    return;
  }
  _previousFeelState = dog->GetFeelingState();
  // Needs the ball that StartActivity made, so the dog is bound after the activity has started.
  dog->StartLookAt(_instanceTransform.Get(), engine::Vector3::Zero());
  if (auto* zones = dog->gameObject()->GetComponent<DogTouchableZones>()) {
    zones->SetActiveWashColliders(false);
    zones->SetActiveExerciseColliders(true);
  }
}

void ExerciseActivity::EnableDraggableSurface(bool isEnabled) {
  if (engine::GameObject* surface = draggableSurface.Get()) surface->SetActive(isEnabled);
}

void ExerciseActivity::Update() {
  // The drag plane exists for rays only between press and release.
  if (engine::Input::GetMouseButtonDown(0)) EnableDraggableSurface(true);
  else if (engine::Input::GetMouseButtonUp(0)) EnableDraggableSurface(false);

  engine::Transform* camera = cameraTransform.Get();
  DogAnimator* dog = _currentDogAnimator.Get();
  if (!camera || !dog) return;
  const engine::Quaternion q0 = camera->rotation();
  // The camera covers a share of the remaining turn each frame, so it eases in: at 30 frames a
  // second t is about 0.067.
  const float t = 2 * engine::Time::DeltaTime();
  if (_cameraFollowDog) {
    const engine::Transform* head = dog->endHead.Get();
    const engine::Vector3 headPoint = (head ? head->position() : dog->transform()->position()) + dog->endHeadOffset;
    auto look = [&](engine::Vector3 at) {
      const engine::Vector3 forward = at - camera->position();
      if (forward.SqrMagnitude() > 1e-10f) camera->SetRotation(engine::LookRotation(forward, engine::Vector3::Up()));
    };
    // The camera itself is used for measuring: it is turned to the head to read the pitch, then to
    // the dog's own position to read the yaw. q0 was saved beforehand because both turns overwrite
    // the rotation.
    look(headPoint);
    const float pitch = Signed(engine::EulerAngles(camera->localRotation()).x);
    look(dog->transform()->position());
    const float yaw = Signed(engine::EulerAngles(camera->localRotation()).y);
    // With a start yaw of 10 and a cameraAngle of 25 the limits are -15 and 35, so a dog at yaw 50
    // gives 35. The pitch is capped at the starting one: from a start of 20, a head at 28 gives 20
    // and a head at 12 gives 12.
    camera->SetLocalRotation(engine::Quaternion::Euler(std::min(_rotationX, pitch),
                                                       std::clamp(yaw, _minCameraRotationY, _maxCameraRotationY), _rotationZ));
    const engine::Quaternion q1 = camera->rotation();
    camera->SetLocalRotation(engine::Slerp(q0, q1, t));
  } else {
    camera->SetRotation(engine::Slerp(q0, _originalRotation, t));
  }
}

void ExerciseActivity::StartThrowingObject() {
  if (DogAnimator* dog = _currentDogAnimator.Get()) {
    dog->CallOwner(false);
    dog->OpenMouth(false);
  }
  if (DogSounds* sounds = _currentDogSounds.Get()) {
    sounds->StopExcitedPant();
    sounds->StartExcitedPant();
  }
  if (engine::Transform* ball = _instanceTransform.Get()) {
    // Whatever the ball hangs under by now, it returns to the activity and keeps its place in the
    // world.
    ball->SetParent(transform(), true);
    if (DogAnimator* dog = _currentDogAnimator.Get()) dog->StartLookAt(ball, engine::Vector3::Zero());
  }
  if (CheckCollisionWith* check = _instanceCheckCollision.Get()) check->CheckWith(twoXPWall.Get());
  if (_contBall > 0) InstantiateCoin();
}

// Called by the ball after Throw, so it is already free when the dog is told to follow it. The
// camera follows the dog from here until the third arrival or the end of the activity.
void ExerciseActivity::DraggablePlaced() {
  if (DogSounds* sounds = _currentDogSounds.Get()) sounds->StopExcitedPant();
  if (_instanceTransform.Get()) PlayAt(throwBallSound, _instanceTransform->position());
  _cameraFollowDog = true;
  Zelvo::Notifications<engine::Transform*>::Invoke(UsedEvents::AI_FollowBall, _instanceTransform.Get());
}

void ExerciseActivity::DogArrivedWithBall(int numCollisions) {
  ++_contBall;
  int bones = GlobalVariables::exercise_XP_1;
  const CheckCollisionWith* check = _instanceCheckCollision.Get();
  // Tested first, so a ball that touched nothing earns the top value even if it also passed
  // through the volume. Three fetches, one untouched, one through the volume after a bounce and
  // one merely bounced, total 3 + 2 + 1 = 6.
  if (numCollisions == 0) bones = GlobalVariables::exercise_XP_3;
  else if (check && check->HasCollisioned()) bones = GlobalVariables::exercise_XP_2;
  _totalBonesticksEarned += bones;
  _xpValue = bones;
  // The third fetch gets its popup here instead of at a press on the ball, and the camera starts
  // easing back to its first rotation.
  if (_contBall == 3) {
    InstantiateCoin();
    _cameraFollowDog = false;
  }
}

void ExerciseActivity::DogCalling() {
  if (ThrowableObject* ball = _instanceThrowableObject.Get()) ball->EnableDraggable();
}

void ExerciseActivity::InstantiateCoin() {
  const engine::GameObject* popup = rewardTemplate.Get();
  engine::Transform* parent = xpSpawn.Get();
  if (!popup || !parent) {
    engine::Log::Warning("ExerciseActivity: no reward template or popup spawn; the fetch's bones are not paid");
    return;
  }
  engine::GameObject* copy = engine::GameObject::Instantiate(*popup, parent);
  copy->transform()->SetLocalPosition(engine::Vector3::Zero());
  // The value is set while the copy is still to be switched on, so the popup has its amount when
  // it appears.
  if (auto* gain = copy->GetComponent<Gain_SoftCoin>()) gain->SetValue(_xpValue);
  copy->SetActive(true);
}

// Reports the total and snaps the camera back without easing. The ball and the dog's state are
// left to EndActivity.
void ExerciseActivity::ActivityCompleted() {
  ReportFinish(DogHealth::HealthStates::OUT_OF_FIT, "Exercise", _totalBonesticksEarned);
  if (engine::Transform* camera = cameraTransform.Get()) camera->SetRotation(_originalRotation);
}

// Can also be called without ActivityCompleted, when the player leaves early; nothing is reported
// then.
void ExerciseActivity::EndActivity() {
  if (engine::GameObject* ball = _instance.Get()) engine::World::Get().Destroy(ball);
  _instance = nullptr;
  _instanceTransform = nullptr;
  _instanceThrowableObject = nullptr;
  _instanceCheckCollision = nullptr;
  // Popups still showing hang under xpSpawn, a child of this object, so they are disabled along
  // with it.
  gameObject()->SetActive(false);
  _cameraFollowDog = false;
  if (DogAnimator* dog = _currentDogAnimator.Get()) {
    // Puts back the feeling that SetDog saved, so SetDog must have run with this dog first.
    dog->SetFeelingState(_previousFeelState);
    dog->StopLookAt();
    dog->EndExerciseActivity();
  }
}
