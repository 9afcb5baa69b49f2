/*
 * Drives the match camera as a state machine: _cameraState decides whether LateUpdate places the
 * camera or leaves it to the intro flight or a routine. LateUpdate also keeps a smoothed, bounded
 * follow pose in _desiredPosition and _desiredRotation, which the follow, zoom-out and travel
 * moves all aim for. Notifications connected in Start begin the intro, the close-up and the
 * time-out view. CameraIntroFlight places the camera while the animation plays, and
 * OnCameraIntroFinished then raises the notification that starts the travel to the player.
 */
#include "game/match/camera_movement.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/game_object.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/used_events.h"

namespace {

// The constant exists only to run this registration during static initialisation, which makes the
// behaviour available by name.
const bool kBehavioursRegistered = [] {
  engine::RegisterStateMachineBehaviour("OnCameraIntroFinished", [] { return std::make_unique<OnCameraIntroFinished>(); });
  return true;
}();

constexpr float kRadToDeg = 57.29578f;

// Callers pass speed times frame time, which can exceed 1 on a long frame; the clamp then lands on
// b instead of overshooting it.
engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t) { return a + (b - a) * engine::Clamp01(t); }

// Normalised linear interpolation along the shorter arc.
engine::Quaternion Nlerp(engine::Quaternion a, engine::Quaternion b, float t) {
  t = engine::Clamp01(t);
  // q and -q are the same rotation, so b is negated when the dot product is negative; otherwise
  // the blend could turn the long way round.
  const float sign = engine::Dot(a, b) < 0 ? -1.0f : 1.0f;
  return engine::Normalize({a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
                            a.w + (b.w * sign - a.w) * t});
}

engine::Vector3 MoveTowards(engine::Vector3 from, engine::Vector3 to, float maxStep) {
  const engine::Vector3 d = to - from;
  const float length = d.Magnitude();
  // Arriving returns the target itself, so the motion ends exactly there. The second test keeps a
  // near-zero length out of the division below.
  if (length <= maxStep || length < 1e-6f) return to;
  return from + d / length * maxStep;
}

engine::Quaternion RotateTowards(engine::Quaternion from, engine::Quaternion to, float maxDegrees) {
  const float angle = engine::Angle(from, to);
  if (angle <= maxDegrees || angle < 1e-4f) return to;
  // The early return keeps this fraction below 1, so the unclamped slerp cannot pass the target:
  // 90 degrees apart with a limit of 30 gives one third of the way.
  return engine::SlerpUnclamped(from, to, maxDegrees / angle);
}

}  // namespace

float CameraMovement::YawDegrees(engine::Quaternion rotation) {
  const engine::Vector3 forward = rotation * engine::Vector3::Forward();
  // A forward axis pointing straight up or down has no heading, so 0 is returned. Otherwise the
  // result lies between -180 and 180: forward +x gives 90, -x gives -90.
  if (std::fabs(forward.x) < 1e-6f && std::fabs(forward.z) < 1e-6f) return 0;
  return std::atan2(forward.x, forward.z) * kRadToDeg;
}

void CameraMovement::ClampDesired() {
  // std::clamp requires the lower bound not to exceed the upper, hence the max: with xMin 5 and
  // xMax 2 the position is pinned to 5. Height is not limited.
  _desiredPosition.x = std::clamp(_desiredPosition.x, xMin, std::max(xMin, xMax));
  _desiredPosition.z = std::clamp(_desiredPosition.z, zMin, std::max(zMin, zMax));
}

void CameraMovement::Start() {
  _desiredPosition = transform()->position();
  ClampDesired();
  _desiredRotation = engine::Quaternion::Euler(xAngle, 0, 0);
  using Zelvo::Callback;
  using Zelvo::Notifications;
  Keep(Notifications<>::Connect(UsedEvents::StartLevelCameraIntro, Callback<>::Bind<&CameraMovement::StartFirstPhase>(this)));
  // The end of the intro goes straight to the third phase; the sweep to all players runs only when
  // StartSecondPhase is called.
  Keep(Notifications<>::Connect(UsedEvents::OnFinishedLevelCameraIntro,
                                Callback<>::Bind<&CameraMovement::StartThirdPhase>(this)));
  Keep(Notifications<>::Connect(UsedEvents::EndMatch, Callback<>::Bind<&CameraMovement::StartTimeOutCamera>(this)));
  _cam = gameObject()->GetComponent<engine::Camera>();
}

