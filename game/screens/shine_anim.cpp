/*
 * Slides a shine texture across an image by writing a horizontal offset to its material on each
 * update, and ties a canvas to the main camera. Start remembers the material's offset, Update
 * keeps its vertical part, and OnDestroy puts all of it back, since other images may share the
 * material.
 */
#include "game/screens/shine_anim.h"

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"

void ShineAnim::Start() {
  auto* image = gameObject()->GetComponent<engine::Image>();
  if (!image) {
    engine::Log::Warning(gameObject()->Name() + " Image not found!");
    return;
  }
  // The shared material, not a copy: every image using it shines alike.
  _mat = image->material();
  _dummyValue = _mat->GetTextureOffset(kShineTexture);
}

void ShineAnim::Update() {
  if (_mat) _mat->SetTextureOffset(kShineTexture, {animValue, _dummyValue.y});
}

void ShineAnim::Sweep(float from, float to, float duration) {
  StopRoutine(_sweep);
  _sweep = StartRoutine(Sweeping(from, to, duration));
}

engine::Routine ShineAnim::Sweeping(float from, float to, float duration) {
  for (float t = 0; t < duration; t += engine::Time::DeltaTime()) {
    animValue = from + (to - from) * (t / duration);
    co_await engine::NextFrame{};
  }
  // The loop ends before reaching the target, so it is set exactly here; a duration of zero jumps
  // straight to it.
  animValue = to;
}

void ShineAnim::OnDestroy() {
  if (_mat) _mat->SetTextureOffset(kShineTexture, _dummyValue);
}

void SetCanvasCameraReference::Awake() {
  auto* canvas = gameObject()->GetComponent<engine::Canvas>();
  if (!canvas) {
    engine::Log::Warning(gameObject()->Name() + " Canvas not found!");
    return;
  }
  canvas->worldCamera = engine::Camera::main();
  canvas->planeDistance = 1;
}
