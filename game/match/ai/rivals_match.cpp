/*
 * Plays a match of one player dog and three computer dogs in a frame loop of its own, then reports
 * the ranking, the skills used, the time spent per phase and a picture of the painted floor. Play
 * seeds the random generators, builds the arena, adds the dogs, lets everything start with a step
 * of no length and only then announces the match. While it steps the world, probe components write
 * times into one shared Marks, which Play reads after each step. At the end it counts the cells
 * and removes what it created. RunAndPrint calls Play, prints the result and writes the picture if
 * a path is given.
 */
#include "game/match/ai/rivals_match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>

#include "engine/app/application.h"
#include "engine/render/camera.h"
#include "engine/objects/execution_order.h"
#include "engine/objects/game_object.h"
#include "engine/math/random.h"
#include "engine/render/png_file.h"
#include "engine/render/render_texture.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/demo/demo_root.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/arena_demo.h"
#include "game/match/dog/player_movement.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_use_tally.h"

namespace RivalsMatch {

namespace {

using Clock = std::chrono::steady_clock;

// The simulated step stays the same however long a frame really takes, so the frame count follows
// from the match length alone.
constexpr float kFrameTime = 1.0f / 30;
constexpr float kHalfTimeLeft = 60;  // seconds left at the half-time cue
constexpr float kRushTimeLeft = 10;  // and at the rush-time cue
// With the player this makes four teams, numbered 0 to 3. The colour table and the cell counts in
// Play are indexed by these numbers and hold four entries each.
constexpr int kRivals = 3;

// Team colours of the picture (orange, blue, green, purple), the floor
// nobody painted and what no dog can walk on.
constexpr std::array<engine::Color32, 4> kTeamColours{
    engine::Color32{255, 140, 26, 255}, engine::Color32{38, 115, 255, 255}, engine::Color32{64, 204, 64, 255},
    engine::Color32{153, 77, 217, 255}};
constexpr engine::Color32 kFloor{90, 122, 90, 255};
constexpr engine::Color32 kWall{48, 48, 48, 255};

// Marks the time when the phase it sits in reaches its execution order.
struct Marks {
  Clock::time_point fixed, input, ai, movement, update;
};

// Order decides where in the update phase the probe runs, and Field names the mark it writes, so
// one template serves every boundary between phases. The marks pointer must be set before the
// first update, which uses it unchecked.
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
  bool first = true;

 protected:
  void FixedUpdate() override {
    // A frame can hold several fixed steps. Only the first one stamps the time, until Play sets
    // the flag again for the next frame.
    if (first) marks->fixed = Clock::now();
    first = false;
  }
};

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Each grid cell a square of kScale pixels.
constexpr int kScale = 8;

// Draws the grid as pixel words and returns the size through width and height. Pixels start as
// wall, so a cell without a node would show as wall.
std::vector<std::uint32_t> Picture(const GridGenerator& grid, int& width, int& height) {
  width = grid.Columns() * kScale;
  height = grid.Rows() * kScale;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kWall.Word());
  for (const AStar::GridNode& node : grid.Nodes()) {
    engine::Color32 colour = node.floor == AStar::GridNode::FloorType::NON_WALKABLE ? kWall : kFloor;
    // Owners outside 0 to 3 have no colour here, so their cells keep the look of the floor. The
    // owner is checked after the floor type and wins over it.
    if (const auto& owner = node.owner(); owner && *owner >= 0 && *owner < 4)
      colour = kTeamColours[static_cast<std::size_t>(*owner)];
    // Row 0 of the grid is the far edge: the top of the picture, whose rows run from the bottom.
    const int top = height - (node.Y() + 1) * kScale;
    for (int y = top; y < top + kScale; ++y)
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width + node.X() * kScale), kScale, colour.Word());
  }
  return pixels;
}

}  // namespace

std::filesystem::path DefaultPicture() { return engine::Application::DataPath() / "match.png"; }

