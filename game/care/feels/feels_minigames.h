#pragma once
// The five feels minigames: pet (a hand held over the dog's touch zones),
// love (a heart held on its head), bone (a bone lined up with its mouth as
// the camera sees it), stick (the dog plays through its stick celebration)
// and whistle (one tap, the dog gets frightened), and the props' motions.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/animation/animator.h"
#include "engine/math/vector.h"
#include "engine/objects/connection.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/time/routine.h"
#include "framework/services/input/touch_ex.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/care/feels/feel_minigame.h"

class DogTouchableZones;
class HeartFloating;
class WhistleFloating;

// What the drag minigames share: the prop under the camera at its rest
// pose, the touch that picks it, the drag while held, the release.
class FeelDragMinigame : public FeelMinigame {
 public:
  engine::Ref<engine::GameObject> prefab;  // the prop
  engine::Vector3 prefabInstantiatePoint;     // rest position, local to the camera
  engine::Vector3 prefabInstantiateRotation;  // rest rotation, Euler degrees
  engine::Ref<engine::GameObject> sphereCollider;
  int prefabLayerMask = engine::LayerMask::kDefaultRaycastLayers;

  engine::GameObject* Prop() const { return _instantiatedPrefab.Get(); }
  bool Held() const { return _held; }

 protected:
  // The base start, the prop, the trigger, touches, the sphere at anchor.
  void StartDrag(const char* startTrigger, engine::Vector3 anchor);
  void FinishDrag();
  void MinigameUpdate() override;
  // Each frame while held and a finger is down: the first finger's screen point.
  virtual void Drag(engine::Vector2 screen) = 0;
  virtual void OnHold() {}
  virtual void OnRelease() {}
  // Back to rest, not held.
  void LetGo();
  // The first touch's camera ray through a screen point.
  std::optional<engine::Ray> RayAt(engine::Vector2 screen) const;
  void SetDogBool(const char* name, bool value) const;
  void SetDogTrigger(const char* name) const;
  static int DraggableSurfaceMask();

  engine::Ref<engine::GameObject> _instantiatedPrefab;
  bool _held = false;
  engine::Ray _ray;
  std::optional<engine::RaycastHit> _hit;

 private:
  void TouchStart(const Zelvo::In::TouchExPtr& touch);
  void TouchEnd(const Zelvo::In::TouchExPtr& touch);
  engine::Connection _touchStart, _touchEnd;
};

class PetMinigame final : public FeelDragMinigame {
 public:
  float timeMinigame = 3;
  float scaleFactorDragHand = 1.2f;
  static constexpr float kFingerOffsetPixels = 50;
  float PettingTime() const { return _elapsedLoveTime; }

  void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) override;
  void MinigameFinish() override;

 protected:
  void Drag(engine::Vector2 screen) override;
  void OnHold() override;
  void OnRelease() override;

 private:
  float _elapsedLoveTime = 0;
  engine::Ref<engine::Collider> _headCollider;
  std::vector<engine::Ref<engine::Collider>> _neckColliders;
  engine::Vector3 _originalScale{1, 1, 1};
};

class LoveMinigame final : public FeelDragMinigame {
 public:
  float timeMinigame = 3;
  Zelvo::Sound::AudioClipWrapperPtr loveMinigameSound;
  engine::AnimationCurve heartFadeCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::AnimationCurve heartScaleCurve = engine::AnimationCurve::Linear(0, 0, 1, 0.5f);
  float LoveTime() const { return _elapsedLoveTime; }

  void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) override;
  void MinigameFinish() override;

 protected:
  void MinigameUpdate() override;
  void Drag(engine::Vector2 screen) override;
  void OnHold() override;
  void OnRelease() override;

 private:
  engine::Routine FadeHeart();
  float _elapsedLoveTime = 0;
  engine::Ref<HeartFloating> _heartFloating;
  engine::Ref<engine::Transform> _headTransform;
};

