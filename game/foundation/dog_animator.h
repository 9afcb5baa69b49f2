#pragma once
// How the rest of the game moves a dog's body: the component on every dog
// model, between the game's logic and the model's animator (the authored
// dog graph) and its optional timeline player.
//
// - One small operation per animation parameter (set a bool, fire a
//   trigger, write a number); the busy ones use ids computed once.
// - Mood, sleep and "Movement": a smoothed squared distance per second
//   derived every frame from how far the model moved (a frame whose time is
//   not positive leaves it and the remembered position alone).
// - Idle breakers on the home screen: a touch asks for a short timeline
//   chosen by the dog's feeling and the touched zone.
// - Head tracking in the late step, after the animator has posed the head.
// - Relays: calling the owner at random pauses (each request replaces the
//   chain of the one before), the drinking animation with its sound, and an
//   event raised when an animation state that asks for it ends.
//
// Bus subscriptions ("Animation_Celebration", "OnMatchFound",
// "FeelsCelebration", "SetIdleBreakersEnabledOrNot") are made when the
// component is enabled and removed when it is disabled, so a dog switched
// off and on again hears all of them.

#include <optional>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/objects/component.h"
#include "engine/objects/connection.h"
#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "engine/animation/timeline.h"
#include "framework/core/callback.h"
#include "game/foundation/dog_feelings.h"
#include "game/foundation/fountain_type.h"
#include "game/foundation/match_player.h"
#include "game/foundation/touch_zone.h"

class DogAnimator : public engine::Component {
 public:
  struct ZoneIdleBreakers {
    TouchZone touchZone = TouchZone::NONE;
    engine::TimelineAssetPtr idleBreaker;
  };
  struct FeelingIdleBreakers {
    DogFeelings::FeelingStates feeling = DogFeelings::FeelingStates::HAPPY;
    std::vector<ZoneIdleBreakers> zones;
  };
  using OnAnimationEndedDelegate = Zelvo::Callback<>;

  // The parameter ids written every frame or often.
  static inline const int WALK_FACTOR = engine::Animator::StringToHash("_WalkFactor");
  static inline const int RUN_FACTOR = engine::Animator::StringToHash("_RunFactor");
  static inline const int MATCHMAKING = engine::Animator::StringToHash("Matchmaking");
  static inline const int MOUTH_OPEN = engine::Animator::StringToHash("MouthOpen");
  static inline const int MOVEMENT = engine::Animator::StringToHash("Movement");
  static inline const int FEEL_STATE = engine::Animator::StringToHash("FeelState");
  static inline const int SLEEP = engine::Animator::StringToHash("Sleep");
  static inline const int SLEEP_IMMEDIATE = engine::Animator::StringToHash("Sleep_Immediate");
  static inline const int SLEEP_BREAKER = engine::Animator::StringToHash("Sleep_Breaker");
  static inline const int TRANSITION_ENABLED = engine::Animator::StringToHash("TransitionEnabled");
  static inline const int GIFT = engine::Animator::StringToHash("Gift");
  static inline const int DRINK_HEIGHT = engine::Animator::StringToHash("DrinkHeight");
  static inline const int IS_DRINKING = engine::Animator::StringToHash("IsDrinking");
  static inline const int STATE_DRINKING_HIGH = engine::Animator::StringToHash("Drink High");
  static inline const int STATE_DRINKING_INTERMEDIATE = engine::Animator::StringToHash("Drink Intermediate");
  static inline const int STATE_DRINKING_LOW = engine::Animator::StringToHash("Drink Low");

  // ---- authored ----
  float walkAnimationSpeedFactor = 1;
  float runAnimationSpeedFactor = 1;
  std::vector<FeelingIdleBreakers> feelingIdleBreakers;
  engine::TimelineAssetPtr overexcitedBreaker, happyBreaker, anxiousBreaker, frightenedBreaker, lazyBreaker,
      naughtyBreaker, sadBreaker;
  engine::TimelineAssetPtr shakeTail, shakeHead, barkWithMask, callingBreaker;
  engine::Ref<engine::Transform> headTransform;
  engine::Ref<engine::Transform> endHead;
  engine::Vector3 endHeadOffset;
  engine::Ref<engine::Transform> mouthSpot;
  engine::Ref<engine::Transform> ballSocket;
  std::optional<float> initialFeelingState;
  std::optional<bool> initialSleepingState;
  // Head tracking.
  engine::Vector3 lookAtOffset;  // degrees, about the head's own axes
  float blendTime = 1;           // seconds back to the animated head
  std::vector<engine::Ref<engine::Transform>> maxHeadLookAtPoints;
  engine::Ref<engine::Transform> maxHeadLookAtPointLeft;
  engine::Ref<engine::Transform> maxHeadLookAtPointRight;
  float maxLookAtAngleRotation = 60;  // degrees from straight ahead
  float lookAtHeightOnMaxPoints = 0;

  // ---- core ----
  void OverrideMovementAnimation(float value);
  DogFeelings::FeelingStates GetFeelingState();
  void SetFeelingState(DogFeelings::FeelingStates state);
  void SetSleepState(bool isSleeping);
  void PlaySleepBreaker();
  void SetTransitionEnabled(int n);
  void OpenMouth(bool open);
  void SetGiftParameter(bool enabled);
  void StartMatchmaking();
  void StopMatchmaking();
  void Celebrate();
  void CallOwner(bool isCalling);
  void CallOwnerBreaker();
  void Sit();
  void EndActivity();