std::optional<Result> Play(const Options& options, std::string& error) {
  // Both generators are seeded before anything is drawn, so that the same seed gives the same
  // breeds and levels.
  engine::Random::InitState(options.seed);
  Zelvo::RandomHelper::Seed(options.seed);
  // No touch controls here: no input service polling the device each frame.
  Zelvo::Demo::EnsureRoot();

  std::unique_ptr<ArenaDemo::Scene> scene = ArenaDemo::BuildArena();
  if (!scene || !scene->arena.grid) {
    error = "the arena or the dog catalogue cannot be read";
    return std::nullopt;
  }
  ArenaDemo::AddSkills(*scene);
  // Created before the match begins and kept until its end, when the uses of each team are read
  // from it.
  SkillUseTally tally;
  auto& world = engine::World::Get();
  const int breeds = static_cast<int>(scene->breeds->list.size());

  std::vector<Team> teams;
  for (int player = 0; player <= kRivals; ++player) {
    const bool computer = player > 0;
    Team team;
    team.team = player;
    team.computer = computer;
    team.name = computer ? "Rival " + std::to_string(player) : "Player";
    // The upper bound is excluded, so the draw is a valid index into the list. The player takes
    // the first breed.
    const int breed = computer ? engine::Random::Range(0, breeds) : 0;
    if (computer) {
      const NetPlayerController::LevelRange range = NetPlayerController::AILevelRange(1, 3.0f, player - 1);
      // A range of a single level is taken without a draw. Otherwise the plus one lets the highest
      // level be drawn too, and the clamp keeps the result between 1 and 12.
      team.level = std::clamp(range.low == range.high ? range.low : engine::Random::Range(range.low, range.high + 1),
                              1, 12);
    }
    team.breed = scene->breeds->list[static_cast<std::size_t>(breed)].developmentName;

    MatchDog::Options o;
    o.name = team.name;
    o.playerNumber = player;
    o.isAI = computer;
    o.level = team.level;
    // An autoplayed player gets no keyboard control, because an AI controller becomes its input
    // module below.
    o.control = computer || options.autoplay ? MatchDog::Control::None : MatchDog::Control::Keyboard;
    const auto spot = static_cast<std::size_t>(player);
    if (spot < scene->arena.startSpots.size()) {
      o.position = scene->arena.startSpots[spot]->transform()->position();
      // Facing the middle of the arena.
      o.yawDegrees = std::atan2(-o.position.x, -o.position.z) * 57.29578f;
    }
    MatchDog::Parts dog = ArenaDemo::AddDog(*scene, breed, o);
    if (computer || options.autoplay) {
      auto* ai = dog.object->AddComponent<AI_Controller>();
      dog.movement->SetInputModule(ai);
      ai->SetFirstOwner(player);
    }
    teams.push_back(team);
  }

  Marks marks;
  engine::GameObject* probes = engine::GameObject::Create("Phase probes");
  probes->AddComponent<FixedProbe>()->marks = &marks;
  // The offsets of 50 set each probe just before the input order or just after the AI and movement
  // orders, so the gap between two marks holds the work of one phase. The last probe uses a very
  // high order to come after the rest.
  probes->AddComponent<Probe<engine::ExecutionOrder::Input - 50, &Marks::input>>()->marks = &marks;
  probes->AddComponent<Probe<engine::ExecutionOrder::AI + 50, &Marks::ai>>()->marks = &marks;
  probes->AddComponent<Probe<engine::ExecutionOrder::Movement + 50, &Marks::movement>>()->marks = &marks;
  probes->AddComponent<Probe<100000, &Marks::update>>()->marks = &marks;
  auto* fixedProbe = probes->GetComponent<FixedProbe>();

  world.Step(0);  // everything starts
  // No bonestick points run here: each dog starts with a full load to pay its skills.
  for (const MatchDog::Parts& dog : scene->dogs)
    if (auto* skills = dog.object->GetComponent<PlayerSkills>()) skills->SetCurrentBonesticks(skills->MaxBones());
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);

  Result result;
  // Adding a half rounds to the nearest frame. Without it, a quotient such as 2699.999 for a match
  // of 90 s would lose its last frame.
  const int frames = static_cast<int>(options.matchLength / kFrameTime + 0.5f);
  bool halfTime = false, rushTime = false;
  Clock::time_point paced = Clock::now();
  for (int f = 1; f <= frames; ++f) {
    // The flag is optional and is looked at between frames. A stopped match still ends properly
    // and is ranked by the cells painted so far.
    if (options.stop && options.stop->load()) break;
    // The time left at the start of the frame, so frame 1 sees the whole length. A match of 60 s
    // or less gets its half-time cue before the first step, and one of 10 s or less gets both cues
    // there, half time first.
    const float left = options.matchLength - static_cast<float>(f - 1) * kFrameTime;
    if (!halfTime && left <= kHalfTimeLeft) {
      halfTime = true;
      Zelvo::Notifications<>::Invoke(UsedEvents::HalfTimeMatch);
    }
    if (!rushTime && left <= kRushTimeLeft) {
      rushTime = true;
      Zelvo::Notifications<>::Invoke(UsedEvents::RushTimeMatch);
    }
    fixedProbe->first = true;
    const Clock::time_point start = Clock::now();
    // Each mark is reset to the start of the frame; a probe that did not run would otherwise leave
    // the time of an earlier frame.
    marks = Marks{start, start, start, start, start};
    world.Step(kFrameTime);
    const Clock::time_point end = Clock::now();
    Phases& p = result.phases;
    // Each phase ends where the next begins, so the five parts add up to the total.
    p.fixedAndPhysics += Seconds(start, marks.input);
    p.ai += Seconds(marks.input, marks.ai);
    p.movement += Seconds(marks.ai, marks.movement);
    p.painting += Seconds(marks.movement, marks.update);
    p.lateAndRoutines += Seconds(marks.update, end);
    p.total += Seconds(start, end);
    ++result.frames;
    if (options.realTime) {
      // The deadline moves on by one frame from the last deadline, not from now. After a slow
      // frame the following ones sleep less and catch up.
      paced += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameTime));
      std::this_thread::sleep_until(paced);
    }
  }
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);

  GridGenerator& grid = *scene->arena.grid;
  const GlorpCounter::GlorpMapData map = grid.GetGlorpMapData();
  const std::array<std::optional<int>, 4> cells{map.team1, map.team2, map.team3, map.team4};
  int total = 0;
  for (Team& t : teams) {
    t.cells = cells[static_cast<std::size_t>(t.team)].value_or(0);
    t.skillUses = tally.Of(t.team);
    total += t.cells;
  }
  // The share is of the painted cells, not of the whole floor. With nothing painted it is 0 for
  // everyone, which avoids dividing by zero.
  for (Team& t : teams) t.share = total > 0 ? static_cast<float>(t.cells) / static_cast<float>(total) : 0.0f;
  // A stable sort, so teams with equally many cells stay in the order of their numbers.
  std::stable_sort(teams.begin(), teams.end(), [](const Team& a, const Team& b) { return a.cells > b.cells; });
  result.ranking = teams;
  result.picture = Picture(grid, result.width, result.height);

  // Leave the world as it was found.
  for (const MatchDog::Parts& dog : scene->dogs) world.DestroyImmediate(dog.object);
  // The probes point at the local marks, so they must be gone before Play returns.
  world.DestroyImmediate(probes);
  if (scene->camera) world.DestroyImmediate(scene->camera->gameObject());
  world.DestroyImmediate(scene->arena.root);
  world.Step(0);
  return result;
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
  // Pointers are sorted instead of teams, which leaves the ranking in the const result as it is.
  for (const Team& t : result.ranking) byTeam.push_back(&t);
  std::sort(byTeam.begin(), byTeam.end(), [](const Team* a, const Team* b) { return a->team < b->team; });
  out << "skills used:\n";
  for (const Team* t : byTeam) {
    std::snprintf(line, sizeof line, "  team %d %-8s %s\n", t->team, t->name.c_str(),
                  SkillUseTally::Text(t->skillUses).c_str());
    out << line;
  }
}

// Returns 0 on success, 1 when the match was played and printed but the picture could not be
// written, and 2 when no match could be played.
int RunAndPrint(const Options& options, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<Result> result = Play(options, error);
  if (!result) {
    err << "glorp: rivals match: " << error << '\n';
    return 2;
  }
  Print(options, *result, out);
  if (!options.picture.empty()) {
    std::error_code ec;
    // The error code is not looked at: if the folder cannot be made, writing the picture fails
    // next and that is reported.
    if (options.picture.has_parent_path()) std::filesystem::create_directories(options.picture.parent_path(), ec);
    if (!engine::WritePng(options.picture, result->width, result->height, result->picture, error)) {
      err << "glorp: rivals match: the picture was not written: " << error << '\n';
      return 1;
    }
    out << "picture: " << options.picture.string() << '\n';
  }
  return 0;
}

}  // namespace RivalsMatch
