#pragma once
// The one builder of a match scene, made by code from an authored arena
// and the match's authored values ("Match/MatchSettings" under the
// assets). Its options say which parts a use of the match needs:
// - the match itself (the main job): the controller on "LevelMatch" with
//   the start spots under it, the glorp render texture with its top-down
//   camera and the counter, the match camera, the fountains the relay
//   schedules, the bonestick points, the in-match HUD the controller
//   drives, the roster whose dogs are match dogs with a ground mark in
//   their team's colour, the skill center with the skills' effects, and the
//   results screen the caller gives (it lives above the match);
// - the stage of the demonstrations, tests and benchmarks: the arena with
//   its fountains open, a floor and a camera looking straight down, and
//   match dogs made here, each with whoever drives it;
// - a test's small scene: no arena, the start spots given.
// The parts are made in one order whatever is chosen, so each use gets the
// same objects, components and order as it always had.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_texture.h"
#include "game/foundation/panel_fade.h"
#include "game/match/arena/arena.h"
#include "game/match/dog/match_dog.h"
#include "game/match/level_match.h"
#include "game/match/match_hud.h"

class CameraMovement;
class ColorInfo;
class DogList;
class GlorpCounter;
class NetPlayersController;
class SkillCenter;
namespace engine {
class Camera;
}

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

struct Scene;

// Who drives a dog the scene makes.
enum class Driver {
  Control,   // the control its options name (none: it stands)
  Computer,  // the rivals' AI_Controller
};

// A dog the scene makes, of a catalogue breed.
struct Dog {
  MatchDog::Options options;
  int breed = 0;  // the catalogue's first when there is no such breed
  Driver driver = Driver::Control;
  // Runs once the dog is made, before the next one is: the caller's own
  // input or role for it.
  std::function<void(const MatchDog::Parts&)> setUp;
};

enum class Fountains {
  Scheduled,  // with their water, closed until the relay's schedule opens them
  Open,       // open from the start, for good
};

struct Options {
  // The authored arena; empty: none (no grid, fountains, points or
  // cameras), and the controller's start spots are these.
  std::string arena = "Backyard";
  std::vector<engine::Vector3> spots;
  std::shared_ptr<ColorInfo> colours;     // none: the shipped palette
  std::shared_ptr<const DogList> breeds;  // none: the shipped catalogue
  Settings settings;
  Fountains fountains = Fountains::Scheduled;
  bool bonestickPoints = true;
  // The controller with its counter, glorp texture, cameras and HUD;
  // without it a caller runs the match's clock and cues itself.
  bool controller = true;
  // The controller of a match played offline (the tutorials): no relay
  // clock to follow, no watchdog to leave by; its caller runs the clock.
  bool offline = false;
  PanelMaker hudPanels;  // how the HUD's panels show and hide; none: they have no such component
  // The results screen (a GameOverScreen) the controller opens at the end; none: none.
  std::function<engine::Component*(const Scene&)> results;
  bool roster = true;  // the roster, which makes the dogs the relay names
  bool skills = true;  // the skill center and every effect built
  bool stage = false;  // a floor and a camera looking straight down
  // Dogs made here, one after the other once the rest is made; each is
  // asked for just before it is made, with the scene so far, so whatever a
  // caller draws for it comes in turn with what the dogs' own set-up draws.
  int dogs = 0;
  std::function<Dog(int index, const Scene& scene)> dog;
};

// The stage of the demonstrations, tests and benchmarks: the arena with its
// fountains open, a floor and a camera looking down, the skill center, no
// controller, roster or bonestick points.
Options Stage();

struct Scene {
  Arena::ArenaObjects arena;  // with no arena, only the start spots
  LevelMatch* match = nullptr;
  GlorpCounter* counter = nullptr;
  MatchHud::Hud hud;
  engine::Component* results = nullptr;
  NetPlayersController* roster = nullptr;
  SkillCenter* skills = nullptr;  // with every effect built
  CameraMovement* camera = nullptr;
  engine::GameObject* glorpCamera = nullptr;
  engine::Camera* stageCamera = nullptr;
  std::shared_ptr<engine::RenderTexture> glorpTexture;
  std::shared_ptr<ColorInfo> colours;
  std::shared_ptr<const DogList> breeds;
  std::vector<MatchDog::Parts> dogs;  // those made here, in order
  // The other root objects made here, in order (not the results screen's,
  // which are its caller's).
  std::vector<engine::Ref<engine::GameObject>> roots;
};

// Builds the scene in the active world; nothing (logged) when the arena,
// the palette (which only the skills can do without) or the dog catalogue
// cannot be read.
std::optional<Scene> Build(const Options& options);

// Destroys at once the objects Build made, the dogs first.
void Destroy(const Scene& scene);

}  // namespace MatchScene
