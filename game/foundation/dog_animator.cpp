/*
 * Turns game calls, bus events and the dog's own motion into animator parameters, timelines and
 * head rotations. Awake registers operations by name, Start caches components and starting poses,
 * and OnEnable and OnDisable hold and drop the bus connections. Each frame Update feeds the
 * smoothed movement to the animator and starts a requested idle breaker on menu dogs, then
 * LateUpdate turns the head, starting from the rotation it finds there. Many of the other methods
 * only set one parameter, and do nothing while there is no animator.
 */
#include "game/foundation/dog_animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"

namespace {

// Initialising this constant registers both behaviour factories once for the program, under the
// names given here. Awake's mention of it counts as a use.
const bool kBehavioursRegistered = [] {
  engine::RegisterStateMachineBehaviour("OnAnimationEndedInvoke", [] { return std::make_unique<OnAnimationEndedInvoke>(); });
  engine::RegisterStateMachineBehaviour("OnDogCallingOwner", [] { return std::make_unique<OnDogCallingOwner>(); });
  return true;
}();

constexpr float kPi = 3.1415927f;

}  // namespace

// There is no default case, so a value that matches none of the names leaves the switch and comes
// back as its number. The text is used in the missing-breaker error of PlayableAnimation.
std::string FeelingName(DogFeelings::FeelingStates feeling) {
  using F = DogFeelings::FeelingStates;
  switch (feeling) {
    case F::HAPPY: return "HAPPY";
    case F::LAZY: return "LAZY";
    case F::ANXIOUS: return "ANXIOUS";
    case F::OVEREXCITED: return "OVEREXCITED";
    case F::SAD: return "SAD";
    case F::FRIGHTENED: return "FRIGHTENED";
    case F::NAUGHTY: return "NAUGHTY";
    case F::SAD2: return "SAD2";
    case F::NAUGHTY2: return "NAUGHTY2";
  }
  return std::to_string(static_cast<int>(feeling));
}

// ---- lifecycle ----

void DogAnimator::Awake() {
  (void)kBehavioursRegistered;
  _myAnimator = gameObject()->GetComponent<engine::Animator>();
  _idleBreakerEnabledOnMainMenu = true;
  // Operations the dog's animations and timelines call by name.
  RegisterMethod("BrushCompleted", [this] { BrushCompleted(); });
  // The same string is passed to Invoke and CancelInvoke in CallOwner and CallOwnerBreaker, so a
  // rename has to reach those calls too.
  RegisterMethod("CallOwnerBreaker", [this] { CallOwnerBreaker(); });
  RegisterMethod("ShakeTail", [this] { ShakeTail(); });
  RegisterMethod("ShakeHead", [this] { ShakeHead(); });
  RegisterMethod("BarkWithMask", [this] { BarkWithMask(); });
  RegisterMethod("PlayCallingYouBreaker", [this] { PlayCallingYouBreaker(); });
  RegisterMethod("InvokeAnimationEnded", [this] { InvokeAnimationEnded(); });
  RegisterMethod("EnableImmunity", [this] { EnableImmunity(); });
  RegisterMethod("DisableImmunity", [this] { DisableImmunity(); });
}

void DogAnimator::Start() {
  if (engine::Animator* a = Anim()) {
    a->SetFloat(WALK_FACTOR, walkAnimationSpeedFactor);
    a->SetFloat(RUN_FACTOR, runAnimationSpeedFactor);
  }
  // Starting from the current position keeps the first Update from measuring a jump from some
  // other point.
  _oldPosition = transform()->position();
  _netPlayer = FaceOnParent<MatchPlayerInfo>(*this);
  _playable = gameObject()->GetComponent<engine::TimelinePlayer>();
  // A dog without player info on its parents skips these links. _playerSkills then stays unset, so
  // CheckDogImmunity answers false and the immunity switches do nothing.
  if (_netPlayer) {
    _playerGlorpAndMovement = FacesOnParent<DogAnimatorSlot>(*this);
    for (auto& slot : _playerGlorpAndMovement)
      if (slot) slot->dogAnimator = this;
    _playerSkills = FaceOnParent<SkillImmunity>(*this);
  }
  // The points are placed from the angle and height of this moment; a later change to either shows
  // only after another call.
  PlaceSidePoints();
  // The event always has a handler.
  AddOnAnimationEnded(OnAnimationEndedDelegate([] {}));
  // The object's name decides this: it must contain "MainMenu" somewhere, or Update will not play
  // idle breakers for this dog.
  _isMainMenu = gameObject()->Name().find("MainMenu") != std::string::npos;
  if (engine::Transform* head = headTransform.Get()) {
    // Both rotations start from the head's real pose, so the first smoothing or blend in
    // HeadTracking has a valid rotation to begin from.
    _prevHeadRotation = head->localRotation();
    _headRotationIK = head->localRotation();
  }
  prevForward = transform()->forward();
}

