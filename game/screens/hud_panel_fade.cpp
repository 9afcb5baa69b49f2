/*
 * Shows and hides a panel by running one of two frame-by-frame routines: a scale bounce or an
 * alpha fade. Activation leads through OnEnable to Show, which picks the bounce first and the fade
 * in otherwise, while Disable fades out and then deactivates the object. Both routines share
 * _elapsedTime and the cached canvas group, so running routines are stopped before a new one
 * starts.
 */
#include "game/screens/hud_panel_fade.h"

#include <algorithm>
#include <utility>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/core/easing.h"

// The exchange empties the slot, so a later activation does not run an old callback again.
void HUD_PanelFade::OnEnable() { Show(std::exchange(_pendingCallback, Callback())); }

void HUD_PanelFade::Enable(Callback callback) {
  if (gameObject()->activeInHierarchy()) {
    Show(std::move(callback));
    return;
  }
  // Must be stored before SetActive, because OnEnable takes the callback from this field.
  _pendingCallback = std::move(callback);
  gameObject()->SetActive(true);
}

bool HUD_PanelFade::FindCanvasGroup() {
  if (!_canvasGroup) _canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!_canvasGroup) {
    engine::Log::Warning(gameObject()->Name() + " CanvasGroup not found!");
    return false;
  }
  return true;
}

void HUD_PanelFade::Show(Callback callback) {
  _panelEnabled = true;
  StopAllRoutines();
  _routine = {};
  FindCanvasGroup();
  if (bounceOnEnable)
    _routine = StartRoutine(BounceRoutine(0.5f, 1.0f, std::move(callback)));
  else if (fadeInOnEnable)
    _routine = StartRoutine(FadeRoutine(0, 1, true, std::move(callback)));
}

void HUD_PanelFade::Bounce() {
  _panelEnabled = true;
  StopAllRoutines();
  FindCanvasGroup();
  _routine = StartRoutine(BounceRoutine(0.5f, 1.0f, Callback()));
}

void HUD_PanelFade::Disable() {
  _panelEnabled = false;
  if (_routine) StopRoutine(_routine);
  _routine = {};
  // An inactive object has nothing to fade, so only the flag and the routine handle change.
  if (gameObject()->activeInHierarchy()) {
    FindCanvasGroup();
    _routine = StartRoutine(FadeRoutine(1, 0, false, Callback()));
  }
}

void HUD_PanelFade::SetScale(float scale) {
  engine::GameObject* target = gameObjectToScale.Get();
  if (!target) return;
  engine::Vector3 s = target->transform()->localScale();
  // Only x and y are scaled; z keeps its current value.
  target->transform()->SetLocalScale({scale, scale, s.z});
}

engine::Routine HUD_PanelFade::BounceRoutine(float minScale, float maxScale, Callback callback) {
  if (engine::CanvasGroup* group = _canvasGroup.Get()) {
    group->interactable = true;
    group->blocksRaycasts = true;
    group->SetAlpha(1);
  }
  if (!gameObjectToScale) engine::Log::Warning(gameObject()->Name() + " gameObjectToScale not found!");
  SetScale(minScale);
  _elapsedTime = 0;
  const Zelvo::Easing::Back back;
  while (_elapsedTime < timeToScale) {
    // With a range of 0.5 to 1.0, an eased value of 1.1 gives a scale of 1.05.
    const float e = back.EaseOut(_elapsedTime / timeToScale);
    // Above the maximum is the bounce's overshoot; below the minimum is not allowed.
    SetScale(std::max(minScale, minScale + e * (maxScale - minScale)));
    _elapsedTime += engine::Time::DeltaTime();
    co_await engine::NextFrame{};
  }
  // Lands on the exact final scale, also when timeToScale is zero and the loop never runs.
  SetScale(maxScale);
  if (callback) callback();
}

engine::Routine HUD_PanelFade::FadeRoutine(float from, float to, bool fadeIn, Callback callback) {
  engine::CanvasGroup* group = _canvasGroup.Get();
  if (group) {
    // Touches don't pass through a panel while it fades.
    group->interactable = false;
    group->blocksRaycasts = true;
  }
  _elapsedTime = 0;
  while (_elapsedTime < timeToFade) {
    // The group is fetched again after each wait because it may have gone meanwhile. Fading from 1
    // to 0, a quarter of timeToFade gives alpha 0.75.
    if ((group = _canvasGroup.Get())) group->SetAlpha(from + (to - from) * _elapsedTime / timeToFade);
    _elapsedTime += engine::Time::DeltaTime();
    co_await engine::NextFrame{};
  }
  if ((group = _canvasGroup.Get())) {
    group->SetAlpha(to);
    if (fadeIn) {
      group->interactable = true;
      group->blocksRaycasts = true;
    }
  }
  // Deactivation waits until the fade has finished, so the panel stays visible while it fades out.
  if (!fadeIn) gameObject()->SetActive(false);
  if (callback) callback();
}
