#include "game/match/demo/arena_demo.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "engine/files/assets.h"
#include "engine/input/input.h"
#include "framework/core/game.h"
#include "framework/services/demo/change_lines.h"
#include "framework/services/demo/touch_script.h"
#include "framework/services/input/input_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/service_fields.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_runner.h"
#include "game/match/match_scene.h"

namespace ArenaDemo {

namespace {

constexpr int kPlayerBreed = 0;  // Labrador
constexpr int kOtherBreed = 3;   // Yorkshire: light enough to be pushed

// 0 to 360, to a tenth of a degree; a heading a hair west of north is 0,
// not "-0.0".
float Heading(const engine::Transform* t) {
  const engine::Vector3 f = t->forward();
  float h = std::round(std::atan2(f.x, f.z) * 1800.0f / 3.14159265f) / 10;
  if (h <= 0) h += 360;
  return h >= 360 ? h - 360 : h;
}

// The shipped walk, or the script file read as every mode reads one.
std::optional<Zelvo::In::TouchScript> Script(const std::string& path, std::string& error) {
  if (!path.empty()) return Zelvo::In::ReadTouchScript(path, error);
  const auto text = engine::Assets::LoadText(kDefaultScript);
  if (!text) {
    error = std::string("the shipped script ") + kDefaultScript + " is missing";
    return std::nullopt;
  }
  return Zelvo::In::ParseTouchScript(*text, error);
}

}  // namespace

namespace {

// The walk as a mode of the match runner: the input service fed by the
// script, the player's dog at the first start spot, a small dog standing in
// the middle, each frame's facts.
class ArenaDemoMode final : public MatchRunner::Mode {
 public:
  explicit ArenaDemoMode(const Zelvo::In::TouchScript& script) : script_(script) {}

  static MatchScene::Dog Placed(int index, const MatchScene::Scene& scene) {
    MatchScene::Dog dog;
    MatchDog::Options& o = dog.options;
    if (index == 0) {
      dog.breed = kPlayerBreed;
      o.name = "Player";
      o.position = scene.arena.startSpots.empty() ? engine::Vector3{}
                                                  : scene.arena.startSpots[0]->transform()->position();
      o.yawDegrees = 180;
      o.level = 1;
      return dog;
    }
    dog.breed = kOtherBreed;
    o.name = "Standing";
    o.playerNumber = 1;
    // Stands for another client's dog without its packets: no participant, so
    // it neither runs a collision step here nor glides back to a pose.
    o.driven = false;
    o.participant = false;
    o.control = MatchDog::Control::None;
    o.position = {-3, 0, 4};
    o.yawDegrees = 90;
    o.level = 1;
    return dog;
  }

  void Prepared(Data::DataManager*, Net::GameSparksManager*) override {
    engine::InputDevice::Reset();
    if (!Comp::MainGame::inputManager)
      services_.Set(Comp::MainGame::inputManager, Zelvo::Game::AddManager<Zelvo::In::InputManager>());
  }

  bool SceneBuilt(MatchScene::Scene& scene) override {
    scene_ = &scene;
    MatchPackets::SetWatcher([this](const MatchPackets::Packet& p) {
      if (p.opCode == MatchPackets::OC_GAMEPLAY_PEE_STATE) sent_.push_back(p);
    });
    return true;
  }

  void BeforeFrame(int f) override { Zelvo::In::ApplyTouchScriptFrame(script_, f); }

  bool AfterFrame(int f) override {
    const MatchDog::Parts& dog = scene_->dogs[0];
    Frame out;
    out.frame = f;
    const engine::Transform* t = dog.object->transform();
    out.position = t->position();
    out.heading = Heading(t);
    out.tank = dog.glorp->peeAmount;
    out.tankMax = dog.glorp->PeeMax();
    out.peeing = dog.glorp->IsPeeing();
    out.drinking = dog.glorp->IsDrinking();
    const GridGenerator* grid = scene_->arena.grid;
    out.painted = grid ? grid->GetGlorpMapData().team1.value_or(0) : 0;
    out.peeStates = std::exchange(sent_, {});
    out.other = scene_->dogs[1].object->transform()->position();
    frames_.push_back(std::move(out));
    return false;
  }

  void Ended() override { MatchPackets::SetWatcher({}); }

  std::vector<Frame>& frames() { return frames_; }

 private:
  Comp::ServiceFields services_;  // the input service's field, while the demonstration runs
  const Zelvo::In::TouchScript& script_;
  MatchScene::Scene* scene_ = nullptr;
  std::vector<MatchPackets::Packet> sent_;
  std::vector<Frame> frames_;
};

}  // namespace

std::vector<Frame> Run(const std::string& scriptPath, std::string& error) {
  std::optional<Zelvo::In::TouchScript> script = Script(scriptPath, error);
  if (!script) return {};

  ArenaDemoMode mode(*script);
  MatchRunner::Options run;
  run.frames = script->lastFrame;
  run.scene = MatchScene::Stage();
  run.scene.arena = kArena;
  run.scene.skills = false;
  run.scene.dogs = 2;
  run.scene.dog = ArenaDemoMode::Placed;
  if (!MatchRunner::Play(run, mode).built) {
    error = "the arena or the dog catalogue cannot be read";
    return {};
  }
  return std::move(mode.frames());
}

void Print(const std::vector<Frame>& frames, std::ostream& out) {
  Zelvo::Demo::ChangeLines lines(out);
  char text[128];
  int peeStates = 0, painted = 0, pees = 0, drinks = 0, moved = 0;
  bool peeing = false, drinking = false;
  const Frame* before = nullptr;
  for (const Frame& f : frames) {
    // Where the dog is and its tank head every line; a line is printed when
    // it starts or stops moving, turns a degree, starts or stops peeing or
    // drinking, paints, or pushes the other dog.
    const bool moving = before && f.position != before->position;
    moved += moving;
    pees += f.peeing && !peeing;
    drinks += f.drinking && !drinking;
    peeing = f.peeing;
    drinking = f.drinking;
    lines.Value("moving", moving ? "1" : "0");
    std::snprintf(text, sizeof text, "%.0f", f.heading);
    lines.Value("heading", text);
    lines.Value("peeing", f.peeing ? "1" : "0");
    lines.Value("drinking", f.drinking ? "1" : "0");
    lines.Value("painted", std::to_string(f.painted));
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", f.other.x, f.other.z);
    lines.Value("other", text);
    for (const MatchPackets::Packet& p : f.peeStates) lines.Event("[op 103 peeing " + std::to_string(p.flag) + "]");
    peeStates += static_cast<int>(f.peeStates.size());
    painted = f.painted;
    std::snprintf(text, sizeof text, "frame %d at (%.2f, %.2f, %.2f) tank %.2f/%.2f", f.frame, f.position.x,
                  f.position.y, f.position.z, f.tank, f.tankMax);
    lines.EndFrame(text);
    before = &f;
  }
  out << lines.Summary() << "; the dog moved in " << moved << " frames, peed " << pees << " times, drank " << drinks
      << " times, sent " << peeStates << " peeing states, painted " << painted << " cells\n";
}

int RunAndPrint(const std::string& scriptPath, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::vector<Frame> frames = Run(scriptPath, error);
  if (!error.empty()) {
    err << "glorp: arena demo: " << error << '\n';
    return 2;
  }
  Print(frames, out);
  return 0;
}

}  // namespace ArenaDemo
