/*
 * Spawns, tracks and removes the visual effects of a dog. Each effect is a copy of an authored
 * template, placed under a bone, at the dog or on its own, and entered in made_, so that OnDestroy
 * can remove what is left. Effects with a start and an end also keep their copy in a field; the
 * others are handed to a routine that destroys them after a delay. Routines hold references
 * instead of raw pointers, because an object can disappear while they wait. The breeds build on
 * the same helpers, and two of them measure their templates in Start, before their skill uses the
 * durations.
 */
#include "game/foundation/dog_particles.h"

#include <charconv>
#include <string>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/render/particles.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"
#include "game/foundation/control_fx.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_effects.h"

namespace {

// The shortest text that reads back as the same float ("2.9").
std::string Decimal(float v) {
  // The shortest form of a float fits well within 32 characters. to_chars writes no terminating
  // zero, so the string is built from the range up to end.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(v);
}

// Main duration plus start delay of a system.
float Length(const engine::ParticleSystem& ps) { return ps.main.duration + ps.main.startDelay; }

}  // namespace

// ---- base ----

void DogParticles::SkillUnique(float) {}
// The hooks have empty bodies and are not pure, so a breed overrides just the form its skill uses
// and a call to another form does nothing.
void DogParticles::SkillUnique(float, float) {}
void DogParticles::SkillUnique(float, float, float) {}

// Dead references are dropped before the new one is added, which keeps the list from growing over
// a long match. Appending at the end keeps it in order of creation, as Instances() promises. A
// null instance only triggers the cleanup.
void DogParticles::Track(engine::GameObject* instance) {
  std::erase_if(made_, [](const engine::Ref<engine::GameObject>& r) { return !r; });
  if (instance) made_.emplace_back(instance);
}

engine::GameObject* DogParticles::Spawn(const engine::Ref<engine::GameObject>& tmpl, engine::Transform* bone) {
  engine::GameObject* t = tmpl.Get();
  if (!t) return nullptr;
  engine::GameObject* instance = engine::GameObject::Instantiate(*t, bone ? bone : transform());
  Track(instance);
  return instance;
}

engine::GameObject* DogParticles::SpawnAtDog(const engine::Ref<engine::GameObject>& tmpl) {
  engine::GameObject* t = tmpl.Get();
  if (!t) return nullptr;
  // The copy gets its world placement first and its parent second; passing true to SetParent keeps
  // that placement, so the dog's rotation at this moment does not turn the effect. From then on it
  // moves with the dog.
  engine::GameObject* instance =
      engine::GameObject::Instantiate(*t, transform()->position(), t->transform()->rotation());
  instance->transform()->SetParent(transform(), true);
  Track(instance);
  return instance;
}

// Takes the caller's field by reference and leaves it empty. The object goes immediately and not
// at a later point, so a start that calls this first never shows the old and the new effect
// together. An empty field is accepted, and the entry in made_ simply goes dead until the next
// Track.
void DogParticles::DestroyInstance(engine::Ref<engine::GameObject>& instance) {
  if (engine::GameObject* go = instance.Get()) engine::World::Get().DestroyImmediate(go);
  instance.Reset();
}

std::vector<engine::GameObject*> DogParticles::Instances() const {
  std::vector<engine::GameObject*> out;
  // An object whose destruction has been requested can still be reachable through its reference,
  // so it is filtered out here as no longer shown.
  for (const auto& r : made_)
    if (engine::GameObject* go = r.Get(); go && !go->IsDestroyRequested()) out.push_back(go);
  return out;
}

void DogParticles::OnDestroy() {
  // Instances without a parent or detached from the dog would otherwise
  // outlive it for good: their routines end with this component.
  for (const auto& r : made_)
    if (engine::GameObject* go = r.Get()) engine::Destroy(go);
  made_.clear();
}

