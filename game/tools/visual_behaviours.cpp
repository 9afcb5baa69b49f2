/*
 * A set of small, mostly independent components that react to animation, physics and time. The
 * relays turn state changes, trigger contacts and named animation events into notifications,
 * sounds, particles or animator triggers; the visual behaviours move, turn, scale, tint or fade
 * their object frame by frame. Scene references are fetched anew before use and skipped when
 * empty, since their objects can go at any time. The behaviours for animation graphs are
 * registered by name while the program's statics are set up.
 */
#include "game/tools/visual_behaviours.h"

#include <algorithm>
#include <memory>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// Null when there is no main camera, so callers test the reference they keep before using it.
engine::Transform* MainCamera() {
  engine::Camera* camera = engine::Camera::main();
  return camera ? camera->transform() : nullptr;
}

// Can be null, so the players below test it before each use and stay silent without a sound
// manager.
Zelvo::Sound::SoundManager* Sound() { return Comp::MainGame::soundManager; }

// A zero vector has no direction to look in and cannot be normalized, so it gives the identity
// rotation instead.
Quaternion LookAt(Vector3 forward, Vector3 up) {
  return forward.SqrMagnitude() > 0 ? engine::LookRotation(forward.Normalized(), up) : Quaternion::Identity();
}

}  // namespace

// ---- Relays ----

void OnMenuIdleEnterExit::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) {
  // Raised with true here and with false in OnStateExit, so listeners get a matching pair around
  // the state.
  Zelvo::Raise(UsedEvents::OnSoundsLoopUpdate, true);
}

void OnMenuIdleEnterExit::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) {
  Zelvo::Raise(UsedEvents::OnSoundsLoopUpdate, false);
}

void RegisterVisualRelays() {
  engine::RegisterStateMachineBehaviour("OnMenuIdleEnterExit", [] { return std::make_unique<OnMenuIdleEnterExit>(); });
  RegisterUpgradeRowsRelay();
}

namespace {
// The comma expression exists for its side effect: initialising this constant runs the
// registration, with no call from elsewhere needed.
const bool kRelaysRegistered = (RegisterVisualRelays(), true);
}  // namespace

void OnTriggerEnter_InvokeZelvoNotification::OnTriggerEnter(engine::Collider* other) {
  if (other && other->gameObject()->CompareTag(tagFilter)) Zelvo::Notifications<>::Invoke(eventName);
}

namespace {
// The pointer form of any_cast gives null for another type instead of throwing. The -1 then fails
// the range checks of the callers, so an event that carries the float 2.0 plays nothing rather
// than entry 2.
int IntArgument(const std::any& a) {
  if (const int* i = std::any_cast<int>(&a)) return *i;
  return -1;
}
}  // namespace

// Binds the name an animation event carries to the method, so the string must match the one in the
// clips. The other relays with an Awake do the same.
void PlayFXOnAnimationEvent::Awake() {
  RegisterMethod("PlayFX", [this](const std::any& a) { PlayFX(IntArgument(a)); });
}

void PlayFXOnAnimationEvent::PlayFX(int soundToPlay) {
  // Negative numbers are refused before the cast to an unsigned type. With three sounds, 0 to 2
  // are valid and 3 is an error.
  if (soundToPlay < 0 || static_cast<std::size_t>(soundToPlay) >= soundsFX.size()) {
    engine::Log::Error("Error: SoundFX not available with this ID");
    return;
  }
  if (auto* sound = Sound()) sound->PlayFX(soundsFX[static_cast<std::size_t>(soundToPlay)], false);
}

void SetTriggerOnAnimationEvent::Awake() {
  RegisterMethod("PlayAnimationOnAnimatorByID", [this](const std::any& a) { PlayAnimationOnAnimatorByID(IntArgument(a)); });
}