void DogAnimator::OnEnable() {
  // Applied on every enabling, so a configured initial feeling replaces one that was set before
  // the dog was disabled.
  if (initialFeelingState) SetFeelingState(static_cast<DogFeelings::FeelingStates>(static_cast<int>(*initialFeelingState)));
  if (initialSleepingState) {
    SetSleepState(*initialSleepingState);
    // SetSleepState only ever clears SLEEP_IMMEDIATE, so a dog that is to begin asleep gets the
    // flag here, after that call.
    if (*initialSleepingState)
      if (engine::Animator* a = Anim()) a->SetBool(SLEEP_IMMEDIATE, true);
  }
  // A second enabling without a disabling in between keeps the existing connections; connecting
  // again would run each handler twice per event.
  if (!busConnections_.empty()) return;
  busConnections_.push_back(Zelvo::Notifications<bool>::Connect(
      UsedEvents::SetIdleBreakersEnabledOrNot, Zelvo::Callback<bool>::Bind<&DogAnimator::SetIdleBreakerStatus>(this)));
  busConnections_.push_back(Zelvo::Notifications<>::Connect(UsedEvents::Animation_Celebration,
                                                            Zelvo::Callback<>::Bind<&DogAnimator::Celebrate>(this)));
  busConnections_.push_back(Zelvo::Notifications<>::Connect(UsedEvents::OnMatchFound,
                                                            Zelvo::Callback<>::Bind<&DogAnimator::StopMatchmaking>(this)));
  busConnections_.push_back(Zelvo::Notifications<>::Connect(
      UsedEvents::FeelsCelebration, Zelvo::Callback<>::Bind<&DogAnimator::Feels_Celebration>(this)));
}

// OnEnable connects only when this list is empty, so it must be emptied here for the dog to hear
// events after its next enabling.
void DogAnimator::OnDisable() { busConnections_.clear(); }

void DogAnimator::Update() {
  engine::Animator* a = Anim();
  if (_isMainMenu && _idleBreakerEnabledOnMainMenu) {
    engine::TimelinePlayer* player = _playable.Get();
    // A request waits in _playIdleBreaker until the animator allows transitions and a timeline
    // player exists.
    if (_playIdleBreaker && a && a->GetBool(TRANSITION_ENABLED) && player) {
      // Cleared before the isPlaying test, so a request that meets a running timeline is dropped
      // and does not play later.
      _playIdleBreaker = false;
      if (!player->isPlaying()) {
        const auto feeling = static_cast<DogFeelings::FeelingStates>(static_cast<int>(a->GetFloat(FEEL_STATE)));
        if (engine::TimelineAssetPtr breaker = PlayableAnimation(_idleBreakerZone, feeling)) player->Play(breaker);
      }
    }
  }
  const float dt = engine::Time::DeltaTime();
  // A frame without time tells nothing about speed: keep the old value and
  // the old position (dividing by it would poison "Movement" for good).
  if (!(dt > 0)) return;
  const engine::Vector3 position = transform()->position();
  if (!_overrideMovementAnimation) {
    // The measure is squared distance over time, not plain speed. Moving 0.1 in 0.02 s gives 0.01
    // / 0.02 = 0.5, and the blend factor 3 * 0.02 = 0.06 takes a resting value of 0 to 0.03 in
    // that frame.
    const float d = (position - _oldPosition).SqrMagnitude();
    _movementDistance = engine::Lerp(_movementDistance, d / dt, 3 * dt);
    if (a) a->SetFloat(MOVEMENT, _movementDistance);
  }
  // Stored during an override too, so the first measured frame afterwards covers one frame's
  // movement and not the whole overridden stretch.
  _oldPosition = position;
}