// The reference is taken by value, so the routine owns its copy across the wait. If something else
// removes the instance earlier, the reference reads as empty and nothing is destroyed twice.
engine::Routine DogParticles::DestroyAfter(engine::Ref<engine::GameObject> instance, float seconds) {
  co_await engine::WaitForSeconds{seconds};
  if (engine::GameObject* go = instance.Get()) engine::Destroy(go);
}

void DogParticles::SkillWhistleScare(float stunLength) {
  engine::GameObject* instance = Spawn(scareParticles, transform());
  if (instance) StartRoutine(DestroyAfter(engine::Ref<engine::GameObject>(instance), stunLength));
}

void DogParticles::SkillWhistleUI(float stunLength) { StartRoutine(WhistleUI(stunLength)); }

// Runs up to its first wait inside the call that starts it, so the canvas exists and has taken its
// first growth step when SkillWhistleUI returns. The stun length is only the hold in the middle;
// growing and shrinking come on top of it.
engine::Routine DogParticles::WhistleUI(float stunLength) {
  engine::GameObject* tmpl = whistleParticles.Get();
  if (!tmpl) co_return;
  // On its own, at the template's placement.
  engine::Ref<engine::GameObject> instance(engine::GameObject::Instantiate(*tmpl));
  // With no parent, the canvas would not go with the dog's hierarchy, so tracking is what ties it
  // to this component.
  Track(instance.Get());
  if (auto* canvas = instance->GetComponent<engine::Canvas>()) canvas->worldCamera = engine::Camera::main();
  engine::Ref<engine::Transform> picture(instance->transform()->GetChild(0));
  // The full size is read from the template, because the copy's own scale is set to zero before
  // growing.
  const engine::Transform* templatePicture = tmpl->transform()->GetChild(0);
  if (picture && templatePicture) {
    picture->SetLocalScale({0, 0, 0});
    const engine::Vector3 full = templatePicture->localScale();
    // With fadeSpeed 0.9 a step is a tenth of the full size. For a full size of 1 the picture
    // passes 0.9, still under 1 - 0.03, and takes a tenth step to 1; the margin keeps rounding
    // from adding an eleventh.
    const engine::Vector3 step = full * (1 - fadeSpeed);
    // Grow by a tenth of the full size per frame, hold, shrink the same way.
    while (step.x > 0 && picture && static_cast<double>(full.x) - 0.03 > static_cast<double>(picture->localScale().x)) {
      picture->SetLocalScale(picture->localScale() + step);
      co_await engine::NextFrame{};
    }
    co_await engine::WaitForSeconds{stunLength};
    // Ten subtractions rarely end at exactly zero, so a tiny remainder counts as finished;
    // otherwise one more step could turn the scale negative and mirror the picture. A step that is
    // not positive skips the loop, and picture is tested again after each frame because it may be
    // gone.
    while (step.x > 0 && picture && picture->localScale().x > 0.0005f) {
      picture->SetLocalScale(picture->localScale() - step);
      co_await engine::NextFrame{};
    }
  } else {
    // Without a picture to scale, the canvas still stays for the stun.
    co_await engine::WaitForSeconds{stunLength};
  }
  if (engine::GameObject* go = instance.Get()) engine::Destroy(go);
}

void DogParticles::SkillTurboChargeCharmedStart() {
  DestroyInstance(_instantiatedCharmedParticles);
  _instantiatedCharmedParticles = Spawn(charmedParticles, charmedParticlesBone.Get());
}

void DogParticles::SkillTurboChargeCharmedEnd() { DestroyInstance(_instantiatedCharmedParticles); }

void DogParticles::SkillMegaFartStinkedStart() {
  DestroyInstance(_instantiatedStinkedParticlesHead);
  DestroyInstance(_instantiatedStinkedParticlesColumn);
  _instantiatedStinkedParticlesHead = Spawn(stinkedParticlesHead, stinkedParticlesHeadBone.Get());
  _instantiatedStinkedParticlesColumn = Spawn(stinkedParticlesColumn, stinkedParticlesColumnBone.Get());
}

void DogParticles::SkillMegaFartStinkedEnd() { StartRoutine(StinkedEnd()); }