void CameraMovement::HackCamera(engine::Transform* player) {
  _playerTransform = player;
  _cameraState = CameraPhase::FOLLOW_PLAYER;
}

void CameraMovement::StartFirstPhase() {
  _cameraState = CameraPhase::INTRO_ANIMATION;
  if (engine::Animator* animator = gameObject()->GetComponent<engine::Animator>()) animator->SetEnabled(true);
}

void CameraMovement::StartSecondPhase() {
  _cameraState = CameraPhase::INTRO_ALL_PLAYERS;
  StartRoutine(CameraMoveToSecondPhase());
}

// The state is left alone here. In either intro state LateUpdate writes no pose, so CameraToPlayer
// has the transform to itself until it switches to FOLLOW_PLAYER.
void CameraMovement::StartThirdPhase() { StartRoutine(CameraToPlayer()); }

// Falls back from the mouth spot to the dog's position, and without a dog to the camera's own
// position.
engine::Vector3 CameraMovement::MouthPoint() const {
  if (const DogAnimator* animator = _dogAnimator.Get())
    if (const engine::Transform* mouth = animator->mouthSpot.Get()) return mouth->position();
  const engine::Transform* dog = _playerTransform.Get();
  return dog ? dog->position() : transform()->position();
}

void CameraMovement::LateUpdate() {
  const float dt = engine::Time::DeltaTime();
  engine::Transform* self = transform();
  if (const engine::Transform* dog = _playerTransform.Get()) {
    // This runs in every state while there is a dog, so the other moves have a current target.
    // With deltaFactor 3 and a frame of 1/30 s it closes a tenth of the gap. The clamped value is
    // stored, so the camera leaves an edge without first working off an overshoot.
    _desiredPosition = Lerp(_desiredPosition, dog->position() + cameraOffset, dt * deltaFactor);
    ClampDesired();
    _desiredRotation = engine::Quaternion::Euler(xAngle, 0, 0);
  }
  switch (_cameraState) {
    case CameraPhase::FOLLOW_PLAYER:
      self->SetPosition(_desiredPosition);
      self->SetRotation(_desiredRotation);
      break;
    case CameraPhase::TIMEOUT:
      if (const engine::Transform* end = timeOutCameraPosition.Get()) {
        // The speeds are per second and constant, unlike the easing elsewhere: at the default 10
        // degrees per second a 90 degree turn takes 9 seconds.
        self->SetPosition(MoveTowards(self->position(), end->position(), timeOutMovementSpeed * dt));
        self->SetRotation(RotateTowards(self->rotation(), end->rotation(), timeOutRotationSpeed * dt));
      }
      break;
    case CameraPhase::SKILL:
      if (_currentSkillPhase == CameraSkillPhase::INTRO) {
        const engine::Vector3 target = MouthPoint() + engine::Vector3(0, _offsetDistanceToDogZoomIn, 0);
        self->SetPosition(Lerp(self->position(), target, _speedCameraZoomIn * dt));
        const engine::Transform* dog = _playerTransform.Get();
        const float yaw = dog ? YawDegrees(dog->rotation()) : 0.0f;
        self->SetRotation(Nlerp(self->rotation(), engine::Quaternion::Euler(_angleFromDog, yaw, 0), _speedCameraZoomIn * dt));
        if (dog && engine::Vector3::Distance(self->position(), dog->position()) < _distanceFromDog) {
          // Cleared before the routine starts, so the next frame does not start a second one and
          // an END set by the routine is not overwritten. During NONE only the routine moves the
          // camera.
          _currentSkillPhase = CameraSkillPhase::NONE;
          StartRoutine(CameraSkillMovementWait());
        }
      } else if (_currentSkillPhase == CameraSkillPhase::END) {
        const float f = _speedCameraZoomOut * dt;
        self->SetPosition(Lerp(self->position(), _desiredPosition, f));
        self->SetRotation(Nlerp(self->rotation(), _desiredRotation, f));
        // Easing covers a share of the remaining gap and never quite arrives, so 0.5 units counts
        // as close enough and the follow state takes up the rest. At speed 1.5 and 30 frames per
        // second, 5% per frame brings a gap of 10 under 0.5 after 59 frames if the target stands
        // still.
        if (engine::Vector3::Distance(self->position(), _desiredPosition) < 0.5f) {
          _cameraState = CameraPhase::FOLLOW_PLAYER;
          _currentSkillPhase = CameraSkillPhase::NONE;
        }
      }
      break;
    default:
      break;
  }
}

