#pragma once
// A bonestick point of the arena. The relay decides when a stick appears
// (op 500 raises "InstantiateBonestick" with the point's id): the ring
// effect builds up, then the stick bursts out and grows. A dog's pickup
// calls GetBonestick; the device that drives the picker reports it (op 501).

#include <string>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/render/particles.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/control_fx.h"

class Spawner_Bonestick : public engine::Component {
 public:
  // Authored.
  int spawnerID = 0;
  int spawnerGroupID = 0;
  std::string spawnerParticlesPrefab;  // the ring effect's template
  std::string burstParticlesPrefab;    // the burst when a stick emerges
  std::string particlesIdlePrefab;     // the glow before it emerges
  Zelvo::Sound::AudioClipWrapperPtr boneSpawnSound;

  // Heard on "InstantiateBonestick": for this point's id, a stick appears.
  void InstantiateBonestick(int idSpawner);
  // Reports the pickup by the dog of player number picker to the relay when
  // sendToServer, stops the ring and hides the stick; whether a stick was
  // there to take. An empty point reports nothing.
  virtual bool GetBonestick(bool sendToServer, int picker);
  // Whether the relay hears of a pickup here, and so books it to the picker.
  virtual bool ReportsPickup() const { return true; }
  // Shows the stick exactly when one is there.
  void RefreshBonestickStatus();

  bool BonestickEnabled() const { return _bonestickEnabled; }
  engine::GameObject* Bonestick() const { return _bonestick.Get(); }
  ControlFX_BoneStick* Ring() const { return _particles.Get(); }

 protected:
  void Awake() override;
  // A copy of an effect template at this point plus offset, unrotated, as its child.
  engine::GameObject* MakeEffect(const std::string& prefab, engine::Vector3 offset);

  engine::Ref<engine::GameObject> _bonestick;
  engine::Ref<ControlFX_BoneStick> _particles;

 private:
  engine::Routine Appear();

  float _originalSize = 1;
  engine::Ref<engine::ParticleSystem> _particlesBurst, _particlesIdle;
  bool _bonestickEnabled = false;
  engine::RoutineHandle _appear;
};