// Emission stops at once and the particles already in the air live on. The wait ends as soon as
// one of the two systems has none left, or straight away when either is missing, and both clouds
// are then removed together.
engine::Routine DogParticles::StinkedEnd() {
  auto systemOf = [](const engine::Ref<engine::GameObject>& r) {
    engine::GameObject* go = r.Get();
    return engine::Ref<engine::ParticleSystem>(go ? go->GetComponent<engine::ParticleSystem>() : nullptr);
  };
  const engine::Ref<engine::ParticleSystem> head = systemOf(_instantiatedStinkedParticlesHead);
  const engine::Ref<engine::ParticleSystem> column = systemOf(_instantiatedStinkedParticlesColumn);
  if (head) head->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
  if (column) column->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
  while (head && column && head->IsAlive(true) && column->IsAlive(true)) co_await engine::WaitForSeconds{0.01f};
  DestroyInstance(_instantiatedStinkedParticlesColumn);
  DestroyInstance(_instantiatedStinkedParticlesHead);
}

void DogParticles::SkillFakeStickBoneAffectedStart(int id) {
  DestroyInstance(_instantiatedFakeStickBoneAffectedParticles);
  DestroyInstance(_instantiatedFakeStickBoneArrow);
  _instantiatedFakeStickBoneAffectedParticles = Spawn(fakeStickBoneAffectedParticles, transform());
  _instantiatedFakeStickBoneArrow = Spawn(fakeStickBoneAffectedArrow, transform());
  engine::GameObject* arrow = _instantiatedFakeStickBoneArrow.Get();
  engine::Image* images[2] = {nullptr, nullptr};
  if (arrow) {
    const DogAnimator* dog = gameObject()->GetComponent<DogAnimator>();
    const engine::Transform* head = dog ? dog->headTransform.Get() : nullptr;
    // Two units above the head bone, or above the dog's own origin when there is no animator or
    // head. The arrow is already a child of the dog, so it keeps this offset as the dog moves.
    const engine::Vector3 over = (head ? head->position() : transform()->position()) + engine::Vector3{0, 2, 0};
    arrow->transform()->SetPosition(over);
    // The pictures are expected at a fixed depth: arrow, first child, its first child, then that
    // one's first two children. A missing level leaves the image pointers null.
    const engine::Transform* first = arrow->transform()->GetChild(0);
    const engine::Transform* holder = first ? first->GetChild(0) : nullptr;
    for (int i = 0; holder && i < 2; ++i)
      if (const engine::Transform* t = holder->GetChild(i)) images[i] = t->gameObject()->GetComponent<engine::Image>();
  }
  engine::GameObject* particles = _instantiatedFakeStickBoneAffectedParticles.Get();
  BoneColorHeritage* heritage = particles ? particles->GetComponent<BoneColorHeritage>() : nullptr;
  if (!heritage) return;
  const FaceRef<MatchPlayerInfo> holder = FaceOnParent<MatchPlayerInfo>(*this);
  engine::MaterialPtr dogMaterial = dogRenderer ? dogRenderer->material() : nullptr;
  // The id chooses the colour, while the player number tells whose dog it is; -1 is passed when no
  // player is found above the dog.
  heritage->SetColor(dogMaterial, images[0], images[1], id, holder ? holder->PlayerNumber() : -1);
}

void DogParticles::SkillFakeStickBoneAffectedEnd() { StartRoutine(FakeStickBoneEnd()); }