void SetTriggerOnAnimationEvent::PlayAnimationOnAnimatorByID(int animatorID) {
  if (animatorID < 0 || static_cast<std::size_t>(animatorID) >= animators.size()) {
    engine::Log::Warning("SetTriggerOnAnimationEvent: no animator " + std::to_string(animatorID));
    return;
  }
  if (engine::Animator* a = animators[static_cast<std::size_t>(animatorID)].Get()) a->SetTrigger(triggerString);
}

void SoundPlayer::Awake() {
  RegisterMethod("PlaySound", [this](const std::any& a) { PlaySound(IntArgument(a)); });
  RegisterMethod("PlaySoundFadeIn", [this](const std::any& a) { PlaySoundFadeIn(IntArgument(a)); });
  RegisterMethod("StopSound", [this](const std::any& a) { StopSound(IntArgument(a)); });
  RegisterMethod("StopSoundFadeOut", [this](const std::any& a) { StopSoundFadeOut(IntArgument(a)); });
}

// A number outside the list gives null, which the four methods below test, so here a wrong number
// is passed over without a log line, unlike in PlayFX above.
Zelvo::Sound::AudioClipWrapperPtr SoundPlayer::Entry(int number) const {
  return number >= 0 && static_cast<std::size_t>(number) < sounds.size() ? sounds[static_cast<std::size_t>(number)]
                                                                          : nullptr;
}

void SoundPlayer::PlaySound(int number) {
  if (auto clip = Entry(number); clip && Sound()) Sound()->PlayFX(clip, false);
}
void SoundPlayer::PlaySoundFadeIn(int number) {
  if (auto clip = Entry(number); clip && Sound()) Sound()->PlayFX(clip, true);
}
void SoundPlayer::StopSound(int number) {
  if (auto clip = Entry(number); clip && Sound()) Sound()->StopFX(clip, false);
}
void SoundPlayer::StopSoundFadeOut(int number) {
  if (auto clip = Entry(number); clip && Sound()) Sound()->StopFX(clip, true);
}

void PlayPauseOnEvent::Awake() {
  RegisterMethod("StartPS", [this] { StartPS(); });
  RegisterMethod("StopPS", [this] { StopPS(); });
}

void PlayPauseOnEvent::StartPS() {
  for (const auto& p : PS)
    if (engine::ParticleSystem* ps = p.Get()) ps->Play(true);
}

void PlayPauseOnEvent::StopPS() {
  // StopEmitting ends the emission and lets the particles already out live to their end.
  for (const auto& p : PS)
    if (engine::ParticleSystem* ps = p.Get()) ps->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
}

void InvokeAnimatorTrigger::Update() {
  _elapsedTime += engine::Time::DeltaTime();
  if (_elapsedTime >= invocationTime && isLoop) {
    if (engine::Animator* a = animator.Get()) a->SetTrigger(triggerToInvoke);
    // Subtracts the interval instead of clearing the timer, so the overshoot is kept and the
    // rhythm does not drift: with an interval of 2 s, a frame that reaches 2.03 leaves 0.03. At
    // most one trigger is set per frame.
    _elapsedTime -= invocationTime;
  }
}

// Keeps at most one live copy per effect: the old one is destroyed and forgotten before a new one
// is made under the bone. With no original, live is left empty. The copy is switched on
// explicitly, so the original may be kept inactive.
void AdoptionParticles::Renew(engine::Ref<engine::GameObject>& live, const engine::Ref<engine::GameObject>& original) {
  if (engine::GameObject* old = live.Get()) engine::World::Get().Destroy(old);
  live = {};
  const engine::GameObject* from = original.Get();
  if (!from) return;
  engine::GameObject* copy = engine::GameObject::Instantiate(*from, adoptionParticlesBone.Get());
  copy->SetActive(true);
  live = copy;
}

void AdoptionParticles::AdoptionParticlesPhase1Start() {
  Renew(_instantiatedAdoptionParticlesDogNamed, adoptionParticlesDogNamed);
}

void AdoptionParticles::AdoptionParticlesPhase2Start() {
  Renew(_instantiatedAdoptionParticlesIdle, adoptionParticlesIdle);
  Renew(_instantiatedAdoptionParticlesBurst, adoptionParticlesBurst);
}