void DogAnimator::LateUpdate() {
  // An override therefore lasts for one Update; a caller that wants to hold a value has to set it
  // again before each one.
  _overrideMovementAnimation = false;
  HeadTracking(engine::Time::DeltaTime());
}

// ---- helpers ----

engine::Animator* DogAnimator::Anim() {
  // The lookup is repeated while nothing is cached, so calls that come before Awake can still
  // reach the animator. Callers must handle null, which means that the object has none.
  if (!_myAnimator && gameObject()) _myAnimator = gameObject()->GetComponent<engine::Animator>();
  return _myAnimator.Get();
}

void DogAnimator::Trigger(const char* name) {
  if (engine::Animator* a = Anim()) a->SetTrigger(name);
}

void DogAnimator::Bool(const char* name, bool value) {
  if (engine::Animator* a = Anim()) a->SetBool(name, value);
}

// ---- core ----

void DogAnimator::OverrideMovementAnimation(float value) {
  // _movementDistance is left alone, so once the override ends the smoothing goes on from the
  // value it had before.
  if (engine::Animator* a = Anim()) a->SetFloat(MOVEMENT, value);
  _overrideMovementAnimation = true;
}

DogFeelings::FeelingStates DogAnimator::GetFeelingState() {
  engine::Animator* a = Anim();
  // The feeling is kept only in the animator, as a float that is cut to a whole number here;
  // without an animator the answer is the state numbered 0.
  return static_cast<DogFeelings::FeelingStates>(a ? static_cast<int>(a->GetFloat(FEEL_STATE)) : 0);
}

void DogAnimator::SetFeelingState(DogFeelings::FeelingStates state) {
  if (engine::Animator* a = Anim()) a->SetFloat(FEEL_STATE, static_cast<float>(static_cast<int>(state)));
}

void DogAnimator::SetSleepState(bool isSleeping) {
  engine::Animator* a = Anim();
  if (!a) return;
  a->SetBool(SLEEP, isSleeping);
  // Waking clears the immediate flag, so it does not carry over into the next sleep.
  if (!isSleeping) a->SetBool(SLEEP_IMMEDIATE, false);
}

void DogAnimator::PlaySleepBreaker() {
  if (engine::Animator* a = Anim()) a->SetTrigger(SLEEP_BREAKER);
}
// Any positive number enables, zero and negatives disable. While this is off, Update holds back a
// requested idle breaker.
void DogAnimator::SetTransitionEnabled(int n) {
  if (engine::Animator* a = Anim()) a->SetBool(TRANSITION_ENABLED, n > 0);
}
void DogAnimator::OpenMouth(bool open) {
  if (engine::Animator* a = Anim()) a->SetBool(MOUTH_OPEN, open);
}
void DogAnimator::SetGiftParameter(bool enabled) {
  if (engine::Animator* a = Anim()) a->SetBool(GIFT, enabled);
}
void DogAnimator::StartMatchmaking() {
  if (engine::Animator* a = Anim()) a->SetBool(MATCHMAKING, true);
}
void DogAnimator::StopMatchmaking() {
  if (engine::Animator* a = Anim()) a->SetBool(MATCHMAKING, false);
}
void DogAnimator::Celebrate() { Trigger("Celebrate"); }
void DogAnimator::Sit() { Trigger("Sit"); }
void DogAnimator::EndActivity() { Trigger("ActivityEnd"); }

void DogAnimator::CallOwner(bool isCalling) {
  Bool("Asking", isCalling);
  // One chain at a time: a new request replaces the pending breaker.
  CancelInvoke("CallOwnerBreaker");
  // Only the first breaker is booked here; CallOwnerBreaker books each later one.
  if (isCalling) Invoke("CallOwnerBreaker", static_cast<float>(engine::Random::Range(5, 10)));
}