// The other overloads store their offset settings and then call this one. Values they do not take,
// here the flag and both offsets, stay as an earlier call left them.
void CameraMovement::SkillActivated(float distanceFromDog, float angleFromDog, float waitTime, float speedZoomIn,
                                    float speedZoomOut) {
  _distanceFromDog = distanceFromDog;
  _angleFromDog = angleFromDog;
  _timeWaitingOnDog = waitTime;
  _speedCameraZoomIn = speedZoomIn;
  _speedCameraZoomOut = speedZoomOut;
  if (!_dogAnimator)
    if (const engine::Transform* dog = _playerTransform.Get())
      _dogAnimator = dog->gameObject()->GetComponentInChildren<DogAnimator>();
  _currentSkillPhase = CameraSkillPhase::INTRO;
  _cameraState = CameraPhase::SKILL;
}

void CameraMovement::SkillActivated(float d, float a, float w, float in, float out, bool hasOffsetWaiting) {
  _hasOffsetWaiting = hasOffsetWaiting;
  SkillActivated(d, a, w, in, out);
}

void CameraMovement::SkillActivated(float d, float a, float w, float in, float out, float offsetZoomIn,
                                    float offsetWaiting) {
  _hasOffsetWaiting = true;
  _offsetDistanceToDogZoomIn = offsetZoomIn;
  _offsetDistanceToDogWaiting = offsetWaiting;
  SkillActivated(d, a, w, in, out);
}

void CameraMovement::SkillActivated(float d, float a, float w, float in, float out, float offsetZoomIn,
                                    float offsetWaiting, bool hasOffsetWaiting) {
  _hasOffsetWaiting = hasOffsetWaiting;
  _offsetDistanceToDogZoomIn = offsetZoomIn;
  _offsetDistanceToDogWaiting = offsetWaiting;
  SkillActivated(d, a, w, in, out);
}

engine::Routine CameraMovement::CameraSkillMovementWait() {
  // The frame time is in both the limit and the starting value, so it cancels out: with 0.03 and a
  // wait of 1.5 the loop runs from 0.03 to 1.53.
  const float limit = engine::Time::DeltaTime() + _timeWaitingOnDog;
  float elapsed = engine::Time::DeltaTime();
  const float z0 = transform()->position().z;
  while (elapsed < limit) {
    if (_hasOffsetWaiting) {
      engine::Vector3 p = Lerp(transform()->position(),
                               MouthPoint() + engine::Vector3(0, _offsetDistanceToDogWaiting, 0),
                               _speedCameraZoomIn * engine::Time::DeltaTime());
      // Z is held at its starting value, so the camera follows the mouth only in x and y.
      p.z = z0;
      transform()->SetPosition(p);
    }
    co_await engine::NextFrame{};
    elapsed += engine::Time::DeltaTime();
  }
  _currentSkillPhase = CameraSkillPhase::END;
}

