#include "game/screens/gameplay_scene.h"

#include "engine/app/log.h"
#include "game/match/match_scene.h"
#include "game/screens/hud_game_over_panel.h"
#include "game/screens/hud_panel_fade.h"

namespace GameplayScene {

bool Build() {
  MatchScene::Options options;
  options.settings = MatchScene::LoadSettings();
  options.hudPanels = PanelOf<HUD_PanelFade>();
  options.results = [](const MatchScene::Scene& scene) -> engine::Component* {
    return ResultsScreen::Build({scene.colours, scene.breeds, scene.match, PanelOf<HUD_PanelFade>()});
  };
  if (MatchScene::Build(options)) return true;
  engine::Log::Error("GameplayScene: the match scene could not be built");
  return false;
}

}  // namespace GameplayScene