class BoneMinigame final : public FeelDragMinigame {
 public:
  engine::Ref<engine::GameObject> lookAtPoint;
  engine::Ref<engine::GameObject> planeCollider;
  // The shrink is subtracted every frame, not scaled by the frame time.
  static constexpr float _boneScaleSpeed = 0.2f;
  static constexpr float _dotValueMinigameCompleted = 0.999f;

  void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) override;
  void MinigameFinish() override;

 protected:
  void Drag(engine::Vector2 screen) override;
  void OnRelease() override;

 private:
  engine::Routine DelayBoneCatch();
  engine::Ref<engine::Transform> _dogMouth;
};

class StickMinigame final : public FeelMinigame {
 public:
  engine::Ref<engine::GameObject> stickPrefab;
  std::string _animStateName = "StickCelebration";
  float _delayOnInit = 0.3f;
  // Authored: the play ends by this many seconds after the stick came even
  // when the dog's animation never enters or never leaves its celebration,
  // so the home screen never stays in minigame mode.
  float timeoutSeconds = 12;
  static constexpr float kPollSeconds = 0.1f;

  void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) override;
  void MinigameFinish() override;
  engine::GameObject* Stick() const { return _instantiatedPrefab.Get(); }
  bool TimedOut() const { return _timedOut; }

 protected:
  void MinigameUpdate() override {}

 private:
  engine::Routine ActivateMinigame();
  engine::Ref<engine::GameObject> _instantiatedPrefab;
  bool _timedOut = false;
};

class WhistleMinigame final : public FeelMinigame {
 public:
  engine::Ref<engine::GameObject> whistlePrefab;
  engine::Vector3 prefabInstantiatePoint;
  engine::Vector3 prefabInstantiateRotation;
  Zelvo::Sound::AudioClipWrapperPtr whistleLoop, scaredLoop;
  float minTime = 2;

  void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) override;
  void MinigameFinish() override;
  engine::GameObject* Whistle() const { return _instantiatedPrefab.Get(); }
  bool Pressed() const { return _whistleBeingPressed; }

 protected:
  void MinigameUpdate() override;

 private:
  void TouchStart(const Zelvo::In::TouchExPtr& touch);
  engine::Ref<engine::GameObject> _instantiatedPrefab;
  engine::Ref<WhistleFloating> _whistleFloating;
  float _elapsedTimeWhistling = 0;
  bool _whistleBeingPressed = false;
  engine::Connection _touchStart;
};

class HeartFloating final : public engine::Cloneable<HeartFloating> {
 public:
  float amplitudeHorizontal = 0.05f, frequencyHorizontal = 2, amplitudeVertical = 0.05f, frequencyVertical = 3;
  bool _heartFloating = true;
  void Heart_Floating(bool enabled) { _heartFloating = enabled; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float _elapsedTimeHorizontal = 0;
  float _elapsedTimeVertical = 1.5707964f;
  engine::Vector3 _originalPosition;
};

class WhistleFloating final : public engine::Cloneable<WhistleFloating> {
 public:
  float amplitude = 0.05f, frequency = 2, amplitudeBounce = 0.1f, frequencyBounce = 20;
  void Whistle_Bounce(bool enabled) { _bouncing = enabled; }
  bool Bouncing() const { return _bouncing; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float _elapsedTime = 0, _elapsedTimePressing = 0;
  engine::Vector3 _originalPosition;
  bool _bouncing = false;
};

// On the dog's celebration state: shows the stick in the dog's mouth while
// the state lasts. Registered as "InstantiateStickCelebration".
class InstantiateStickCelebration final : public engine::StateMachineBehaviour {
 public:
  engine::Ref<engine::GameObject> stick;  // the template
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
  // Graphs that name the behaviour get one with this stick template.
  static void Register(engine::GameObject* stickTemplate);

 private:
  engine::Ref<engine::GameObject> _instantiatedStick;
};
