#pragma once
// How nearly every panel is shown and hidden: a fade of the whole panel's
// alpha, or a springy scale-up ("bounce") of one child, with an optional
// call when the show ends. Hiding fades the panel out and then deactivates
// its object. Activating the object shows it.

#include "engine/objects/game_object.h"
#include "engine/time/routine.h"
#include "engine/ui/canvas_group.h"
#include "framework/core/callback.h"
#include "game/foundation/panel_fade.h"

class HUD_PanelFade : public PanelFade {
 public:
  using Callback = Zelvo::Callback<>;

  engine::Ref<engine::GameObject> gameObjectToScale;
  bool bounceOnEnable = false;
  float timeToScale = 0.5f;
  float timeToFade = 0.3f;
  bool fadeInOnEnable = true;

  // Set in the editor, else taken from the panel's object at the first show.
  engine::Ref<engine::CanvasGroup> _canvasGroup;

  void Enable(Callback callback) override;
  void Disable() override;
  // Marks the panel shown and plays the bounce from 0.5 to 1, whatever
  // bounceOnEnable says; no callback.
  void Bounce();
  bool PanelEnabled() const override { return _panelEnabled; }
  float ElapsedTime() const { return _elapsedTime; }

 protected:
  void OnEnable() override;

 private:
  void Show(Callback callback);
  bool FindCanvasGroup();
  engine::Routine BounceRoutine(float minScale, float maxScale, Callback callback);
  engine::Routine FadeRoutine(float from, float to, bool fadeIn, Callback callback);
  void SetScale(float scale);

  float _elapsedTime = 0;
  engine::RoutineHandle _routine;
  bool _panelEnabled = false;
  // The callback of Enable on an inactive panel, for the show its activation starts.
  Callback _pendingCallback;
};