void DogAnimator::CallOwnerBreaker() {
  engine::Animator* a = Anim();
  // This ends the chain: once "Asking" is off, a breaker that still fires neither plays nor books
  // another.
  if (!a || !a->GetBool("Asking")) return;
  a->SetTrigger("Asking_Breaker");
  // Called by name while a breaker is pending, it replaces that one.
  CancelInvoke("CallOwnerBreaker");
  Invoke("CallOwnerBreaker", static_cast<float>(engine::Random::Range(7, 13)));
}

// ---- care ----

void DogAnimator::StartFoodActivity() { Bool("FoodActivity", true); }
void DogAnimator::EndFoodActivity() { Bool("FoodActivity", false); }
void DogAnimator::StartExerciseActivity() { Bool("ExerciseActivity", true); }
void DogAnimator::EndExerciseActivity() { Bool("ExerciseActivity", false); }
void DogAnimator::ExerciseActivitySetMovement(bool enabled) { Bool("Exercise_IsMoving", enabled); }
void DogAnimator::StartBathActivity() { Bool("BathActivity", true); }
void DogAnimator::EndBathActivity() { Bool("BathActivity", false); }
void DogAnimator::PlayBathShake() { Trigger("Bath_Shake"); }

// These booleans stay on until something clears them. Clearing the bath, shower and brush ones
// together lets the zone methods switch on one without another still running.
void DogAnimator::StopBathTouchZone() {
  for (const char* name : {"Bath_Ear", "Bath_Neck", "Bath_FrontLeg", "Bath_BackLeg", "Shower_Head", "Shower_BackLeg",
                           "Brush_Stretch", "Brush_HeadShake"})
    Bool(name, false);
}

void DogAnimator::PlayBathTouchZone(TouchZone zone) {
  StopBathTouchZone();
  switch (zone) {
    case TouchZone::EARS: Bool("Bath_Ear", true); break;
    case TouchZone::NECK: Bool("Bath_Neck", true); break;
    case TouchZone::BACK_LEGS: Bool("Bath_BackLeg", true); break;
    case TouchZone::FRONT_LEGS: Bool("Bath_FrontLeg", true); break;
    // The head shake is a trigger and not a boolean, so StopBathTouchZone has nothing to clear for
    // it.
    case TouchZone::HEAD: Trigger("Bath_HeadShake"); break;
    default: break;
  }
}

void DogAnimator::PlayShowerTouchZone(TouchZone zone) {
  switch (zone) {
    case TouchZone::EARS:
    case TouchZone::NECK:
    case TouchZone::HEAD:
      // Clearing happens inside the handled cases only. Going from EARS to BACK_LEGS turns
      // "Shower_Head" off and "Shower_BackLeg" on.
      StopBathTouchZone();
      Bool("Shower_Head", true);
      break;
    case TouchZone::BACK_LEGS:
      StopBathTouchZone();
      Bool("Shower_BackLeg", true);
      break;
    default: break;  // the wash booleans keep their values
  }
}

void DogAnimator::PlayStretchingAnimation(bool stretch) { Bool("Brush_Stretch", stretch); }

void DogAnimator::SetDrinkAnimation(bool drinking, FountainType type) {
  // Repeated calls with the same value end here, so the sound starts and stops once per drink. A
  // different fountain type passed while already drinking is ignored as well.
  if (drinking == _isDrinking) return;
  _isDrinking = drinking;
  if (DogSounds* sounds = gameObject()->GetComponent<DogSounds>()) {
    const MatchPlayerInfo* net = _netPlayer.Get();
    // A dog without player info counts as not local, and so gets the sound placed at the dog.
    const bool localHuman = net && net->IsPlayer() && !net->IsAI();
    // Flat for the local human's own dog, at the dog for everyone else's.
    if (drinking)
      sounds->PlayDrinkingSound(!localHuman);
    else
      sounds->StopDrinkingSound(!localHuman);
  }
  engine::Animator* a = Anim();
  if (!a) return;
  // HIGH gives 2, MEDIUM 1 and any other type 0. The height is written on stopping too, from the
  // type passed with that call.
  a->SetInteger(DRINK_HEIGHT, type == FountainType::HIGH ? 2 : type == FountainType::MEDIUM ? 1 : 0);
  a->SetBool(IS_DRINKING, _isDrinking);
}

