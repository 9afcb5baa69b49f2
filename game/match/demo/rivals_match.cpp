/*
 * Plays a four-dog match through the match runner and turns it into a ranking, a picture and
 * timings per phase. Play hands a RivalsMode to the runner; Drawn adds a Team as a dog is about to
 * be made, and Ended later fills in its cells, skill uses and share. During a frame the probe
 * components stamp the clock into one shared Marks, and AfterFrame adds the gaps between the
 * stamps to the result. RunAndPrint adds the printout, the picture file and the exit code.
 */
#include "game/match/demo/rivals_match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "engine/app/application.h"
#include "engine/objects/execution_order.h"
#include "engine/objects/game_object.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "game/foundation/dog_list.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_runner.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_use_tally.h"

namespace RivalsMatch {

namespace {

using Clock = std::chrono::steady_clock;

// With the local dog this makes four players, as many as the grid's map has teams. Ended looks
// cells up by player number in an array of four, so a higher count needs changes there too.
constexpr int kRivals = 3;

// Marks the time when the phase it sits in reaches its execution order.
struct Marks {
  Clock::time_point fixed, input, ai, movement, update;
};

// Order places the probe's Update among those of the other components, and Field picks the stamp
// it writes. Update uses marks unchecked, so it has to be set as soon as the component is added.
template <int Order, Clock::time_point Marks::*Field>
class Probe : public engine::Component {
 public:
  static constexpr int kExecutionOrder = Order;
  Marks* marks = nullptr;

 protected:
  void Update() override { marks->*Field = Clock::now(); }
};

class FixedProbe : public engine::Component {
 public:
  static constexpr int kExecutionOrder = -100000;
  Marks* marks = nullptr;
  // Set again by BeforeFrame, so that of several fixed steps in one frame only the first is
  // stamped.
  bool first = true;

 protected:
  void FixedUpdate() override {
    if (first) marks->fixed = Clock::now();
    first = false;
  }
};

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

}  // namespace

std::filesystem::path DefaultPicture() { return engine::Application::DataPath() / "match.png"; }

namespace {

// The match against the rivals as a mode of the match runner: the local dog
// and the rivals made on the start spots (each rival's breed and level drawn
// just before its dog is made), the phase probes, a full load of bonesticks
// at the start, and the grid's count at the end.
class RivalsMode final : public MatchRunner::Mode {
 public:
  explicit RivalsMode(const Options& options) : options_(options) {}

  // Player p's dog on its start spot, facing the middle; a rival's breed
  // and level are drawn here, as its dog is about to be made.
  MatchScene::Dog Drawn(int player, const MatchScene::Scene& scene) {
    const int breeds = static_cast<int>(scene.breeds->list.size());
    const bool computer = player > 0;
    Team team;
    team.team = player;
    team.computer = computer;
    team.name = computer ? "Rival " + std::to_string(player) : "Player";
    // The local dog takes breed 0 without a draw. A rival's breed is drawn before its level;
    // swapping the two draws would change the match a seed gives.
    const int breed = computer ? engine::Random::Range(0, breeds) : 0;
    if (computer) {
      const NetPlayerController::LevelRange range = NetPlayerController::AILevelRange(1, 3.0f, player - 1);
      // The upper bound of a draw is exclusive, hence high + 1: a range of 3 to 5 draws from 3 up
      // to but not including 6. A range of one level, such as 3 to 3, takes no draw and leaves the
      // random sequence where it was.
      team.level = std::clamp(range.low == range.high ? range.low : engine::Random::Range(range.low, range.high + 1),
                              1, 12);
    }
    team.breed = scene.breeds->list[static_cast<std::size_t>(breed)].developmentName;

    MatchScene::Dog dog;
    dog.breed = breed;
    MatchDog::Options& o = dog.options;
    o.name = team.name;
    o.playerNumber = player;
    o.isAI = computer;
    o.level = team.level;
    o.control = computer || options_.autoplay ? MatchDog::Control::None : MatchDog::Control::Keyboard;
    const auto spot = static_cast<std::size_t>(player);
    // A player without a start spot keeps the default position and yaw. Otherwise the yaw comes
    // from the negated position, as degrees from +z toward +x: a spot at (-16, 0, 12) gives
    // atan2(16, -12), about 127.
    if (spot < scene.arena.startSpots.size()) {
      o.position = scene.arena.startSpots[spot]->transform()->position();
      // Facing the middle of the arena.
      o.yawDegrees = std::atan2(-o.position.x, -o.position.z) * 57.29578f;
    }
    if (computer || options_.autoplay) dog.driver = MatchScene::Driver::Computer;
    // Ended finds a team's cells and skill uses by its number, not by its place in this list. The
    // order of the list still decides ties in the ranking.
    teams_.push_back(team);
    return dog;
  }

