#pragma once
// The in-match HUD, the screen LevelMatch drives: the timer, the last
// seconds and the countdown, the map's name, the loading overlay, the score
// and bonestick panels, the HUD's group, each team's score background and
// result, and the radar's crown toward the leader. The panels' show-and-hide
// component is the caller's (the screens' fading panel lives above the
// match); without one the panels' objects carry none.

#include "game/foundation/panel_fade.h"

class LevelMatch;
namespace engine {
class CanvasGroup;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace MatchHud {

// The parts a caller reads or replaces.
struct Hud {
  engine::GameObject* canvas = nullptr;
  engine::Text *timer = nullptr, *timeOut = nullptr, *countdown = nullptr, *bones = nullptr;
  engine::CanvasGroup *timerGroup = nullptr, *timeOutGroup = nullptr, *countdownGroup = nullptr,
                      *mapNameGroup = nullptr, *loadingGroup = nullptr, *hudGroup = nullptr;
  PanelFade *timerPanel = nullptr, *mapNamePanel = nullptr, *loadingPanel = nullptr, *scorePanel = nullptr,
            *bonesPanel = nullptr;
  engine::RectTransform* crown = nullptr;
};

// Builds the HUD under a "Canvas" and hands each part to the controller.
Hud Build(LevelMatch& match, const PanelMaker& panel = {});

}  // namespace MatchHud