// Asks for the current state of layer 0 instead of reading _isDrinking, because the animator may
// enter or leave a drinking state later than the flag changes.
bool DogAnimator::IsPlayingDrinkAnimation() {
  engine::Animator* a = Anim();
  if (!a) return false;
  const int state = a->GetCurrentAnimatorStateInfo(0).shortNameHash;
  return state == STATE_DRINKING_HIGH || state == STATE_DRINKING_INTERMEDIATE || state == STATE_DRINKING_LOW;
}

bool DogAnimator::IsShakingHead() {
  engine::Animator* a = Anim();
  return a && a->GetCurrentAnimatorStateInfo(0).IsName("Bath Head Shake");
}

bool DogAnimator::IsStretching() {
  engine::Animator* a = Anim();
  return a && a->GetCurrentAnimatorStateInfo(0).IsName("Brush Stretch");
}

// Passes the end of the brushing, which an animation reports by name, on to the bus; the dog's own
// state is not changed.
void DogAnimator::BrushCompleted() { Zelvo::Notifications<>::Invoke(UsedEvents::BrushCompleted); }

// ---- feels minigames ----

void DogAnimator::PlayFeelsAnimations() { Bool("Feels", true); }
void DogAnimator::StopFeelsMinigamesAnimations() { Bool("Feels", false); }
void DogAnimator::SetFeelsFrightened(bool enabled) { Bool("Feels_Frightened", enabled); }
void DogAnimator::Feels_Stick_Start() { Trigger("Feels_Stick_Start"); }
void DogAnimator::Feels_Stick() { Trigger("Feels_Stick"); }
void DogAnimator::Feels_Stick_FightValue(float value) {
  if (engine::Animator* a = Anim()) a->SetFloat("Feels_Stick_Fight", value);
}
void DogAnimator::Feels_Stick_Celebrate() { Trigger("Feels_Stick_Celebrate"); }
void DogAnimator::Feels_Bone_Start() { Trigger("Feels_Bone_Start"); }
void DogAnimator::Feels_Bone_GrabBone() { Trigger("Feels_Bone_GrabBone"); }
void DogAnimator::Feels_Love_Start() { Trigger("Feels_Love_Start"); }
void DogAnimator::Feels_Love_End() { Trigger("Feels_Love_Ended"); }
void DogAnimator::Feels_Love_Receive(bool enabled) { Bool("Feels_Love_Receive", enabled); }
void DogAnimator::Feels_Pet_Start() { Trigger("Feels_Pet_Start"); }
void DogAnimator::Feels_Pet_End() { Trigger("Feels_Pet_End"); }
void DogAnimator::Feels_Pet_Right(bool isRight) { Bool("Feels_Pet_Right", isRight); }
void DogAnimator::Feels_Pet_Head(bool enabled) { Bool("Feels_Pet_Head", enabled); }
void DogAnimator::Feels_Pet_Neck(bool enabled) { Bool("Feels_Pet_Neck", enabled); }
void DogAnimator::Feels_Celebration() { Trigger("Feels_Celebration"); }

// ---- match, skills, podium ----

