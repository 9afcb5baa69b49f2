/*
 * Drives the particle systems, scale and tint of effect objects. Each component resolves its
 * authored paths in Awake, and its later methods go through those references and skip the ones
 * that are empty. The bonestick effect derives its timings from one duration, while the
 * affected-Labrador effect combines a scale updated each frame with routines that step the tint.
 */
#include "game/foundation/control_fx.h"

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"

engine::Transform* FindBelow(engine::Transform* from, const std::string& path) {
  if (!from) return nullptr;
  return path.empty() ? from : from->Find(path);
}

// ---- ControlFX_Labrador ----

void ControlFX_Labrador::Awake() {
  // With no authored paths the list is left as it is, so references assigned directly survive
  // waking.
  if (allPsPaths.empty()) return;
  allPs.clear();
  for (const std::string& path : allPsPaths) allPs.emplace_back(FindComponentBelow<engine::ParticleSystem>(transform(), path));
}

void ControlFX_Labrador::setEmissionFalse() {
  // Particles already in the air live on, so IsAlive can stay true for a while after this call.
  for (const auto& ps : allPs)
    if (engine::ParticleSystem* p = ps.Get()) p->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
}

bool ControlFX_Labrador::IsAlive() const {
  return std::any_of(allPs.begin(), allPs.end(), [](const auto& ps) { return ps && ps->IsAlive(true); });
}

// ---- ControlFX_BoneStick ----

void ControlFX_BoneStick::Awake() {
  // An empty path keeps the current reference, but a path that finds nothing clears it.
  if (!psBasePath.empty()) psBase = FindComponentBelow<engine::ParticleSystem>(transform(), psBasePath);
  if (!psCirclePath.empty()) psCircle = FindComponentBelow<engine::ParticleSystem>(transform(), psCirclePath);
  if (!psBurstPath.empty()) psBurst = FindComponentBelow<engine::ParticleSystem>(transform(), psBurstPath);
  if (!psFadePath.empty())
    if (engine::Transform* t = FindBelow(transform(), psFadePath)) psFade = t->gameObject();
}

void ControlFX_BoneStick::Start() { SetDuration(); }

// Runs once from Start; a later change to duration takes effect only when this is called again.
void ControlFX_BoneStick::SetDuration() {
  const float d = duration;
  if (engine::ParticleSystem* p = psBase.Get()) {
    p->main.startLifetime = d;
    p->main.duration = d + 1;
  }
  if (engine::ParticleSystem* p = psCircle.Get()) {
    p->main.startLifetime = d;
    p->main.duration = d + 1;
  }
  if (engine::ParticleSystem* p = psBurst.Get()) {
    // The burst waits for 65% of the duration: with 2 seconds it starts after 1.3, and its system
    // runs for 3.
    p->main.startDelay = d * 3.25f / 5.0f;
    p->main.duration = d + 1;
  }
}

void ControlFX_BoneStick::EnableBonestickEffect() {
  if (engine::GameObject* fade = psFade.Get()) fade->SetActive(false);
  engine::ParticleSystem* base = psBase.Get();
  if (!base) return;
  // A child of an inactive parent stays inactive in the scene, so the parent is switched on before
  // the system is activated and played.
  if (engine::Transform* parent = base->transform()->parent()) parent->gameObject()->SetActive(true);
  base->gameObject()->SetActive(true);
  base->Play(true);
}

void ControlFX_BoneStick::DisableBonestickEffect() {
  if (engine::ParticleSystem* base = psBase.Get()) base->gameObject()->SetActive(false);
  if (engine::GameObject* fade = psFade.Get()) fade->SetActive(true);
}

void ControlFX_BoneStick::SetActiveDissappear() {
  if (engine::GameObject* fade = psFade.Get()) fade->SetActive(true);
}

// ---- ControlFX_AffectedLabrador ----

void ControlFX_AffectedLabrador::Awake() {
  if (particlesPaths.empty()) return;
  particles.clear();
  for (const std::string& path : particlesPaths)
    particles.emplace_back(FindComponentBelow<engine::ParticleSystem>(transform(), path));
}

void ControlFX_AffectedLabrador::Start() {
  // Without a renderer the material stays null; the fades then skip the tint but keep their
  // timing.
  if (auto* r = gameObject()->GetComponent<engine::Renderer>()) mat_ = r->material();
  timeCurve_ = 0;
  StartRoutine(FadeIn());
}

void ControlFX_AffectedLabrador::Update() {
  timeCurve_ += engine::Time::DeltaTime();
  // The curve is read at the seconds since the start.
  const float s = scaleOrig * std::clamp(fadeIn.Evaluate(timeCurve_), 0.0f, 1.0f);
  // With the default curve, 0.25 seconds gives half of scaleOrig, and from 0.5 seconds on the
  // scale stays at scaleOrig.
  transform()->SetLocalScale({s, s, s});
}

engine::Routine ControlFX_AffectedLabrador::FadeIn() {
  // The steps are 0, 0.1, 0.2 and 0.3; the next would pass 0.34, so the tint settles at about 0.3.
  for (float f = 0; f <= alphaStart_; f += 0.1f) {
    if (mat_) mat_->SetFloat("_TintAlpha", f);
    co_await engine::WaitForSeconds{0.1f};
  }
}

engine::Routine ControlFX_AffectedLabrador::FadeOut() {
  float f = 0.34f;
  for (const auto& ps : particles)
    if (engine::ParticleSystem* p = ps.Get()) p->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
  for (;;) {
    // From 0.34 the value runs through 0.24, 0.14 and 0.04 and passes zero on the fourth step,
    // about 0.6 seconds in. The object is destroyed a second after that, which leaves particles
    // already emitted about 1.6 seconds to finish.
    f -= 0.1f;
    if (mat_) mat_->SetFloat("_TintAlpha", f);
    if (f <= 0) {
      co_await engine::WaitForSeconds{1.0f};
      engine::Destroy(gameObject());
      co_return;
    }
    co_await engine::WaitForSeconds{0.2f};
  }
}
