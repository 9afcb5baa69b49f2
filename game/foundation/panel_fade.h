#pragma once
// What the foundation's scenes (boot, loading screen) need of a panel's
// show-and-hide component. The component itself, HUD_PanelFade, belongs to
// the screens above; a scene's builder attaches it and hands it over as this.

#include <functional>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "framework/core/callback.h"

class PanelFade : public engine::Component {
 public:
  // Shows the panel; the callback (may be empty) runs when the show ends.
  virtual void Enable(Zelvo::Callback<> callback) = 0;
  // Hides the panel: a fade-out, then its object is deactivated.
  virtual void Disable() = 0;
  virtual bool PanelEnabled() const = 0;
};

// Adds a panel's show-and-hide component to the panel's object: a builder
// takes it, so the game gives the screens' fading panel and a test one that
// shows at once.
using PanelMaker = std::function<PanelFade*(engine::GameObject*)>;

template <class T>
PanelMaker PanelOf() {
  return [](engine::GameObject* panel) -> PanelFade* { return panel->AddComponent<T>(); };
}