// The arrow goes at once and the particles fade. Ending an effect that is not shown takes the same
// path as a missing colouring script: it logs the error and returns.
engine::Routine DogParticles::FakeStickBoneEnd() {
  DestroyInstance(_instantiatedFakeStickBoneArrow);
  engine::GameObject* particles = _instantiatedFakeStickBoneAffectedParticles.Get();
  BoneColorHeritage* heritage = particles ? particles->GetComponent<BoneColorHeritage>() : nullptr;
  if (!heritage) {
    engine::Log::Error("BoneColorHeritage not founded!");
    DestroyInstance(_instantiatedFakeStickBoneAffectedParticles);
    co_return;
  }
  // Copied out of the script, so the loop does not have to reach through heritage after a wait,
  // when that object may be gone.
  const engine::Ref<engine::ParticleSystem> ps1 = heritage->ps1;
  const engine::Ref<engine::ParticleSystem> ps2 = heritage->ps2;
  if (ps1) ps1->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
  if (ps2) ps2->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
  for (;;) {
    // One empty or missing system is enough to end the fade, even if the other still has
    // particles.
    if (!ps1 || !ps2 || ps1->particleCount() == 0 || ps2->particleCount() == 0) {
      DestroyInstance(_instantiatedFakeStickBoneAffectedParticles);
      co_return;
    }
    co_await engine::WaitForSeconds{0.01f};
  }
}

// ---- Labrador ----

void LabradorParticles::SkillUnique() {
  DestroyInstance(_currentParticles);
  _currentParticles = Spawn(particleSystemGO, boneToParticles.Get());
  // Spawn gives nothing only when the template is missing, so the empty field is what reports it.
  if (!_currentParticles) engine::Log::Error("Particles not found!");
}

void LabradorParticles::SkillUniqueIdle() {
  DestroyInstance(_currentIdleParticles);
  _currentIdleParticles = Spawn(particleSystemIdleGO, boneToParticles.Get());
  if (!_currentIdleParticles) engine::Log::Error("Idle particles not found!");
}

// The fading instance belongs to its routine from now on; the field is free
// for the next effect.
void LabradorParticles::StopSkillUnique() {
  // The routine receives its own copy of the reference before the field is cleared. A new start
  // therefore finds an empty field and leaves the fading effect alone.
  if (_currentParticles) StartRoutine(DestroyParticles(_currentParticles));
  _currentParticles.Reset();
}

void LabradorParticles::StopSkillUniqueIdle() {
  if (_currentIdleParticles) StartRoutine(DestroyParticles(_currentIdleParticles));
  _currentIdleParticles.Reset();
}

engine::Routine LabradorParticles::DestroyParticles(engine::Ref<engine::GameObject> particles) {
  engine::GameObject* go = particles.Get();
  ControlFX_Labrador* control = go ? go->GetComponent<ControlFX_Labrador>() : nullptr;
  if (control) {
    control->setEmissionFalse();
    // Held as a reference, since the raw control pointer could dangle after the first frame of
    // waiting. Without a control script there is nothing to fade, and the effect is destroyed
    // right away.
    engine::Ref<ControlFX_Labrador> fx(control);
    while (fx && fx->IsAlive()) co_await engine::NextFrame{};
  }
  if (engine::GameObject* g = particles.Get()) engine::Destroy(g);
}

void LabradorParticles::SkillUnique(float value) {
  SkillUnique();
  // The field keeps the instance as well, so a later start replaces it; this routine then finds
  // its reference empty and ends without touching the newer effect.
  StartRoutine(Timed(_currentParticles, value));
}

engine::Routine LabradorParticles::Timed(engine::Ref<engine::GameObject> instance, float value) {
  // A value of 3 waits 2 s, stops the emission and leaves 1 s for the last particles, so the
  // effect lasts value seconds in total.
  co_await engine::WaitForSeconds{value - _offsetTime};
  if (!instance) co_return;
  if (auto* control = instance->GetComponent<ControlFX_Labrador>())
    control->setEmissionFalse();
  else
    engine::Log::Error("Particles script not found!");
  co_await engine::WaitForSeconds{_offsetTime};
  if (engine::GameObject* go = instance.Get()) engine::Destroy(go);
}

// ---- San Bernardo ----