  // Made before the match so that its skill uses can be counted; Ended reads the tally unchecked
  // and relies on this having run.
  void Prepared(Data::DataManager*, Net::GameSparksManager*) override { tally_.emplace(); }

  bool SceneBuilt(MatchScene::Scene& scene) override {
    // The result is counted from the grid, and Ended uses it unchecked, so a scene without one is
    // turned down before any probe is made.
    if (!scene.arena.grid) return false;
    scene_ = &scene;
    probes_ = engine::GameObject::Create("Phase probes");
    probes_->AddComponent<FixedProbe>()->marks = &marks_;
    // The offsets put each stamp between two groups of components: 50 before input, 50 after the
    // AI, 50 after movement, and one at 100000 behind the rest. A component whose order crosses
    // one of these bounds has its time counted in another phase.
    probes_->AddComponent<Probe<engine::ExecutionOrder::Input - 50, &Marks::input>>()->marks = &marks_;
    probes_->AddComponent<Probe<engine::ExecutionOrder::AI + 50, &Marks::ai>>()->marks = &marks_;
    probes_->AddComponent<Probe<engine::ExecutionOrder::Movement + 50, &Marks::movement>>()->marks = &marks_;
    probes_->AddComponent<Probe<100000, &Marks::update>>()->marks = &marks_;
    fixedProbe_ = probes_->GetComponent<FixedProbe>();
    return true;
  }

  // No bonestick points run here: each dog starts with a full load to pay its skills.
  void Starting() override {
    for (const MatchDog::Parts& dog : scene_->dogs)
      if (auto* skills = dog.object->GetComponent<PlayerSkills>()) skills->SetCurrentBonesticks(skills->MaxBones());
  }

  void BeforeFrame(int) override {
    fixedProbe_->first = true;
    start_ = Clock::now();
    // Each stamp begins at the frame's start, so a probe that does not run cannot leave an earlier
    // frame's time behind.
    marks_ = Marks{start_, start_, start_, start_, start_};
  }

  bool AfterFrame(int) override {
    const Clock::time_point end = Clock::now();
    Phases& p = result_.phases;
    // Each gap begins where the last one ended, so the five phases add up to the total. With
    // stamps at 2, 5, 6 and 9 ms and the end at 10 ms, they get 2, 3, 1, 3 and 1 ms.
    p.fixedAndPhysics += Seconds(start_, marks_.input);
    p.ai += Seconds(marks_.input, marks_.ai);
    p.movement += Seconds(marks_.ai, marks_.movement);
    p.painting += Seconds(marks_.movement, marks_.update);
    p.lateAndRoutines += Seconds(marks_.update, end);
    p.total += Seconds(start_, end);
    ++result_.frames;
    if (options_.afterFrame) options_.afterFrame(result_.frames);
    return false;
  }

  void Ended() override {
    const GlorpCounter::GlorpMapData map = scene_->arena.grid->GetGlorpMapData();
    // The map counts its teams from 1 and the players count from 0, so player 0's cells are in
    // team1. A team without a count gets 0 cells below.
    const std::array<std::optional<int>, 4> cells{map.team1, map.team2, map.team3, map.team4};
    int total = 0;
    for (Team& t : teams_) {
      t.cells = cells[static_cast<std::size_t>(t.team)].value_or(0);
      t.skillUses = tally_->Of(t.team);
      total += t.cells;
    }
    // Needs a pass of its own, because the total is known only after every team is counted. Shares
    // are of the painted cells: 300 of 1200 is 0.25, and with nothing painted each share is 0.
    for (Team& t : teams_) t.share = total > 0 ? static_cast<float>(t.cells) / static_cast<float>(total) : 0.0f;
    // Stable, so teams with equal counts stay in the order Drawn added them.
    std::stable_sort(teams_.begin(), teams_.end(), [](const Team& a, const Team& b) { return a.cells > b.cells; });
    result_.ranking = teams_;
    // Read while the scene still stands: Play has the world cleared after the match, and only
    // result_ is handed on.
    MatchRunner::Picture picture = MatchRunner::PictureOf(*scene_);
    result_.width = picture.width;
    result_.height = picture.height;
    result_.picture = std::move(picture.words);
    // The probes point into marks_, a member of this mode, so they must not outlive it in the
    // world.
    engine::World::Get().DestroyImmediate(probes_);
  }

