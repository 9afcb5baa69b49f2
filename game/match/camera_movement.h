#pragma once
// The match camera: the arena's intro flight (an animation), an optional
// sweep to a view of all players, a close-up of the local dog that travels
// to the play view, the follow view within bounds during play, a close-up
// of the dog when it uses some skills, and a slow move to a fixed pose at
// the end. It follows one dog, the one SetPlayer names.

#include <vector>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"

class DogAnimator;

class CameraMovement : public engine::Component {
 public:
  enum class CameraPhase { NONE = 0, INTRO_ANIMATION = 1, INTRO_ALL_PLAYERS = 2, FOLLOW_PLAYER = 3, SKILL = 4, TIMEOUT = 5 };
  enum class CameraSkillPhase { NONE = 0, INTRO = 1, END = 2 };

  // Authored.
  engine::Vector3 cameraOffset;
  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
  float deltaFactor = 1;
  float gameplayFOV = 60;
  float xAngle = 45;
  float timeInitialStop = 0, timeTravelling = 0, timeWaitingAfter = 0;
  engine::Vector3 playerOffsetClose;
  engine::Vector3 allPlayersPosition, allPlayersRotation;
  float allPlayersTransitionTime = 1;
  engine::Ref<engine::Transform> timeOutCameraPosition;
  float timeOutMovementSpeed = 1, timeOutRotationSpeed = 10;

  void SetPlayer(engine::Transform* player) { _playerTransform = player; }
  void HackCamera(engine::Transform* player);
  void StartFirstPhase();
  void StartSecondPhase();
  void StartThirdPhase();
  void StartTimeOutCamera() { _cameraState = CameraPhase::TIMEOUT; }
  void SkillActivated(float distanceFromDog, float angleFromDog, float waitTime, float speedZoomIn, float speedZoomOut);
  void SkillActivated(float distanceFromDog, float angleFromDog, float waitTime, float speedZoomIn, float speedZoomOut,
                      bool hasOffsetWaiting);
  void SkillActivated(float distanceFromDog, float angleFromDog, float waitTime, float speedZoomIn, float speedZoomOut,
                      float offsetZoomIn, float offsetWaiting);
  void SkillActivated(float distanceFromDog, float angleFromDog, float waitTime, float speedZoomIn, float speedZoomOut,
                      float offsetZoomIn, float offsetWaiting, bool hasOffsetWaiting);

  CameraPhase State() const { return _cameraState; }
  CameraSkillPhase SkillPhase() const { return _currentSkillPhase; }
  engine::Vector3 DesiredPosition() const { return _desiredPosition; }
  engine::Quaternion DesiredRotation() const { return _desiredRotation; }

  // The yaw of a rotation in degrees: the heading of its forward axis.
  static float YawDegrees(engine::Quaternion rotation);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Routine CameraToPlayer();
  engine::Routine CameraMoveToSecondPhase();
  engine::Routine CameraSkillMovementWait();
  engine::Vector3 MouthPoint() const;
  void ClampDesired();

  engine::Vector3 _desiredPosition;
  engine::Quaternion _desiredRotation;
  engine::Ref<engine::Transform> _playerTransform;
  engine::Vector3 _firstPosition;
  engine::Quaternion _firstRotation;
  float _distanceFromDog = 5;
  float _angleFromDog = 35;
  float _speedCameraZoomIn = 1.5f, _speedCameraZoomOut = 1.5f;
  float _timeWaitingOnDog = 1.5f;
  bool _hasOffsetWaiting = true;
  float _offsetDistanceToDogWaiting = 0, _offsetDistanceToDogZoomIn = 0;
  engine::Ref<DogAnimator> _dogAnimator;
  CameraSkillPhase _currentSkillPhase = CameraSkillPhase::NONE;
  CameraPhase _cameraState = CameraPhase::NONE;
  engine::Ref<engine::Camera> _cam;
};

// The intro flight's path: while the camera's animator plays the flight
// state, the camera is placed along authored keys at the state's time.
class CameraIntroFlight : public engine::Component {
 public:
  struct Key {
    float time = 0;  // normalised, 0..1, increasing
    engine::Vector3 position;
    engine::Vector3 euler;
  };
  static constexpr const char* kState = "IntroFlight";
  std::vector<Key> keys;

 protected:
  void LateUpdate() override;
};

// The behaviour on the intro flight's state: once its normalised time
// passes 1 it raises "OnFinishedLevelCameraIntro" and switches the
// animator off, so it fires once.
class OnCameraIntroFinished : public engine::StateMachineBehaviour {
 public:
  void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& info, int layer) override;
};
