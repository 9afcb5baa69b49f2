/*
 * Plays a stick's appearance as a timed routine, while a pickup may come at any moment of it.
 * InstantiateBonestick marks the stick as there, starts the ring and idle effects and leaves the
 * rest to Appear. GetBonestick clears the mark but lets the routine run on, so Appear has to
 * consult _bonestickEnabled. Effects and stick may each be absent, and every use checks for that.
 */
#include "game/match/spawner_bonestick.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/prefab.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"

engine::GameObject* Spawner_Bonestick::MakeEffect(const std::string& prefab, engine::Vector3 offset) {
  if (prefab.empty()) return nullptr;
  const engine::GameObject* original = engine::Prefabs::Load(prefab);
  if (!original) return nullptr;
  return engine::GameObject::Instantiate(*original, transform()->position() + offset, engine::Quaternion::Identity(),
                                         transform());
}

void Spawner_Bonestick::Awake() {
  // The stick is the point's first child, looked up before MakeEffect adds further children. Its x
  // scale serves for all three axes when it grows.
  if (transform()->childCount() > 0) {
    _bonestick = transform()->GetChild(0)->gameObject();
    _originalSize = transform()->GetChild(0)->localScale().x;
  }
  Keep(Zelvo::Notifications<int>::Connect(UsedEvents::InstantiateBonestick,
                                          Zelvo::Callback<int>::Bind<&Spawner_Bonestick::InstantiateBonestick>(this)));
  if (engine::GameObject* ring = MakeEffect(spawnerParticlesPrefab, engine::Vector3::Zero()))
    _particles = ring->GetComponent<ControlFX_BoneStick>();
  if (engine::GameObject* burst = MakeEffect(burstParticlesPrefab, engine::Vector3::Up()))
    _particlesBurst = burst->GetComponent<engine::ParticleSystem>();
  if (engine::GameObject* idle = MakeEffect(particlesIdlePrefab, engine::Vector3::Up()))
    _particlesIdle = idle->GetComponent<engine::ParticleSystem>();
  if (!boneSpawnSound) engine::Log::Error("BoneSpawn sound not found!");
}

void Spawner_Bonestick::InstantiateBonestick(int idSpawner) {
  if (idSpawner != spawnerID) return;
  // The stick counts as there before it is visible: a GetBonestick during the ring's build-up
  // already returns true.
  _bonestickEnabled = true;
  if (ControlFX_BoneStick* ring = _particles.Get()) ring->EnableBonestickEffect();
  if (engine::ParticleSystem* idle = _particlesIdle.Get()) idle->Play();
  // A new command starts the stick's appearance over.
  if (_appear) StopRoutine(_appear);
  // The handle is kept so that the next command can stop this run; two runs at once would both
  // write the stick's scale.
  _appear = StartRoutine(Appear());
}

engine::Routine Spawner_Bonestick::Appear() {
  const ControlFX_BoneStick* ring = _particles.Get();
  // Without a ring there is nothing to wait for, and the delay is 0.
  co_await engine::WaitForSeconds{ring ? ring->duration : 0.0f};
  if (auto* sounds = Comp::MainGame::soundManager; sounds && boneSpawnSound)
    sounds->PlayFX(boneSpawnSound, false, transform());
  if (engine::ParticleSystem* burst = _particlesBurst.Get()) burst->Play();
  if (engine::ParticleSystem* idle = _particlesIdle.Get())
    idle->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
  engine::GameObject* stick = _bonestick.Get();
  if (stick) {
    stick->transform()->SetLocalScale(engine::Vector3::Zero());
    // Uses the flag rather than true: a pickup during the wait has cleared it, and the stick must
    // then stay hidden.
    stick->SetActive(_bonestickEnabled);
  }
  float t = 0;
  while (t < 0.2f) {
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
    // A first frame of 0.05 s gives a quarter of the size; one of 0.5 s gives the full size, as
    // the factor is capped at 1.
    const float s = _originalSize * std::min(t / 0.2f, 1.0f);
    if ((stick = _bonestick.Get())) stick->transform()->SetLocalScale({s, s, s});
  }
  if ((stick = _bonestick.Get())) stick->transform()->SetLocalScale({_originalSize, _originalSize, _originalSize});
  _appear = {};
}

bool Spawner_Bonestick::GetBonestick(bool sendToServer, int picker) {
  // Read before the flag is cleared below, since both the report and the result need it. A second
  // pickup finds false.
  const bool taken = _bonestickEnabled;
  if (sendToServer && taken)
    if (Net::GameSparksManager* online = MatchOnline::Manager())
      online->SendPickedBonestick(spawnerID, spawnerGroupID, picker, {});
  if (ControlFX_BoneStick* ring = _particles.Get()) ring->DisableBonestickEffect();
  _bonestickEnabled = false;
  if (engine::GameObject* stick = _bonestick.Get()) stick->SetActive(false);
  return taken;
}

void Spawner_Bonestick::RefreshBonestickStatus() {
  if (engine::GameObject* stick = _bonestick.Get()) stick->SetActive(_bonestickEnabled);
}