  Result& result() { return result_; }

 private:
  // Only a reference, so the options must outlive the mode; in Play they do, as the mode is a
  // local there.
  const Options& options_;
  std::vector<Team> teams_;
  std::optional<SkillUseTally> tally_;
  MatchScene::Scene* scene_ = nullptr;
  engine::GameObject* probes_ = nullptr;
  FixedProbe* fixedProbe_ = nullptr;
  Marks marks_;
  Clock::time_point start_;
  Result result_;
};

}  // namespace

std::optional<Result> Play(const Options& options, std::string& error) {
  RivalsMode mode(options);
  MatchRunner::Options run;
  run.seed = options.seed;
  run.matchLength = options.matchLength;
  run.realTime = options.realTime;
  run.stop = options.stop;
  run.clearAfter = true;
  // No touch controls here: no input service polling the device each frame.
  run.scene = MatchScene::Stage();
  run.scene.dogs = kRivals + 1;
  // Goes through this mode because Drawn records the team as well as describing the dog. The mode
  // is declared before run, so it outlives the callback.
  run.scene.dog = [&mode](int player, const MatchScene::Scene& scene) { return mode.Drawn(player, scene); };
  if (!MatchRunner::Play(run, mode).built) {
    error = "the arena or the dog catalogue cannot be read";
    return std::nullopt;
  }
  // A match cut short by the stop flag is returned like a full one; a caller that cares has to
  // read the flag, as RunAndPrint does.
  return std::move(mode.result());
}

void Print(const Options& options, const Result& result, std::ostream& out) {
  char line[256];
  std::snprintf(line, sizeof line, "glorp: a %.0f s match against three computer rivals, seed %u, %d frames\n",
                static_cast<double>(options.matchLength), options.seed, result.frames);
  out << line;
  int place = 0;
  for (const Team& t : result.ranking) {
    std::snprintf(line, sizeof line, "%d. %-8s team %d  %-11s level %2d  %6.2f%%  (%d cells)%s\n", ++place,
                  t.name.c_str(), t.team, t.breed.c_str(), t.level, static_cast<double>(t.share) * 100.0, t.cells,
                  t.computer ? "" : options.autoplay ? "  autoplayed" : "");
    out << line;
  }
  // The skills in use, by team.
  std::vector<const Team*> byTeam;
  // Pointers into the ranking, sorted by team number, so the ranking keeps its own order and no
  // team is copied.
  for (const Team& t : result.ranking) byTeam.push_back(&t);
  std::sort(byTeam.begin(), byTeam.end(), [](const Team* a, const Team* b) { return a->team < b->team; });
  out << "skills used:\n";
  for (const Team* t : byTeam) {
    std::snprintf(line, sizeof line, "  team %d %-8s %s\n", t->team, t->name.c_str(),
                  SkillUseTally::Text(t->skillUses).c_str());
    out << line;
  }
}

int RunAndPrint(const Options& options, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<Result> result = Play(options, error);
  if (!result) {
    err << "glorp: rivals match: " << error << '\n';
    return 2;
  }
  // A stopped match is unfinished: no ranking of the seconds played.
  if (options.stop && options.stop->load()) return 130;
  Print(options, *result, out);
  if (!options.picture.empty()) {
    // The ranking is already printed by now, so exit code 1 means the results are in out and only
    // the picture is lacking.
    if (!MatchRunner::WritePicture({result->width, result->height, result->picture}, options.picture, error)) {
      err << "glorp: rivals match: the picture was not written: " << error << '\n';
      return 1;
    }
    out << "picture: " << options.picture.string() << '\n';
  }
  return 0;
}

}  // namespace RivalsMatch
