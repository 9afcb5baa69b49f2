/*
 * Replays a touch script in an arena built by code and records the state after each simulated
 * step. RunAndPrint calls Run and prints either its frames or its error; Run parses the script,
 * builds the scene with BuildArena and AddDog, then steps the engine world at a fixed rate. The
 * world, the input and the packet watcher are shared by the whole process, so Run resets the input
 * first and removes its watcher at the end.
 */
#include "game/match/arena_demo.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "engine/files/assets.h"
#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/demo/touch_script.h"
#include "framework/services/input/input_manager.h"
#include "game/foundation/color_info.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/font_dynamic.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/skills/skill_scene.h"

namespace ArenaDemo {

namespace {

// The replay advances by this fixed step and not by the real clock: 90 script frames stand for 3
// seconds on any machine.
constexpr float kFrameTime = 1.0f / 30;
constexpr int kPlayerBreed = 0;  // Labrador
constexpr int kOtherBreed = 3;   // Yorkshire: light enough to be pushed

// 0 to 360, to a tenth of a degree; a heading a hair west of north is 0,
// not "-0.0".
float Heading(const engine::Transform* t) {
  const engine::Vector3 f = t->forward();
  float h = std::round(std::atan2(f.x, f.z) * 1800.0f / 3.14159265f) / 10;
  // atan2 gives -180 to 180, so facing -x comes out as -90 and becomes 270 here. Zero is included
  // so that a rounded -0.0 goes to 360 and then, on the last line, to a plain 0.
  if (h <= 0) h += 360;
  return h >= 360 ? h - 360 : h;
}

// An empty path selects the shipped script; another path is read as raw bytes. Both failures fill
// error, which RunAndPrint needs to tell a failed run from an empty one.
std::optional<std::string> ScriptText(const std::string& path, std::string& error) {
  if (path.empty()) {
    auto text = engine::Assets::LoadText(kDefaultScript);
    if (!text) error = std::string("the shipped script ") + kDefaultScript + " is missing";
    return text;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::unique_ptr<Scene> BuildArena() {
  auto scene = std::make_unique<Scene>();
  scene->breeds = DogList::Load("Dogs/DogList");
  std::optional<Arena::ArenaData> data = Arena::Load(kArena);
  // Both loads are checked before any object is created, so a failure leaves no half-built arena.
  // An empty catalogue fails too, because AddDog falls back to its first entry.
  if (!scene->breeds || scene->breeds->list.empty() || !data) return nullptr;
  scene->arena = Arena::Build(*data);
  for (std::size_t i = 0; i < scene->arena.fountains.size(); ++i) {
    auto* font = scene->arena.fountains[i]->AddComponent<FontDynamic>();
    // Objects and authored records are paired by index; a fountain without a record keeps the
    // component's own type.
    if (i < data->fountains.size())
      font->fountainType = static_cast<FountainType>(static_cast<int>(data->fountains[i].fountainType));
    font->SwitchCollider(true);
  }
  // The ground a tap lands on; on no layer the dogs' queries look at.
  engine::GameObject* floor = engine::GameObject::Create("Floor");
  floor->transform()->SetParent(scene->arena.root->transform(), false);
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->SetSize({60, 1, 50});
  engine::GameObject* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->transform()->SetPosition({0, 30, 0});
  camera->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
  scene->camera = camera->AddComponent<engine::Camera>();
  return scene;
}

// A missing palette is not fatal: scene.skills stays as it was and the result is null, so callers
// must check it.
SkillCenter* AddSkills(Scene& scene) {
  std::shared_ptr<ColorInfo> colours = ColorInfo::Load("Colors/ColorInfo");
  if (!colours) {
    engine::Log::Error("ArenaDemo: the team palette cannot be read; the match runs without skill effects");
    return nullptr;
  }
  scene.skills = SkillScene::Add(scene.arena.root ? scene.arena.root->transform() : nullptr, std::move(colours));
  return scene.skills;
}

// A breed that GetDog does not find becomes the first in the catalogue. The scene keeps the parts
// in call order and the caller gets a copy.
MatchDog::Parts AddDog(Scene& scene, int breed, const MatchDog::Options& options) {
  const DogInfo* info = scene.breeds->GetDog(breed);
  if (!info) info = &scene.breeds->list.front();
  MatchDog::Parts parts = MatchDog::Create(*info, options);
  scene.dogs.push_back(parts);
  return parts;
}

std::vector<Frame> Run(const std::string& scriptPath, std::string& error) {
  // The script is read and parsed before the scene is built, so a bad one returns without adding
  // anything to the world.
  std::optional<std::string> text = ScriptText(scriptPath, error);
  if (!text) return {};
  std::optional<Zelvo::In::TouchScript> script = Zelvo::In::ParseTouchScript(*text, error);
  if (!script) return {};

  Zelvo::Demo::EnsureRoot();
  engine::InputDevice::Reset();
  // The static pointer outlives this call, so a second run reuses the manager while it is set.
  if (!Comp::MainGame::inputManager)
    Comp::MainGame::inputManager = Zelvo::Game::AddManager<Zelvo::In::InputManager>();
  std::unique_ptr<Scene> scene = BuildArena();
  if (!scene) {
    error = "the arena or the dog catalogue cannot be read";
    return {};
  }
  MatchDog::Options player;
  player.name = "Player";
  player.position = scene->arena.startSpots.empty() ? engine::Vector3{}
                                                    : scene->arena.startSpots[0]->transform()->position();
  player.yawDegrees = 180;
  player.level = 1;
  const MatchDog::Parts dog = AddDog(*scene, kPlayerBreed, player);
  MatchDog::Options standing;
  standing.name = "Standing";
  standing.playerNumber = 1;
  // Stands for another client's dog without its packets: no participant, so
  // it neither runs a collision step here nor glides back to a pose.
  standing.driven = false;
  standing.participant = false;
  standing.control = MatchDog::Control::None;
  standing.position = {-3, 0, 4};
  standing.yawDegrees = 90;
  standing.level = 1;
  const MatchDog::Parts other = AddDog(*scene, kOtherBreed, standing);

  std::vector<MatchPackets::Packet> sent;
  // The watcher refers to the local list sent, so it must be removed before this function returns.
  // Packets sent before the loop, during the zero step or StartMatch, are reported in frame 1.
  MatchPackets::SetWatcher([&sent](const MatchPackets::Packet& p) {
    if (p.opCode == MatchPackets::OC_GAMEPLAY_PEE_STATE) sent.push_back(p);
  });
  auto& world = engine::World::Get();
  world.Step(0);  // everything starts
  // This comes after the zero step because a component that connects its handlers in Start would
  // miss an earlier call.
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);

  std::vector<Frame> frames;
  GridGenerator* grid = scene->arena.grid;
  // A frame's input is applied before its step, so the record shows the state after that input. A
  // last frame of 0 gives an empty result and no error.
  for (int f = 1; f <= script->lastFrame; ++f) {
    Zelvo::In::ApplyTouchScriptFrame(*script, f);
    world.Step(kFrameTime);
    Frame out;
    out.frame = f;
    const engine::Transform* t = dog.object->transform();
    out.position = t->position();
    out.heading = Heading(t);
    out.tank = dog.glorp->peeAmount;
    out.tankMax = dog.glorp->PeeMax();
    out.peeing = dog.glorp->IsPeeing();
    out.drinking = dog.glorp->IsDrinking();
    out.painted = grid ? grid->GetGlorpMapData().team1.value_or(0) : 0;
    // Taking the list also empties it, so no packet is reported in two frames.
    out.peeStates = std::exchange(sent, {});
    out.other = other.object->transform()->position();
    frames.push_back(std::move(out));
  }
  MatchPackets::SetWatcher({});
  return frames;
}

void Print(const std::vector<Frame>& frames, std::ostream& out) {
  char line[256];
  for (const Frame& f : frames) {
    std::snprintf(line, sizeof line,
                  "frame %d pos (%.2f, %.2f, %.2f) heading %.1f tank %.2f/%.2f peeing %d drinking %d painted %d "
                  "other (%.2f, %.2f)",
                  f.frame, f.position.x, f.position.y, f.position.z, f.heading, f.tank, f.tankMax, f.peeing ? 1 : 0,
                  f.drinking ? 1 : 0, f.painted, f.other.x, f.other.z);
    out << line;
    for (const MatchPackets::Packet& p : f.peeStates) out << " [op 103 peeing " << p.flag << "]";
    out << '\n';
  }
}

int RunAndPrint(const std::string& scriptPath, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::vector<Frame> frames = Run(scriptPath, error);
  // The error text decides, not the number of frames: a script without frames prints nothing and
  // returns 0.
  if (!error.empty()) {
    err << "glorp: arena demo: " << error << '\n';
    return 2;
  }
  Print(frames, out);
  return 0;
}

}  // namespace ArenaDemo
