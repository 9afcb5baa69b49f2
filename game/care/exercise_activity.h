#pragma once
// Fetch with the home dog: a ball lies at the spawn point; the player drags
// it on the drag surface and flicks it; the physics step throws it with a
// force from the last frame's swipe, the camera turns to follow the dog,
// and the home dog (AI_DogActivities) chases it and brings it back. A
// fetch is worth 3 bones when the ball touched nothing counted before the
// dog had it, 2 when it passed through the two-bones volume, else 1, each
// paid by a reward popup. After the third fetch the dog drops the ball and
// "ActivityFinished_Exercise" ends the activity.
//
// The ball carries ThrowableObject (the drag, the throw, its collision
// count) and CheckCollisionWith (its bounce sound, the two-bones test).

#include <optional>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/care/dog_activity.h"
#include "game/foundation/dog_feelings.h"

class DogAnimator;
class DogSounds;
class ExerciseActivity;
struct CareSettings;
struct HomeYard;
namespace engine {
class Camera;
class Collider;
class GameObject;
class Rigidbody;
class Transform;
}

class ThrowableObject final : public engine::Cloneable<ThrowableObject> {
 public:
  // The drag's ray is short: only a surface near the camera carries the ball.
  static constexpr float kRayLength = 10;
  // An upward swipe of this many pixels in the last frame throws hardest.
  static constexpr float kFullSwipe = 200;

  float xForceFactor = 0.5f;  // sideways force per pixel of swipe
  float minYForce = 150, maxYForce = 300;
  float minZForce = 200, maxZForce = 450;
  float minDragTime = 0.2f;

  // The force (world) the swipe d (pixels) throws with; the physics body
  // takes it once, in the default force mode.
  engine::Vector3 ForceOf(engine::Vector2 swipe) const;
  void Throw(engine::Vector2 swipe);
  int GetCollisions() const { return _numCollisions; }
  // Free: not kinematic, falling.
  void EnablePhysics();
  // Carried: kinematic, not falling, the count cleared.
  void DisablePhysics();
  void DisablePhysics(float time);
  void EnableDraggable() { _enabled = true; }
  // Physics off, back where it started, no collisions.
  void Reset();

  bool Ready() const { return _enabled; }
  float DraggingTime() const { return _draggingTime; }
  // The force of the last throw, for the demonstration.
  std::optional<engine::Vector3> LastForce() const { return _lastForce; }

 protected:
  void Start() override;
  void OnMouseDown(const engine::PointerEventData& pointer) override;
  void OnMouseDrag(const engine::PointerEventData& pointer) override;
  void OnMouseUp(const engine::PointerEventData& pointer) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  float _draggingTime = 0;
  engine::Ref<engine::Rigidbody> _rigidBody;
  engine::Vector3 _originalPosition;
  engine::Ref<engine::Camera> _camera;
  engine::Vector2 _previousPosition;
  bool _enabled = false;
  engine::Ref<ExerciseActivity> _currentActivity;
  int _numCollisions = 0;
  std::optional<engine::Vector3> _lastForce;
};

class CheckCollisionWith final : public engine::Cloneable<CheckCollisionWith> {
 public:
  Zelvo::Sound::AudioClipWrapperPtr ballCollisionSound;

  // Watches c from now on, with its mark cleared.
  void CheckWith(engine::Collider* c);
  bool HasCollisioned() const { return _hasCollisioned; }

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void Bounce();
  engine::Ref<engine::Collider> _colliderToCheckWith;
  bool _hasCollisioned = false;
};

class ExerciseActivity final : public engine::Cloneable<ExerciseActivity, DogActivity> {
 public:
  engine::Ref<engine::GameObject> ballTemplate;
  engine::Ref<engine::Transform> spawnPoint;
  engine::Ref<engine::GameObject> rewardTemplate;
  engine::Ref<engine::Transform> xpSpawn;
  engine::Ref<engine::GameObject> draggableSurface;
  engine::Ref<engine::Transform> cameraTransform;
  float cameraAngle = 25;
  engine::Ref<engine::Collider> twoXPWall;
  Zelvo::Sound::AudioClipWrapperPtr throwBallSound;

  void StartActivity() override;
  void EndActivity() override;
  void ActivityCompleted() override;
  void DraggablePlaced() override;
  void DraggableNotPlaced() override {}
  void SetDog(DogAnimator* dog, DogSounds* dogSounds);
  void StartThrowingObject();
  void EnableDraggableSurface(bool isEnabled);

  // Builds the ball template, the spawn point, the popups' parent, the drag
  // surface and the two-bones volume under this activity from the yard's
  // values, and takes the yard's camera.
  void Configure(const CareSettings& settings, const HomeYard& yard);

  // For the demonstration and tests.
  engine::GameObject* Ball() const { return _instance.Get(); }
  ThrowableObject* BallThrow() const { return _instanceThrowableObject.Get(); }
  int Fetches() const { return _contBall; }
  int LastFetchBones() const { return _xpValue; }
  int TotalBones() const { return _totalBonesticksEarned; }
  bool CameraFollowsDog() const { return _cameraFollowDog; }
  float MinCameraYaw() const { return _minCameraRotationY; }
  float MaxCameraYaw() const { return _maxCameraRotationY; }
  float StartPitch() const { return _rotationX; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void DogArrivedWithBall(int numCollisions);
  void DogCalling();
  void InstantiateCoin();
  void RecordCamera();

  engine::Quaternion _originalRotation;
  float _rotationX = 0, _rotationY = 0, _rotationZ = 0;
  float _minCameraRotationY = 0, _maxCameraRotationY = 0;
  bool _cameraFollowDog = false;
  bool _cameraRecorded = false;
  engine::Ref<engine::GameObject> _instance;
  engine::Ref<engine::Transform> _instanceTransform;
  engine::Ref<ThrowableObject> _instanceThrowableObject;
  engine::Ref<CheckCollisionWith> _instanceCheckCollision;
  engine::Ref<DogAnimator> _currentDogAnimator;
  engine::Ref<DogSounds> _currentDogSounds;
  DogFeelings::FeelingStates _previousFeelState = DogFeelings::FeelingStates::HAPPY;
  int _contBall = 0;
  int _xpValue = 1;
  int _totalBonesticksEarned = 0;
};
