#include "game/screens/hud_dog_steps.h"

#include "engine/objects/game_object.h"
#include "engine/time/time.h"

// ---- the fading image ----

void HUD_ImageFade::Start() { image = gameObject()->GetComponent<engine::Image>(); }

// The prints may be asked to fade before their own Start (the trail hides
// them as it is enabled), so the image is taken when first needed too.
engine::Image* HUD_ImageFade::Image() {
  if (!image.Get()) image = gameObject()->GetComponent<engine::Image>();
  return image.Get();
}

// Without time the end colour is set at once, so a print whose object is
// not active yet (the trail is enabled before its prints) is hidden too.
void HUD_ImageFade::FadeIn(float time) {
  if (time > 0) StartRoutine(Fade(true, time));
  else if (engine::Image* i = Image()) i->color = visible;
}

void HUD_ImageFade::FadeOut(float time) {
  if (time > 0) StartRoutine(Fade(false, time));
  else if (engine::Image* i = Image()) i->color = invisible;
}

engine::Routine HUD_ImageFade::Fade(bool fadeIn, float time) {
  if (!Image()) co_return;
  const engine::Color from = fadeIn ? invisible : visible;
  const engine::Color to = fadeIn ? visible : invisible;
  for (float t = 0; t < time; t += engine::Time::DeltaTime()) {
    if (engine::Image* i = Image()) i->color = engine::Color::Lerp(from, to, t / time);
    co_await engine::NextFrame{};
  }
  if (engine::Image* i = Image()) i->color = to;
}

// ---- the paw-print trail ----

void HUD_MM_DogSteps::OnEnable() {
  for (const auto& step : dogSteps)
    if (HUD_ImageFade* print = step.Get()) print->FadeOut(0);
  if (stepsRoutine_) StopRoutine(stepsRoutine_);
  stepsRoutine_ = StartRoutine(Steps());
}

void HUD_MM_DogSteps::OnDisable() {
  StopAllRoutines();
  stepsRoutine_ = {};
  walking_ = false;
}

engine::Routine HUD_MM_DogSteps::Steps() {
  co_await engine::NextFrame{};
  walking_ = true;
  while (gameObject()->activeInHierarchy()) {
    for (int i = 0; i < static_cast<int>(dogSteps.size()); ++i) {
      StartRoutine(StepTransition(i));
      for (float t = 0; t < timeBetweenSteps; t += engine::Time::DeltaTime()) co_await engine::NextFrame{};
    }
    for (float t = 0; t < timeWaitLoop; t += engine::Time::DeltaTime()) co_await engine::NextFrame{};
  }
  walking_ = false;
}

engine::Routine HUD_MM_DogSteps::StepTransition(int stepIndex) {
  HUD_ImageFade* print = dogSteps[static_cast<std::size_t>(stepIndex)].Get();
  if (!print) co_return;
  print->StartRoutine(print->Fade(true, timeToFadeIn));
  for (float t = 0; t < timeToFadeIn + timeEnabled; t += engine::Time::DeltaTime()) co_await engine::NextFrame{};
  if (HUD_ImageFade* still = dogSteps[static_cast<std::size_t>(stepIndex)].Get())
    still->StartRoutine(still->Fade(false, timeToFadeOut));
}
