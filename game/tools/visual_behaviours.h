#pragma once
// Small components that scene objects carry to move, face or animate
// themselves, and relays that turn animation states, animation events and
// trigger contacts into bus events, sounds or calls. None holds game state;
// each works on its own object with values set in the scene. The bobbing
// Floating lives with the foundation, since the match uses it.

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/objects/component.h"
#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/upgrade_rows_panel.h"

// ---- Relays on animation states (registered by name for the graphs) ----

// OnDogOrSkillUpgradeEndAnimation lives with the upgrade rows' panel
// (game/foundation/upgrade_rows_panel.h), so the screens that use it can
// register it.

// "OnSoundsLoopUpdate" with true on entering the state, false on leaving it.
class OnMenuIdleEnterExit : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override;
  void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) override;
};

// Makes the state behaviours above known to the animation graphs.
void RegisterVisualRelays();

// ---- Relays on components ----

// A collider of the tag entering the trigger raises the named event.
class OnTriggerEnter_InvokeZelvoNotification : public engine::Component {
 public:
  std::string eventName;
  std::string tagFilter;

 protected:
  void OnTriggerEnter(engine::Collider* other) override;
};

class PlayFXOnAnimationEvent : public engine::Component {
 public:
  std::vector<Zelvo::Sound::AudioClipWrapperPtr> soundsFX;
  void PlayFX(int soundToPlay);

 protected:
  void Awake() override;
};

class SetTriggerOnAnimationEvent : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Animator>> animators;
  std::string triggerString;
  void PlayAnimationOnAnimatorByID(int animatorID);

 protected:
  void Awake() override;
};

class SoundPlayer : public engine::Component {
 public:
  std::vector<Zelvo::Sound::AudioClipWrapperPtr> sounds;
  void PlaySound(int number);
  void PlaySoundFadeIn(int number);
  void StopSound(int number);
  void StopSoundFadeOut(int number);

 protected:
  void Awake() override;

 private:
  Zelvo::Sound::AudioClipWrapperPtr Entry(int number) const;
};

class PlayPauseOnEvent : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> PS;
  void StartPS();
  // Stops emitting; live particles finish.
  void StopPS();

 protected:
  void Awake() override;
};

// Sets the trigger every invocationTime seconds while isLoop is set.
class InvokeAnimatorTrigger : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::string triggerToInvoke;
  float invocationTime = 1;
  bool isLoop = false;

 protected:
  void Update() override;

 private:
  float _elapsedTime = 0;
};

class AdoptionParticles : public engine::Component {
 public:
  engine::Ref<engine::Transform> adoptionParticlesBone;
  engine::Ref<engine::GameObject> adoptionParticlesDogNamed, adoptionParticlesIdle, adoptionParticlesBurst;
  void AdoptionParticlesPhase1Start();
  void AdoptionParticlesPhase2Start();

 private:
  void Renew(engine::Ref<engine::GameObject>& live, const engine::Ref<engine::GameObject>& original);
  engine::Ref<engine::GameObject> _instantiatedAdoptionParticlesDogNamed, _instantiatedAdoptionParticlesIdle,
      _instantiatedAdoptionParticlesBurst;
};

// Animates the offset of the image material's "_ShineTex" from input.x to input.y.
class AnimOffset : public engine::Component {
 public:
  void AnimateOffsetX(engine::Vector2 input, float duration);
  void AnimateOffsetY(engine::Vector2 input, float duration);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine Animate(engine::Vector2 input, float duration, bool x);
  engine::MaterialPtr _mat;
  engine::Vector2 _offsetOrig;
};

// ---- Visual behaviours ----

// Scales its object evenly by its own particle system's size curve at the
// system's time over the module's Y multiplier, less offset, never below 0.
class ResizeWhistleParticlesWithCurve : public engine::Component {
 public:
  float offset = 0.3f;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::ParticleSystem> ps;
};

// Scrolls the particle renderer's main texture with the particle system's time.
class PanTexture : public engine::Component {
 public:
  float scrollSpeedX = 0.9f, scrollSpeedY = 0.9f;
  engine::Ref<engine::ParticleSystem> ps;

 protected:
  void FixedUpdate() override;

 private:
  float _offsetX = 0, _offsetY = 0;
};

class RotateArrows : public engine::Component {
 public:
  engine::Vector3 direction = engine::Vector3::Up();
  float velocity = 90;  // degrees per second

 protected:
  void Update() override;
};

class rotateLocal : public engine::Component {
 public:
  float velocity = 90;

 protected:
  void Update() override;
};

// After every update, keeps its world height within minY..maxY.
class ClampPositionY : public engine::Component {
 public:
  float minY = 0, maxY = 1;

 protected:
  void LateUpdate() override;
};

// Turns about the vertical axis only, toward the main camera.
class lookAtCamera : public engine::Component {
 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Transform> mainCamera;
};

class Billboard : public engine::Component {
 public:
  bool inverse = false;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::Transform> cam;
};

// Shows its front to the camera: its forward against the camera's.
class BillboardTexture : public engine::Component {
 public:
  bool autoInit = true;
  bool amActive = false;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::Transform> m_Camera;
};

class AlignWithCameraForward : public engine::Component {
 protected:
  void Update() override;

 private:
  engine::Ref<engine::Transform> _mainCamera;
};

// Rattles about z while the particles live, decaying; restarts when none is left.
class Shake : public engine::Component {
 public:
  float shake_intensity = 0.3f;
  float shake_decay = 0.002f;
  engine::Ref<engine::ParticleSystem> ps;

 protected:
  void Update() override;

 private:
  engine::Quaternion originRotation = engine::Quaternion::Identity();
  float temp_shake_intensity = 0;
};

// Fades the sprite renderer on its object in when enabled and out when
// told. The first enable only takes the renderer and shows it as it is.
class SpriteRendererFade : public engine::Component {
 public:
  float timeToFade = 0.5f;
  bool fadeInOnEnable = true;

  // Shown again: a fade-in, or the object activated when it is not active.
  void Enable();
  // A fade-out; the object stays active.
  void Disable();
  bool PanelEnabled() const { return _panelEnabled; }

 protected:
  void OnEnable() override;

 private:
  void StartFade(float from, float to);
  void StopFade();
  engine::Routine Fade(float from, float to);

  float _elapsedTime = 0;
  engine::RoutineHandle _fade{};
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;
  bool _panelEnabled = false;
};

// A sound as the particle count grows, another as it falls.
class PlaySoundParticles : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> OnBirthSound, OnDeathSound;

 protected:
  void Update() override;

 private:
  int _numberOfParticles = 0;
};

class EnableDogShadowMaskOnStart : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Renderer>> renderersToEnableShadowMask;

 protected:
  void Start() override;
};

// Decorations gliding right to left along a line, respawned at random gaps.
class EnvironmentLine : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> _lineObjects;
  float _initSpeed = 2, _leftLimit = -10, _rightLimit = 10, _baseHeight = 0, _baseDepth = 0;
  int _objectsInLine = 5;
  float _timeThresholdBase = 3, _timeThreshold = 3;

 protected:
  void Start() override;
  void Update() override;

 private:
  float _elapsedTime = 0;
};