  // ---- care ----
  void StartFoodActivity();
  void EndFoodActivity();
  void StartExerciseActivity();
  void EndExerciseActivity();
  void ExerciseActivitySetMovement(bool enabled);
  void StartBathActivity();
  void EndBathActivity();
  void PlayBathShake();
  void PlayBathTouchZone(TouchZone zone);
  void PlayShowerTouchZone(TouchZone zone);
  void StopBathTouchZone();
  void PlayStretchingAnimation(bool stretch);
  void SetDrinkAnimation(bool drinking, FountainType type);
  bool IsPlayingDrinkAnimation();
  bool IsShakingHead();
  bool IsStretching();
  void BrushCompleted();

  // ---- feels minigames ----
  void PlayFeelsAnimations();
  void StopFeelsMinigamesAnimations();
  void SetFeelsFrightened(bool enabled);
  void Feels_Stick_Start();
  void Feels_Stick();
  void Feels_Stick_FightValue(float value);
  void Feels_Stick_Celebrate();
  void Feels_Bone_Start();
  void Feels_Bone_GrabBone();
  void Feels_Love_Start();
  void Feels_Love_End();
  void Feels_Love_Receive(bool enabled);
  void Feels_Pet_Start();
  void Feels_Pet_End();
  void Feels_Pet_Right(bool isRight);
  void Feels_Pet_Head(bool enabled);
  void Feels_Pet_Neck(bool enabled);
  void Feels_Celebration();

  // ---- match, skills, podium ----
  void Skill_Unique();
  void SetSkill_Unique_Loop(bool enable);
  void SetCharmedStart();
  void SetCharmedEnd();
  void SetFakeStickBone();
  void SetBoomball();
  void SetStun(bool enabled);
  void SetStunFall();
  void SetStunFrightened();
  void SetStunPunishment();
  void PlayEndPanelAnimations();
  void PlayEndPanelCelebration(int pos);
  void StopEndPanelCelebration();
  bool CheckDogImmunity();
  void EnableImmunity();
  void DisableImmunity();

  // ---- idle breakers and timelines ----
  void PlayIdleBreaker(TouchZone zone);
  void PlayIdleBreaker();
  void SetIdleBreakerStatus(bool enabled);
  engine::TimelineAssetPtr PlayableAnimation(TouchZone zone, DogFeelings::FeelingStates feelingState);
  const FeelingIdleBreakers* GetFeelingIdleBreakersData(DogFeelings::FeelingStates feelingState) const;
  void ShakeTail();
  void PlayCallingYouBreaker();
  void ShakeHead();
  void BarkWithMask();

  // ---- head tracking ----
  void StartLookAt(engine::Transform* target, engine::Vector3 offset);
  void StartLookAt();
  void StopLookAt();

  // ---- the animation-ended event ----
  void InvokeAnimationEnded();
  void AddOnAnimationEnded(const OnAnimationEndedDelegate& handler) { onAnimationEnded_.push_back(handler); }
  void RemoveOnAnimationEnded(const OnAnimationEndedDelegate& handler);

  // Read-back for tools and tests.
  engine::Animator* animator() const { return _myAnimator.Get(); }
  float movementDistance() const { return _movementDistance; }
  bool isLookingAtTarget() const { return _lookAtTarget; }
  float blendIK() const { return _blendIK; }
  bool idleBreakerPending() const { return _playIdleBreaker; }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  engine::Animator* Anim();
  void Trigger(const char* name);
  void Bool(const char* name, bool value);
  void HeadTracking(float dt);
  void PlaceSidePoints();

  engine::Ref<engine::Animator> _myAnimator;
  engine::Ref<engine::TimelinePlayer> _playable;
  engine::Vector3 _oldPosition;
  float _movementDistance = 0;
  bool _isDrinking = false;
  bool _overrideMovementAnimation = false;
  bool _idleBreakerEnabledOnMainMenu = true;
  bool _playIdleBreaker = false;
  TouchZone _idleBreakerZone = TouchZone::NONE;
  FaceRef<MatchPlayerInfo> _netPlayer;
  std::vector<FaceRef<DogAnimatorSlot>> _playerGlorpAndMovement;
  FaceRef<SkillImmunity> _playerSkills;
  bool _isMainMenu = false;
  std::vector<OnAnimationEndedDelegate> onAnimationEnded_;
  std::vector<engine::Connection> busConnections_;  // while enabled

  // Head tracking.
  bool _lookAtTarget = false;
  engine::Ref<engine::Transform> _targetTransform;
  engine::Vector3 _targetOffset;
  engine::Quaternion _prevHeadRotation;
  engine::Quaternion _headRotationAnimation;
  engine::Quaternion _headRotationIK;
  float _blendIK = 0;
  engine::Vector3 prevForward;
};

// For menu dogs: mirrors whether matchmaking runs into "Matchmaking".
class DogAnimatorMenu : public engine::Component {
 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Animator> _myAnimator;
};

// A behaviour for states of the dog graph: when such a state is left, the
// DogAnimator of the animator's object raises its OnAnimationEnded.
class OnAnimationEndedInvoke : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};

// On the dog graph's calling state: entering it raises
// "Activity_Exercise_Dog_Arrived" (the exercise's ball becomes throwable).
class OnDogCallingOwner : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override;
};

// The enumerator's name of a feeling ("SAD2"); the number for any other value.
std::string FeelingName(DogFeelings::FeelingStates feeling);
