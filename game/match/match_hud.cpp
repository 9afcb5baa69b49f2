/*
 * Lays out the in-match HUD as objects under one canvas and wires them up. Many parts are stored
 * twice, in the controller that drives them and in the Hud returned to the caller, while a few go
 * to just one of the two. Both hold plain pointers to the same objects, so a change made through
 * one shows through the other.
 */
#include "game/match/match_hud.h"

#include <string>

#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tree.h"
#include "game/match/level_match.h"

namespace MatchHud {

Hud Build(LevelMatch& m, const PanelMaker& panel) {
  namespace tree = engine::tree;
  Hud hud;
  // Without a maker the panel pointers stay null, so code that reads them must allow for that.
  const auto panelOn = [&panel](engine::GameObject* go) { return panel ? panel(go) : nullptr; };
  // A part shown by its group's alpha; hidden at the start unless shown.
  const auto group = [&hud](const char* name, bool shown) {
    auto* g = tree::Node<engine::CanvasGroup>(hud.canvas, name);
    if (!shown) g->SetAlpha(0);
    return g;
  };
  // The group helper reads hud.canvas when it is called, so the canvas must be made before the
  // first part.
  hud.canvas = engine::GameObject::Create("Canvas");

  m.timerGroup = hud.timerGroup = group("Timer", true);
  hud.timerPanel = panelOn(hud.timerGroup->gameObject());
  m.timer = hud.timer = hud.timerGroup->gameObject()->AddComponent<engine::Text>();

  m.timeOutPanel = hud.timeOutGroup = group("TimeOut", false);
  m.timeOutText = hud.timeOut = hud.timeOutGroup->gameObject()->AddComponent<engine::Text>();

  m.countdownGroup = hud.countdownGroup = group("Countdown", false);
  m.countdownText = hud.countdown = hud.countdownGroup->gameObject()->AddComponent<engine::Text>();

  m.mapNameGroup = hud.mapNameGroup = group("MapName", false);
  hud.mapNamePanel = panelOn(hud.mapNameGroup->gameObject());

  m.loadingPanelGroup = hud.loadingGroup = group("Loading", false);
  m.loadingPanel = hud.loadingPanel = panelOn(hud.loadingGroup->gameObject());

  m.glorpScorePanel = hud.scorePanel = panelOn(tree::Child(hud.canvas, "Score"));

  engine::GameObject* bones = tree::Child(hud.canvas, "Bones");
  m.bonesCounterPanel = hud.bonesPanel = panelOn(bones);
  m.bonesCounterText = hud.bones = bones->AddComponent<engine::Text>();

  m.canvasGroup = hud.hudGroup = group("Hud", true);
  // One pair a team, "Score0" to "Score3" and "Result0" to "Result3"; these go to the controller
  // and not into the Hud.
  for (std::size_t i = 0; i < 4; ++i) {
    m.teamsBackgroundScore[i] = tree::Node<engine::Image>(hud.canvas, "Score" + std::to_string(i));
    m.textResults[i] = tree::Node<engine::Text>(hud.canvas, "Result" + std::to_string(i));
  }
  engine::GameObject* radar = tree::Child(hud.canvas, "Radar");
  radar->AddComponent<engine::RectTransform>()->sizeDelta = {1000, 600};
  engine::GameObject* crown = tree::Child(radar, "Crown");
  crown->AddComponent<engine::Image>();
  hud.crown = crown->AddComponent<engine::RectTransform>();
  hud.crown->sizeDelta = {100, 100};
  // Hidden by switching the object off, not by alpha, so showing it takes SetActive(true).
  crown->SetActive(false);
  m.radarCrown = hud.crown;
  return hud;
}

}  // namespace MatchHud