void DogAnimator::Skill_Unique() { Trigger("Skill_Unique"); }
void DogAnimator::SetSkill_Unique_Loop(bool enable) {
  // The loop is driven by two separate triggers, so each start needs a matching call with false to
  // send the end.
  Trigger(enable ? "Skill_Unique_Loop_Start" : "Skill_Unique_Loop_End");
}
void DogAnimator::SetCharmedStart() {
  Trigger("Skill_Charmed_Start");
  // The trigger starts the charm and this boolean stays on until SetCharmedEnd clears it.
  Bool("Skill_Charmed", true);
}
void DogAnimator::SetCharmedEnd() { Bool("Skill_Charmed", false); }
void DogAnimator::SetFakeStickBone() { Trigger("Skill_FakeStickBone"); }
void DogAnimator::SetBoomball() { Trigger("Skill_Boomball"); }
void DogAnimator::SetStun(bool enabled) { Bool("Stun", enabled); }
void DogAnimator::SetStunFall() {
  // The fall, frightened and punishment variants share the "Stun" boolean and differ only in their
  // trigger, so SetStun(false) clears it for all three.
  Bool("Stun", true);
  Trigger("Stun_Fall");
}
void DogAnimator::SetStunFrightened() {
  Bool("Stun", true);
  Trigger("Stun_Frightened");
}
void DogAnimator::SetStunPunishment() {
  Bool("Stun", true);
  Trigger("Stun_Punishment");
}
void DogAnimator::PlayEndPanelAnimations() { Trigger("PostMatch"); }
void DogAnimator::PlayEndPanelCelebration(int pos) {
  // The position is set together with the celebration flag, so the animator has both when it next
  // evaluates its transitions.
  if (engine::Animator* a = Anim()) a->SetInteger("PostMatch_Position", pos);
  Bool("PostMatch_Celebration", true);
}
void DogAnimator::StopEndPanelCelebration() { Bool("PostMatch_Celebration", false); }

bool DogAnimator::CheckDogImmunity() {
  const SkillImmunity* skills = _playerSkills.Get();
  return skills && skills->Immunity();
}
// Nothing here limits the immunity in time: it holds until DisableImmunity or other code that
// reaches the same SkillImmunity turns it off.
void DogAnimator::EnableImmunity() {
  if (SkillImmunity* skills = _playerSkills.Get()) skills->SetImmunity(true);
}
void DogAnimator::DisableImmunity() {
  if (SkillImmunity* skills = _playerSkills.Get()) skills->SetImmunity(false);
}

// ---- idle breakers and timelines ----

void DogAnimator::PlayIdleBreaker(TouchZone zone) {
  // Only a request is stored; Update plays it. A second request before then replaces the zone of
  // the first.
  _idleBreakerZone = zone;
  _playIdleBreaker = true;
}

// Uses the zone of the latest request that named one.
void DogAnimator::PlayIdleBreaker() { _playIdleBreaker = true; }

// A waiting request survives being switched off and can play once breakers are enabled again.
void DogAnimator::SetIdleBreakerStatus(bool enabled) { _idleBreakerEnabledOnMainMenu = enabled; }

// The first entry for a feeling wins and later duplicates are never reached. The pointer leads
// into feelingIdleBreakers, so it must not be kept across changes to that list.
const DogAnimator::FeelingIdleBreakers* DogAnimator::GetFeelingIdleBreakersData(
    DogFeelings::FeelingStates feelingState) const {
  for (const FeelingIdleBreakers& f : feelingIdleBreakers)
    if (f.feeling == feelingState) return &f;
  return nullptr;
}

engine::TimelineAssetPtr DogAnimator::PlayableAnimation(TouchZone zone, DogFeelings::FeelingStates feelingState) {
  using F = DogFeelings::FeelingStates;
  engine::TimelineAssetPtr chosen;
  switch (feelingState) {
    case F::HAPPY: chosen = happyBreaker; break;
    case F::LAZY: chosen = lazyBreaker; break;
    case F::ANXIOUS: chosen = anxiousBreaker; break;
    case F::OVEREXCITED: chosen = overexcitedBreaker; break;
    case F::SAD: chosen = sadBreaker; break;
    case F::FRIGHTENED: chosen = frightenedBreaker; break;
    case F::NAUGHTY: chosen = naughtyBreaker; break;
    // SAD2 and NAUGHTY2 have no breaker of their own in this switch and depend on an entry in
    // feelingIdleBreakers.
    default: break;
  }
  if (const FeelingIdleBreakers* data = GetFeelingIdleBreakersData(feelingState)) {
    for (const ZoneIdleBreakers& z : data->zones)
      if (z.touchZone == zone) {
        // A matching zone entry overrides the feeling's general breaker, even when the entry holds
        // no timeline; the error below is then logged and the caller gets null.
        chosen = z.idleBreaker;
        break;
      }
  }
  if (!chosen)
    engine::Log::Error("Error: There's no idle breaker referenced for feeling " + FeelingName(feelingState) +
                       " and zone " + TouchZoneName(zone));
  return chosen;
}

