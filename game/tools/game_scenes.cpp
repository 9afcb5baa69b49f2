#include "game/tools/game_scenes.h"

#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "game/foundation/empty_scene.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scenes_names.h"
#include "game/online/game_sparks_manager.h"
#include "game/reengagement/local_notification_manager.h"
#include "game/screens/gameplay_scene.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/main_menu_scene.h"
#include "game/tutorial/tutorial_feelings.h"
#include "game/tutorial/tutorial_gameplay_scene.h"
#include "game/tutorial/tutorial_gift_upgrade.h"
#include "game/tutorial/tutorial_intro_scene.h"
#include "game/tutorial/tutorial_skill_scene.h"
#include "platform/build_settings.h"
#include "game/tools/remote_logger.h"
#include "game/tools/test_scenes.h"

namespace GameScenes {

namespace {

// A scene built by code: it says that it loaded, then builds.
engine::SceneBuilder Built(std::string_view name, void (*build)()) {
  return [name = std::string(name), build](engine::Scene& scene) {
    engine::Log::Info("Scene \"" + name + "\" loaded (build index " + std::to_string(scene.buildIndex()) + ")");
    build();
  };
}

}  // namespace

namespace {

struct SceneOfTheBuild {
  std::string_view name;
  engine::SceneBuilder build;
};

// Every scene of the build and its builder, in build order; the test scenes
// last, and only in a build that reports a debug build.
std::vector<SceneOfTheBuild> Table() {
  std::vector<SceneOfTheBuild> scenes = {
      {ScenesNames::Empty, [](engine::Scene&) {
         BuildBootScene(PanelOf<HUD_PanelFade>());
#if GLORP_DEBUG_TOOLS
         // The boot scene carries the remote log, when a collector is set.
         if (!platform::BuildSettings::Current().remoteLogUrl.empty())
           RemoteLogger::Create(platform::BuildSettings::Current().remoteLogUrl);
#endif
       }},
      // The home scene with the feelings tutorial, and the gift-and-upgrade
      // tutorial, offered on it.
      {ScenesNames::MainMenu, [](engine::Scene&) {
         const MainMenuScene::Scene home = MainMenuScene::Build();
         Tutorial_Feelings_Scripter::BuildOnHome(home, PanelOf<HUD_PanelFade>());
         AttachGiftAndUpgradeTutorial(home);
       }},
      {kMatchScene, [](engine::Scene&) { GameplayScene::Build(); }},
      {ScenesNames::Tutorial_Intro, Built(ScenesNames::Tutorial_Intro, [] { BuildTutorialIntro(); })},
      {ScenesNames::Tutorial_Gameplay, Built(ScenesNames::Tutorial_Gameplay, [] { BuildTutorialGameplay(); })},
      {ScenesNames::Tutorial_Skill, Built(ScenesNames::Tutorial_Skill, [] { BuildTutorialSkill(); })},
  };
#if GLORP_DEBUG_TOOLS
  if (engine::Application::IsDebugBuild())
    for (const TestScenes::Entry& test : TestScenes::All()) scenes.push_back({test.name, Built(test.name, test.build)});
#endif
  return scenes;
}

}  // namespace

std::vector<std::string_view> SceneNames() {
  std::vector<std::string_view> names;
  for (const SceneOfTheBuild& scene : Table()) names.push_back(scene.name);
  return names;
}

void RegisterScenes() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& world = engine::World::Get();
  for (const auto& scene : Table()) world.AddSceneToBuild(std::string(scene.name), scene.build);
}

void InstallUpperServices() {
  using Zelvo::Game;
  Comp::MainGame::SetUpperServices({
      [] { return Game::AddManager<LocalNotificationManager>(); },
      [] { Game::RemoveManager<LocalNotificationManager>(); },
      []() -> Net::GameSparksClient* { return Game::AddManager<Net::GameSparksManager>(); },
      [] { Game::RemoveManager<Net::GameSparksManager>(); },
  });
}

}  // namespace GameScenes