void AnimOffset::Start() {
  if (engine::Image* image = gameObject()->GetComponent<engine::Image>()) {
    _mat = image->material();
    _offsetOrig = _mat->GetTextureOffset("_ShineTex");
  }
}

// Puts the first offset back, since the material can outlive this object and would otherwise keep
// the offset of the last animated frame.
void AnimOffset::OnDestroy() {
  if (_mat) _mat->SetTextureOffset("_ShineTex", _offsetOrig);
}

void AnimOffset::AnimateOffsetX(engine::Vector2 input, float duration) { StartRoutine(Animate(input, duration, true)); }
void AnimOffset::AnimateOffsetY(engine::Vector2 input, float duration) { StartRoutine(Animate(input, duration, false)); }

// input is not a point: x is the start value and y the end value of the one axis being moved. From
// -1 to 1 over 2 s, at 0.5 s k is 0.25 and the offset -0.5. Clamping k makes the last step land
// exactly on the end value, and a duration of 0 leaves the offset as it was.
engine::Routine AnimOffset::Animate(engine::Vector2 input, float duration, bool x) {
  float t = 0;
  while (t < duration && duration > 0) {
    t += engine::Time::DeltaTime();
    const float k = std::min(t / duration, 1.0f);
    const float value = input.x + (input.y - input.x) * k;
    if (_mat) _mat->SetTextureOffset("_ShineTex", x ? engine::Vector2{value, _offsetOrig.y} : engine::Vector2{_offsetOrig.x, value});
    co_await engine::NextFrame{};
  }
}

// ---- Visual behaviours ----

void PanTexture::FixedUpdate() {
  const engine::ParticleSystem* p = ps.Get();
  if (!p || !p->IsAlive()) return;
  // The offset follows the particle system's own clock instead of adding up, so it starts over
  // with the effect: at 3 s a speed of 0.5 gives 1.5.
  const auto t = static_cast<float>(p->time());
  _offsetX = t * scrollSpeedX;
  _offsetY = t * scrollSpeedY;
  if (auto* r = gameObject()->GetComponent<engine::ParticleSystemRenderer>())
    r->material()->SetTextureOffset("_MainTex", {_offsetX, -_offsetY});
}

void ResizeWhistleParticlesWithCurve::Start() { ps = gameObject()->GetComponent<engine::ParticleSystem>(); }

void ResizeWhistleParticlesWithCurve::Update() {
  const engine::ParticleSystem* p = ps.Get();
  if (!p) return;
  const auto& module = p->sizeOverLifetime;
  // A multiplier of 0 reads the curve's start rather than dividing by it.
  const float t = module.yMultiplier != 0 ? static_cast<float>(p->time()) / module.yMultiplier : 0.0f;
  // Kept from going below zero, as a negative scale would mirror the object: a curve value of 0.3
  // less an offset of 0.5 gives 0.
  const float s = std::max(0.0f, module.size.Evaluate(t) - offset);
  transform()->SetLocalScale({s, s, s});
}

void RotateArrows::Update() {
  // Multiplied on the right, so the axis is the object's own and not its parent's. At a velocity
  // of 90, a frame of 1/60 s turns it by 1.5 degrees.
  transform()->SetLocalRotation(transform()->localRotation() *
                                Quaternion::AngleAxis(velocity * engine::Time::DeltaTime(), direction));
}

void rotateLocal::Update() {
  transform()->SetLocalRotation(transform()->localRotation() *
                                Quaternion::AngleAxis(velocity * engine::Time::DeltaTime(), Vector3::Forward()));
}

// Done in LateUpdate, so it corrects whatever the Update calls of the frame did to the height.
// minY must not be above maxY, as std::clamp requires.
void ClampPositionY::LateUpdate() {
  Vector3 p = transform()->position();
  p.y = std::clamp(p.y, minY, maxY);
  transform()->SetPosition(p);
}

