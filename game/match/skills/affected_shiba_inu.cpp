/*
 * Drives the area's "_AlphaFade" and the dog's rim from one value f through routines that step it
 * every 0.05 s. Start takes the area's material and launches FadeIn; FadeOut runs the same steps
 * downwards and ends by destroying the object. Each material is skipped when it is null.
 */
#include "game/match/skills/affected_shiba_inu.h"

#include "engine/render/renderer.h"
#include "engine/objects/world.h"

void Affected_ShibaInu::Start() {
  engine::GameObject* area = areaMatGeo.Get();
  engine::Renderer* renderer = area ? area->GetComponent<engine::Renderer>() : nullptr;
  _areaMat = renderer ? renderer->material() : nullptr;
  if (_areaMat) _areaMat->SetFloat("_AlphaFade", 0);
  StartRoutine(FadeIn());
}

void Affected_ShibaInu::Fade(float f) {
  if (_areaMat) _areaMat->SetFloat("_AlphaFade", f);
  if (matDog) matDog->SetFloat("_RimIntensity", f * 5);
}

void Affected_ShibaInu::SetDogRim(bool b) {
  if (!matDog) return;
  if (b) {
    matDog->SetFloat("_RimEfect", 1);
    matDog->SetFloat("_RimUseTexture", 1);
    matDog->SetFloat("_RimAmount", rimAmount);
  } else {
    // The amount stays.
    matDog->SetFloat("_RimUseTexture", 0);
    matDog->SetFloat("_RimEfect", 0);
  }
}

// Eleven steps from 0 to 1, 0.05 s apart.
engine::Routine Affected_ShibaInu::FadeIn() {
  SetDogRim(true);
  float f = 0;
  do {
    Fade(f);
    co_await engine::WaitForSeconds{0.05f};
    // Ten additions of 0.1f land near 1, not exactly on it; the 1.01 bound still admits that step
    // and stops at 1.1.
    f += 0.1f;
  } while (f <= 1.01f);
}

engine::Routine Affected_ShibaInu::FadeOut() {
  float f = 1;
  for (const auto& ref : fearParticles)
    if (engine::ParticleSystem* ps = ref.Get()) ps->emission.enabled = false;
  if (engine::ParticleSystem* ps = fakeLight.Get()) ps->emission.enabled = false;
  for (;;) {
    f -= 0.1f;
    Fade(f);
    if (!(f > 0)) break;
    co_await engine::WaitForSeconds{0.05f};
  }
  // Rounding can leave f a little off zero, so exact zero is written before the rim goes off.
  Fade(0);
  SetDogRim(false);
  co_await engine::WaitForSeconds{1};
  engine::Destroy(gameObject());
}
