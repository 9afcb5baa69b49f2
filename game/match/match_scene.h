#pragma once
// The match scene made by code from an authored arena and the match's
// authored values ("Match/MatchSettings" under the assets): the arena with
// its fountains and bonestick points, the controller on "LevelMatch" with
// the start spots under it, the glorp render texture with its top-down
// camera and the counter, the match camera, the roster whose dogs are
// match dogs with a ground mark in their team's colour, and the skill
// center with the skills' effects. The results screen is the caller's (it
// lives above the match).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_texture.h"
#include "game/match/arena/arena.h"
#include "game/match/level_match.h"

class CameraMovement;
class ColorInfo;
class DogList;
class GlorpCounter;
class NetPlayersController;
class SkillCenter;

namespace MatchScene {

struct Settings {
  float matchLength = 120;
  float refreshTimeMapData = 0.5f;
  float timeFallbackForServerResults = 5;
  float countdownDelayTime = 0.5f;
  float radarScaleSpeed = 0.2f;
  int glorpTextureWidth = 512;
  int glorpTextureHeight = 384;
  std::vector<Net::FontModification> fontChanges;
  std::vector<LevelMatch::Spawner_Bonestick_Modification> bonestickSpawnerChanges;
};

// The settings from their JSON; nothing (logged) when they are damaged or out of range.
std::optional<Settings> SettingsFromJson(std::string_view json);
// "Match/MatchSettings" under the assets; the compiled values (logged) when it cannot be read.
Settings LoadSettings();

struct Scene {
  Arena::ArenaObjects arena;
  LevelMatch* match = nullptr;
  GlorpCounter* counter = nullptr;
  NetPlayersController* roster = nullptr;
  SkillCenter* skills = nullptr;  // with every effect built
  CameraMovement* camera = nullptr;
  engine::GameObject* glorpCamera = nullptr;
  std::shared_ptr<engine::RenderTexture> glorpTexture;
  std::shared_ptr<ColorInfo> colours;
  std::shared_ptr<const DogList> breeds;
};

// Builds the scene in the active world; nothing (logged) when the arena,
// the palette or the dog catalogue cannot be read.
std::optional<Scene> Build(std::string_view arenaName, const Settings& settings);

}  // namespace MatchScene
