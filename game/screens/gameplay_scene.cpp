/*
 * Sets up the match builder with loaded settings, a maker for the HUD's panels and a maker for the
 * results screen, then builds the scene. Both makers use HUD_PanelFade, so the two fade alike. A
 * failed build is logged and returned as false.
 */
#include "game/screens/gameplay_scene.h"

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/ui/canvas_group.h"
#include "game/match/match_scene.h"
#include "game/screens/hud_game_over_panel.h"
#include "game/screens/hud_panel_fade.h"

namespace GameplayScene {

bool Build() {
  MatchScene::Options options;
  options.settings = MatchScene::LoadSettings();
  // The HUD's panels fade through a group of their own.
  options.hudPanels = [](engine::GameObject* panel) -> PanelFade* {
    // A panel that already has a group keeps it.
    if (!panel->GetComponent<engine::CanvasGroup>()) panel->AddComponent<engine::CanvasGroup>();
    return panel->AddComponent<HUD_PanelFade>();
  };
  options.results = [](const MatchScene::Scene& scene) -> engine::Component* {
    return ResultsScreen::Build({scene.colours, scene.breeds, scene.match, PanelOf<HUD_PanelFade>()});
  };
  if (MatchScene::Build(options)) return true;
  engine::Log::Error("GameplayScene: the match scene could not be built");
  return false;
}

}  // namespace GameplayScene