// Plays even while another timeline is running, as PlayCallingYouBreaker does; ShakeHead and
// BarkWithMask give way to a running one.
void DogAnimator::ShakeTail() {
  if (engine::TimelinePlayer* p = _playable.Get()) p->Play(shakeTail);
}
void DogAnimator::PlayCallingYouBreaker() {
  if (engine::TimelinePlayer* p = _playable.Get()) p->Play(callingBreaker);
}
void DogAnimator::ShakeHead() {
  if (engine::TimelinePlayer* p = _playable.Get(); p && !p->isPlaying()) p->Play(shakeHead);
}
void DogAnimator::BarkWithMask() {
  if (engine::TimelinePlayer* p = _playable.Get(); p && !p->isPlaying()) p->Play(barkWithMask);
}

// ---- the animation-ended event ----

void DogAnimator::RemoveOnAnimationEnded(const OnAnimationEndedDelegate& handler) {
  // Searching from the back removes the latest of several equal handlers, and only that one.
  for (auto it = onAnimationEnded_.rbegin(); it != onAnimationEnded_.rend(); ++it)
    if (*it == handler) {
      // A reverse iterator's base lies one element further on, hence the step. With three handlers
      // and a match on the last, it.base() is the end while next(it).base() is index 2, the match
      // itself.
      onAnimationEnded_.erase(std::next(it).base());
      return;
    }
}

void DogAnimator::InvokeAnimationEnded() {
  // The loop runs over a copy because a handler may add or remove handlers, which would invalidate
  // iterators into the member. One removed during the loop is still called this time if its target
  // is alive.
  const std::vector<OnAnimationEndedDelegate> handlers = onAnimationEnded_;
  for (const auto& h : handlers)
    if (h.IsTargetAlive()) h();
}

// The DogAnimator must sit on the same object as the animator; otherwise the exit passes without
// an event.
void OnAnimationEndedInvoke::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  if (engine::GameObject* go = animator.gameObject())
    if (DogAnimator* dog = go->GetComponent<DogAnimator>()) dog->InvokeAnimationEnded();
}

void OnDogCallingOwner::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) {
  Zelvo::Raise(UsedEvents::Activity_Exercise_Dog_Arrived);
}

// ---- menu dogs ----

void DogAnimatorMenu::Start() { _myAnimator = gameObject()->GetComponent<engine::Animator>(); }

void DogAnimatorMenu::Update() {
  engine::Animator* a = _myAnimator.Get();
  // Polled every frame, so the menu dog needs no start or stop call. While there is no manager,
  // the parameter keeps its last value.
  if (a && Comp::MainGame::gamesparksManager)
    a->SetBool(DogAnimator::MATCHMAKING, Comp::MainGame::gamesparksManager->IsMatchmakingActive());
}

// ---- head tracking ----

void DogAnimator::StartLookAt(engine::Transform* target, engine::Vector3 offset) {
  _targetTransform = target;
  _targetOffset = offset;
  _lookAtTarget = true;
}

// Resumes with the target and offset given last. If that target no longer exists, HeadTracking
// logs a warning and switches the look off again.
void DogAnimator::StartLookAt() { _lookAtTarget = true; }

// The target is kept, and HeadTracking blends the head back to its animation over the following
// frames.
void DogAnimator::StopLookAt() { _lookAtTarget = false; }

void DogAnimator::PlaceSidePoints() {
  engine::Transform* left = maxHeadLookAtPointLeft.Get();
  engine::Transform* right = maxHeadLookAtPointRight.Get();
  if (!left || !right) return;
  // The points lie mirrored on a circle of radius 1 around the local origin. At 60 degrees the
  // sine is about 0.87 and the cosine 0.5, so left is (-0.87, h, 0.5) and right is (0.87, h, 0.5).
  const float theta = maxLookAtAngleRotation * kPi / 180.0f;
  const float h = lookAtHeightOnMaxPoints;
  left->SetLocalPosition({-std::sin(theta), h, std::cos(theta)});
  right->SetLocalPosition({std::sin(theta), h, std::cos(theta)});
}