void lookAtCamera::Start() { mainCamera = MainCamera(); }

void lookAtCamera::Update() {
  const engine::Transform* cam = mainCamera.Get();
  if (!cam) return;
  const Vector3 own = transform()->position();
  // Takes the camera's x and z but the object's own height, so the object turns about the vertical
  // and does not tilt. An object at (0, 1, 0) with the camera at (3, 5, 4) looks along (3, 0, 4).
  const Vector3 target{cam->position().x, own.y, cam->position().z};
  transform()->SetRotation(LookAt(target - own, Vector3::Up()));
}

void Billboard::Start() { cam = MainCamera(); }

void Billboard::LateUpdate() {
  const engine::Transform* c = cam.Get();
  if (!c) return;
  Quaternion r = LookAt(c->position() - transform()->position(), Vector3::Up());
  // A half turn about its own up axis, so the object shows its other side to the camera.
  if (inverse) r = r * Quaternion::AngleAxis(180, Vector3::Up());
  transform()->SetRotation(r);
}

// Without autoInit the component does nothing until other code sets both the camera and amActive.
void BillboardTexture::Awake() {
  if (!autoInit) return;
  m_Camera = MainCamera();
  amActive = true;
}

void BillboardTexture::LateUpdate() {
  const engine::Transform* c = m_Camera.Get();
  if (!amActive || !c) return;
  // Takes over the camera's own direction and up vector instead of looking at its position, so
  // objects with this component stay parallel to one another wherever they stand.
  transform()->SetRotation(LookAt(c->rotation() * Vector3::Forward(), c->rotation() * Vector3::Up()));
}

void AlignWithCameraForward::Update() {
  const engine::Transform* c = _mainCamera.Get();
  // Looks again in each frame until a camera exists; the turning starts in the frame after it is
  // found.
  if (!c) {
    _mainCamera = MainCamera();
    return;
  }
  const Vector3 f = c->forward();
  transform()->SetRotation(Quaternion::Euler(f.x, 0, f.z));
}

void Shake::Update() {
  if (temp_shake_intensity > 0) {
    originRotation.z = Zelvo::RandomHelper::FloatInterval(-temp_shake_intensity, temp_shake_intensity) * 0.15f;
    transform()->SetRotation({originRotation.x, originRotation.y, originRotation.z, originRotation.w});
    temp_shake_intensity -= shake_decay;
  }
  if (temp_shake_intensity <= 0) transform()->SetRotation({0, 0, 0, 0});
  const engine::ParticleSystem* p = ps.Get();
  // While no particles are alive the intensity is refilled each frame, so the shake runs down only
  // once particles are out.
  if (!p || p->particleCount() == 0) {
    temp_shake_intensity = shake_intensity;
    originRotation = transform()->rotation();
  }
}

void SpriteRendererFade::OnEnable() {
  _panelEnabled = true;
  StopFade();
  // When the renderer is not known yet it is looked up and no fade starts; later calls have it and
  // can fade in.
  if (!_spriteRenderer) {
    _spriteRenderer = gameObject()->GetComponent<engine::SpriteRenderer>();
    return;
  }
  if (fadeInOnEnable) StartFade(0, 1);
}

// On an object that is already active, SetActive would not bring a new OnEnable, so it is called
// directly; otherwise activation leads to it.
void SpriteRendererFade::Enable() {
  if (gameObject()->activeInHierarchy())
    OnEnable();
  else
    gameObject()->SetActive(true);
}

// Fades out but leaves the object active, with alpha 0 at the end. An inactive object gets no
// fade.
void SpriteRendererFade::Disable() {
  _panelEnabled = false;
  StopFade();
  if (gameObject()->activeInHierarchy()) StartFade(1, 0);
}

// Called before each StartFade in this class, so two fades never write the same colour and timer
// at once.
void SpriteRendererFade::StopFade() {
  if (_fade) StopRoutine(_fade);
  _fade = {};
}