void SanBernardoParticles::Start() {
  // Measured on the template, so it is known before any cloud exists; inactive children count too.
  // If no system is found the duration stays 0 and clouds last just the two offsets.
  engine::GameObject* tmpl = particleSystemGO.Get();
  const engine::ParticleSystem* ps = tmpl ? tmpl->GetComponentInChildren<engine::ParticleSystem>(true) : nullptr;
  if (!ps) {
    engine::Log::Error("Particle system not founded!");
    return;
  }
  _particleDuration = Length(*ps);
}

void SanBernardoParticles::SkillUnique(float value, float time) {
  engine::GameObject* instance = SpawnAtDog(particleSystemGO);
  if (!instance) return;
  if (auto* size = instance->GetComponent<SizeByLvl_SanBernardo>())
    size->SetScale(value);
  else
    engine::Log::Error("Sizbylvl sanbernardo not founded!");
  const engine::Ref<engine::GameObject> ref(instance);
  // Both delays run from the same moment. With a 3.2 s system and an offset of 1, the cloud is
  // left behind after time and destroyed after 5.2 s. A detach that comes later than that finds an
  // empty reference.
  StartRoutine(DetachAfter(ref, time));
  StartRoutine(DestroyAfter(ref, _particleDuration + 2 * offset_destroy_particles));
}

engine::Routine SanBernardoParticles::DetachAfter(engine::Ref<engine::GameObject> instance, float seconds) {
  co_await engine::WaitForSeconds{seconds};
  // It stays where it is while the dog moves on.
  if (engine::GameObject* go = instance.Get()) go->transform()->SetParent(nullptr, true);
}

// ---- Shiba Inu ----

void ShibaInuParticles::Start() {
  engine::GameObject* area = particleSystemAreaGO.Get();
  const engine::ParticleSystem* first = area ? area->GetComponentInChildren<engine::ParticleSystem>(true) : nullptr;
  if (first)
    _particleAreaDuration = Length(*first);
  else
    engine::Log::Error("Particle systems not founded!");
  engine::GameObject* cone = particleSystemConeGO.Get();
  // The cone is timed by its last particle system, whereas the area above is timed by its first,
  // so the order of the cone template's children matters.
  const auto all = cone ? cone->GetComponentsInChildren<engine::ParticleSystem>(true) : std::vector<engine::ParticleSystem*>();
  if (!all.empty())
    _particleConeDuration = Length(*all.back());
  else
    engine::Log::Error("Particles system not founded!");
}

void ShibaInuParticles::SkillUnique(float value) {
  // The two parts do not depend on each other: a missing cone still shows the area, and each is
  // destroyed by its own duration plus the offset. The value sizes the area only.
  if (engine::GameObject* cone = Spawn(particleSystemConeGO, boneToParticleCone.Get()))
    StartRoutine(DestroyAfter(engine::Ref<engine::GameObject>(cone), _particleConeDuration + offset_destroy_particles));
  engine::GameObject* area = Spawn(particleSystemAreaGO, boneToParticleArea.Get());
  if (!area) return;
  auto* size = area->GetComponent<SizeByLvl_ShibaInu>();
  _sizeByLvl = size;
  if (size)
    size->SetStartSize(value);
  else
    engine::Log::Error("SizeByLevel script not founded");
  StartRoutine(DestroyAfter(engine::Ref<engine::GameObject>(area), _particleAreaDuration + offset_destroy_particles));
}

// ---- Yorkshire ----

void YorkshireParticles::SkillUnique(float /*value*/, float time, float valueAux) {
  engine::Log::Info("SuperGlorp activated");
  engine::GameObject* instance = SpawnAtDog(_superGlorpParticles);
  if (!instance) return;
  engine::Log::Info("YorkshireParticles: the super glorp splash takes colour slot " + Decimal(valueAux));
  // The cast drops the fraction, so 2.9 selects slot 2, although the log line above prints 2.9 as
  // it came.
  if (auto* pee = instance->GetComponentInChildren<animationPee>(true)) pee->SetColor(static_cast<int>(valueAux));
  StartRoutine(DestroyAfter(engine::Ref<engine::GameObject>(instance), time));
}