engine::Routine CameraMovement::CameraMoveToSecondPhase() {
  co_await engine::NextFrame{};
  const engine::Vector3 fromPosition = transform()->position();
  const engine::Quaternion fromRotation = transform()->rotation();
  const float fromFov = _cam ? _cam->fieldOfView : gameplayFOV;
  const engine::Quaternion toRotation =
      engine::Quaternion::Euler(allPlayersRotation.x, allPlayersRotation.y, allPlayersRotation.z);
  float t = 0;
  while (true) {
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
    // Leaving before the division means a transition time of 0 never divides by zero. It also
    // means s stays below 1, so the exact end pose is set after the loop.
    if (t >= allPlayersTransitionTime) break;
    const float s = t / allPlayersTransitionTime;
    if (engine::Camera* cam = _cam.Get()) cam->fieldOfView = fromFov + (gameplayFOV - fromFov) * s;
    transform()->SetPosition(Lerp(fromPosition, allPlayersPosition, s));
    transform()->SetRotation(engine::Slerp(fromRotation, toRotation, s));
  }
  if (engine::Camera* cam = _cam.Get()) cam->fieldOfView = gameplayFOV;
  transform()->SetPosition(allPlayersPosition);
  transform()->SetRotation(toRotation);
  StartThirdPhase();
}

engine::Routine CameraMovement::CameraToPlayer() {
  co_await engine::NextFrame{};
  // The dog pointer is used only before the first wait in this block; after a wait it would have
  // to be fetched again, since the dog may be gone.
  if (const engine::Transform* dog = _playerTransform.Get()) {
    _firstPosition = dog->position() + playerOffsetClose;
    transform()->SetPosition(_firstPosition);
    const engine::Vector3 look = dog->position() + engine::Vector3(0, 1, 0) - _firstPosition;
    transform()->SetRotation(engine::LookRotation(look, engine::Vector3::Up()));
    _firstRotation = transform()->rotation();
    if (engine::Camera* cam = _cam.Get()) cam->fieldOfView = gameplayFOV;
    co_await engine::WaitForSeconds{timeInitialStop};
    float t = 0;
    while (t < timeTravelling) {
      const float s = t / timeTravelling;
      // LateUpdate keeps moving _desiredPosition during the travel, so the end point is the live
      // follow pose and not the one from the start.
      transform()->SetPosition(Lerp(_firstPosition, _desiredPosition, s));
      transform()->SetRotation(engine::Slerp(_firstRotation, _desiredRotation, s));
      co_await engine::NextFrame{};
      t += engine::Time::DeltaTime();
    }
    transform()->SetPosition(_desiredPosition);
    transform()->SetRotation(_desiredRotation);
    co_await engine::WaitForSeconds{timeWaitingAfter};
  }
  // Without a followed dog there is no close-up: the camera goes straight to the play view.
  _cameraState = CameraPhase::FOLLOW_PLAYER;
}

void CameraIntroFlight::LateUpdate() {
  const engine::Animator* animator = gameObject()->GetComponent<engine::Animator>();
  if (!animator || !animator->enabled() || keys.empty() || !animator->IsPlaying(kState)) return;
  const float n = engine::Clamp01(animator->GetCurrentAnimatorStateInfo(0).normalizedTime);
  // Finds the last key at or before n. With keys at 0, 0.4 and 1 and n = 0.7, i becomes 1 and s is
  // 0.3 / 0.6 = 0.5. At the last key a and b are the same, the span is 0 and the camera holds that
  // pose.
  std::size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= n) ++i;
  const Key& a = keys[i];
  const Key& b = keys[std::min(i + 1, keys.size() - 1)];
  const float span = b.time - a.time;
  const float s = span > 1e-6f ? (n - a.time) / span : 0.0f;
  transform()->SetPosition(Lerp(a.position, b.position, s));
  transform()->SetRotation(engine::Slerp(engine::Quaternion::Euler(a.euler.x, a.euler.y, a.euler.z),
                                         engine::Quaternion::Euler(b.euler.x, b.euler.y, b.euler.z), s));
}

void OnCameraIntroFinished::OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& info, int) {
  if (info.normalizedTime <= 1) return;
  // The handler's routine waits a frame before it places the camera. By then the animator is off,
  // and CameraIntroFlight, which checks for that, no longer writes a pose.
  Zelvo::Notifications<>::Invoke(UsedEvents::OnFinishedLevelCameraIntro);
  animator.SetEnabled(false);
}