void SpriteRendererFade::StartFade(float from, float to) { _fade = StartRoutine(Fade(from, to)); }

engine::Routine SpriteRendererFade::Fade(float from, float to) {
  engine::SpriteRenderer* sprite = _spriteRenderer.Get();
  if (!sprite) co_return;
  _elapsedTime = 0;
  // The material's tint when it has one, else the sprite's own.
  const engine::MaterialPtr material = sprite->CurrentMaterial();
  engine::Color colour = material && material->HasColor("_Color") ? material->GetColor("_Color") : sprite->color;
  while (_elapsedTime < timeToFade) {
    // Fading from 1 to 0 over 2 s, the alpha at 0.5 s is 0.75. A fade time of 0 skips the loop,
    // and with it the division, and goes straight to the end value.
    colour.a = from + (to - from) * (_elapsedTime / timeToFade);
    sprite->color = colour;
    _elapsedTime += engine::Time::DeltaTime();
    co_await engine::NextFrame{};
    // Fetched again after the wait, because the renderer may have been destroyed in between.
    if (!(sprite = _spriteRenderer.Get())) co_return;
  }
  colour.a = to;
  sprite->color = colour;
}

void PlaySoundParticles::Update() {
  if (!OnBirthSound && !OnDeathSound) return;
  const engine::ParticleSystem* p = gameObject()->GetComponent<engine::ParticleSystem>();
  const int n = p ? p->particleCount() : 0;
  // Compares the count with the last frame's, so it hears the net change: five births at once give
  // one sound, and a birth and a death in the same frame give none.
  if (n > _numberOfParticles) {
    if (engine::AudioSource* s = OnBirthSound.Get()) s->Play();
  } else if (n < _numberOfParticles) {
    if (engine::AudioSource* s = OnDeathSound.Get()) s->Play();
  }
  _numberOfParticles = n;
}

void EnableDogShadowMaskOnStart::Start() {
  for (const auto& r : renderersToEnableShadowMask)
    if (engine::Renderer* renderer = r.Get()) renderer->material()->SetFloat("_OmitShadowsByAlpha", 0);
}

void EnvironmentLine::Start() {
  // The time one object needs to cross, shared among the objects: limits of -10 and 10, a speed of
  // 2 and 5 objects give 20 / 10 = 2 s between starts. Speed and count must both be above zero.
  _timeThresholdBase = (_rightLimit - _leftLimit) / (_initSpeed * static_cast<float>(_objectsInLine));
  for (const auto& o : _lineObjects)
    if (engine::GameObject* g = o.Get()) g->SetActive(false);
}

void EnvironmentLine::Update() {
  const float dt = engine::Time::DeltaTime();
  for (const auto& o : _lineObjects) {
    engine::GameObject* g = o.Get();
    if (!g) continue;
    if (g->activeSelf()) g->transform()->SetPosition(g->transform()->position() + Vector3{-_initSpeed * dt, 0, 0});
    // Past the left limit the object is hidden, which also marks it as free to be sent out again.
    if (g->transform()->position().x < _leftLimit) g->SetActive(false);
  }
  _elapsedTime += dt;
  if (_elapsedTime <= _timeThreshold || _lineObjects.empty()) return;
  const int pick = Zelvo::RandomHelper::IntInterval(0, static_cast<int>(_lineObjects.size()));
  engine::GameObject* g = _lineObjects[static_cast<std::size_t>(pick)].Get();
  // If the pick is still on its way, the timer is not reset, so the next frame draws again.
  if (!g || g->activeSelf()) return;
  _elapsedTime = 0;
  // Placed at the right limit before it is shown, so it does not flash up where it last stopped.
  g->transform()->SetPosition({_rightLimit, _baseHeight, _baseDepth});
  g->SetActive(true);
  // Varies the next wait by up to a tenth: a base of 2 s gives 1.8 to 2.2 s.
  _timeThreshold = _timeThresholdBase * (1 + Zelvo::RandomHelper::FloatInterval(-0.1f, 0.1f));
}