void DogAnimator::HeadTracking(float dt) {
  engine::Transform* head = headTransform.Get();
  if (!head) return;
  // Written as a negated test so that a NaN step becomes 0 as well; the head then holds its blend
  // for this frame.
  if (!(dt > 0)) dt = 0;
  engine::Transform* model = transform();
  // Must be read before anything below writes to the head, since the way back blends towards this
  // pose.
  const engine::Quaternion animated = head->localRotation();
  _headRotationAnimation = animated;
  if (_lookAtTarget && !_targetTransform) {
    engine::Log::Warning("DogAnimator: the head's target on " + gameObject()->Name() + " is gone; the head goes back");
    _lookAtTarget = false;
  }
  const engine::Vector3 forward = model->forward();
  if (_lookAtTarget) {
    const engine::Vector3 target = _targetTransform->position() + _targetOffset;
    const engine::Vector3 toTarget = (target - model->position()).Normalized();
    // The dot product of two unit vectors is the cosine of their angle, so 0.6 means about 53
    // degrees. A target 45 degrees off gives 0.71 and is inside, one at 60 degrees gives 0.5 and
    // is outside.
    const bool inCone = engine::Vector3::Dot(toTarget, forward) > 0.6f;
    if (engine::Angle(prevForward, forward) > 10.0f && !inCone)
      _prevHeadRotation = engine::FromToRotation(prevForward, forward) * _prevHeadRotation;
    engine::Vector3 aim = target;
    if (!inCone) {
      const engine::Transform* nearest = nullptr;
      float best = 0;
      for (const auto& point : maxHeadLookAtPoints) {
        const engine::Transform* p = point.Get();
        if (!p) continue;
        const float d = (p->position() - target).SqrMagnitude();
        // The first usable point is taken whatever best holds, so its starting 0 never wins.
        // Squared distances are enough because only their order counts.
        if (!nearest || d < best) {
          nearest = p;
          best = d;
        }
      }
      // No fallback: the head keeps its animated pose this frame.
      if (!nearest) return;
      // Outside the cone the head aims at the nearest limit point in place of the target.
      aim = nearest->position();
    }
    head->SetRotation(engine::LookRotation(aim - head->position(), engine::Vector3::Up()));
    // Multiplied on the right, the offset turns the head about its own axes after it has been
    // aimed; the other order would tilt the aim itself.
    head->SetLocalRotation(head->localRotation() * engine::Quaternion::Euler(lookAtOffset.x, lookAtOffset.y, lookAtOffset.z));
    // Smoothing starts from last frame's result and not from the animated pose. With dt 0.02 the
    // head covers 6 percent of the remaining turn.
    _headRotationIK = engine::Slerp(_prevHeadRotation, head->localRotation(), 3 * dt);
    head->SetLocalRotation(_headRotationIK);
    // Grows for as long as the dog looks; the other branch cuts it down to blendTime.
    _blendIK += dt;
  } else {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With
    // blendTime 0.5, after 2 s of looking and a step of 0.02, the first frame gives 0.5 (fraction
    // 1) and the next 0.48 (fraction 0.96).
    _blendIK = std::clamp(_blendIK - dt, 0.0f, std::max(0.0f, blendTime));
    // A blendTime of 0 avoids the division and returns the head to its animation at once.
    const float fraction = blendTime > 0 ? _blendIK / blendTime : 0.0f;
    head->SetLocalRotation(engine::Slerp(animated, _headRotationIK, fraction));
  }
  // Saved in both branches, so a new look starts from the pose last shown and not from an old
  // target.
  _prevHeadRotation = head->localRotation();
  // Updated last, because the turn check above compares this frame's forward with the one stored
  // here.
  prevForward = forward;
}
