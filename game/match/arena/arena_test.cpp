/*
 * Tests reading, baking and building arenas, both on the stored Backyard arena and on small data
 * made here. The Backyard tests load the asset, build it into the active scene, then compare the
 * grid's markers with the stored cells, with rays cast at the colliders and with the needs of a
 * match. The damaged-data tests start from a valid JSON value, spoil one place in it, and expect
 * both a refusal and a logged reason. The tests on a temporary asset folder take the path from
 * files through loading and building, including the bake that replaces unusable cells.
 */
#include "game/match/arena/arena.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "engine/app/application.h"
#include "engine/objects/layers.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "game/match/grid/grid_geometry.h"

namespace {

using AStar::GridNode;
using Floor = GridNode::FloorType;
using Json = nlohmann::json;

// Throws when loading fails, which ends the calling test before it uses an empty optional. An
// ASSERT macro would not compile here, since it needs a function returning void.
Arena::ArenaData Backyard() {
  std::optional<Arena::ArenaData> arena = Arena::Load("Backyard");
  if (!arena) throw std::runtime_error("the Backyard arena cannot be read");
  return *arena;
}

TEST(ArenaTest, TheBackyardHoldsWhatAMatchNeeds) {
  // The capture must exist before the load: an arena with unusable cells still loads, and the
  // logged error tells that apart from a clean read.
  engine::LogCapture log;
  const Arena::ArenaData a = Backyard();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  EXPECT_EQ(a.resolutionHorizontal, 40);
  EXPECT_EQ(a.resolutionVertical, 30);
  // One cell per column and row: 40 * 30 = 1200.
  ASSERT_EQ(a.cells.size(), 1200u);
  std::set<int> zones;
  for (const Arena::Cell& c : a.cells) zones.insert(c.zoneID);
  EXPECT_GE(zones.size(), 4u);
  EXPECT_GE(a.areas.size(), 5u);  // the owner view's palette
  EXPECT_GE(a.fountains.size(), 2u);
  EXPECT_EQ(a.startSpots.size(), 4u);
  // Groups are counted from the points that use them, so a group listed without a point does not
  // count.
  std::set<int> groups;
  for (const Arena::BonestickPoint& p : a.bonestickPoints) groups.insert(p.spawnerGroupID);
  EXPECT_GE(groups.size(), 2u);
}

TEST(ArenaTest, TheBackyardBakesAgainToItsStoredCells) {
  const Arena::ArenaData stored = Backyard();
  Arena::ArenaData shapes = stored;
  // Empty cells make Build bake from the shapes instead of taking the stored markers, which is
  // what lets the two results be compared.
  shapes.cells.clear();
  const Arena::ArenaObjects objects = Arena::Build(shapes);
  const std::vector<Arena::Cell> baked = Arena::CellsOf(*objects.grid);
  EXPECT_TRUE(baked == stored.cells) << "assets/Arenas/Backyard.cells.json is stale: run scripts/bake_arena.sh";
  // Built from the stored cells, the markers are the same.
  const Arena::ArenaObjects again = Arena::Build(stored);
  EXPECT_TRUE(Arena::CellsOf(*again.grid) == stored.cells);
}

// Whether a ray straight down through (x, z) meets a collider of one of the objects.
bool Under(float x, float z, const std::vector<engine::GameObject*>& objects) {
  // The ray runs from y = 50 down to y = -50, so shapes outside that range would be missed. All
  // layers are hit and the list does the filtering; a hit on a child, such as a fountain's
  // drinking trigger, is not a hit on the listed parent.
  const engine::Ray ray{{x, 50, z}, {0, -1, 0}};
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray, 100, engine::LayerMask::kEverything))
    if (std::find(objects.begin(), objects.end(), hit.gameObject()) != objects.end()) return true;
  return false;
}

TEST(ArenaTest, TheGridAgreesWithTheArenasPhysicsShapes) {
  const Arena::ArenaData a = Backyard();
  const Arena::ArenaObjects objects = Arena::Build(a);
  engine::World::Get().Step(0);
  GridGenerator& grid = *objects.grid;
  ASSERT_EQ(grid.NodeCount(), 1200);
  for (const GridNode& n : grid.Nodes()) {
    const engine::Vector3 p = n.position;
    // True when at least one probe point around the cell, spread by the obstacles margin, is over
    // an obstacle. The cell's own centre may still be clear of it.
    bool probeUnderObstacle = false;
    for (const engine::Vector3& q : GridGeometry::Probes(p, a.obstaclesMargin))
      probeUnderObstacle = probeUnderObstacle || Under(q.x, q.z, objects.obstacles);
    // Fountains use their own margin, and the centre is tested as well as the probes.
    bool nearFountain = Under(p.x, p.z, objects.fountains);
    for (const engine::Vector3& q : GridGeometry::Probes(p, a.fontsMargin))
      nearFountain = nearFountain || Under(q.x, q.z, objects.fountains);
    const std::string where = "cell (" + std::to_string(n.X()) + ", " + std::to_string(n.Y()) + ")";
    if (n.floor == Floor::NON_WALKABLE) {
      // Every obstacle cell lies under an obstacle shape (within the margin).
      EXPECT_TRUE(probeUnderObstacle) << where;
      // Fountains win over obstacles: a cell near a fountain must not be blocked, even where an
      // obstacle's margin reaches it.
      EXPECT_FALSE(nearFountain) << where;
    } else if (!nearFountain) {
      // Away from fountains the rule holds in the other direction too: a walkable cell has no
      // obstacle under its probes or centre, and it is grass exactly when its centre is over a
      // grass shape. The grass test uses no margin.
      EXPECT_FALSE(probeUnderObstacle) << where;
      EXPECT_FALSE(Under(p.x, p.z, objects.obstacles)) << where;
      EXPECT_EQ(n.floor == Floor::GRASS, Under(p.x, p.z, objects.grass)) << where;
    }
  }
  // The shapes are colliders where the match looks for them.
  for (engine::GameObject* o : objects.obstacles) {
    EXPECT_TRUE(o->CompareTag("Obstacle"));
    EXPECT_EQ(o->layer(), engine::LayerMask::NameToLayer("Obstacles"));
  }
  for (engine::GameObject* g : objects.grass) EXPECT_EQ(g->layer(), engine::LayerMask::NameToLayer("Grass"));
  for (engine::GameObject* f : objects.fountains) {
    // Child 0 carries the tag and the trigger sphere, while the fountain object itself holds the
    // body.
    ASSERT_EQ(f->transform()->childCount(), 1);
    engine::GameObject* drink = f->transform()->GetChild(0)->gameObject();
    EXPECT_TRUE(drink->CompareTag("Font"));
    EXPECT_TRUE(drink->GetComponent<engine::SphereCollider>()->isTrigger());
  }
  for (engine::GameObject* b : objects.bonestickPoints) {
    ASSERT_EQ(b->transform()->childCount(), 1);
    EXPECT_TRUE(b->transform()->GetChild(0)->gameObject()->CompareTag("BoneStick"));
  }
}

TEST(ArenaTest, EveryWalkableCellCanBeReachedAndEveryZoneCanBeFinished) {
  const Arena::ArenaData a = Backyard();
  const Arena::ArenaObjects objects = Arena::Build(a);
  engine::World::Get().Step(0);
  GridGenerator& grid = *objects.grid;

  // One walkable region: a flood from the first start spot reaches every walkable cell.
  GridNode* from = grid.GetClosestGridPoint(a.startSpots[0]);
  // Nodes are marked as seen when queued, not when taken out, so a node reached from several
  // neighbours is queued once. The start node is in the set from the beginning, so the set's size
  // can be compared with the walkable count.
  std::set<GridNode*> seen{from};
  std::deque<GridNode*> queue{from};
  while (!queue.empty()) {
    GridNode* n = queue.front();
    queue.pop_front();
    for (const GridNode::Cell& c : n->children()) {
      GridNode* m = grid.Node(c.first(), c.second());
      if (m->floor != Floor::NON_WALKABLE && seen.insert(m).second) queue.push_back(m);
    }
  }
  int walkable = 0;
  for (const GridNode& n : grid.Nodes()) walkable += n.floor != Floor::NON_WALKABLE;
  EXPECT_EQ(static_cast<int>(seen.size()), walkable);

  // Start spots, bonestick points and fountains stand on walkable cells.
  std::vector<engine::Vector3> spots = a.startSpots;
  for (const Arena::BonestickPoint& p : a.bonestickPoints) spots.push_back(p.position);
  for (const Arena::Fountain& f : a.fountains) spots.push_back(f.position);
  for (const engine::Vector3& s : spots)
    EXPECT_LT(engine::Vector3::Distance(grid.GetClosestGridPoint(s)->position, s), 0.75f) << s.x << ", " << s.z;

  for (std::size_t zone = 0; zone < a.areas.size(); ++zone) {
    int targets = 0;
    for (const GridNode& n : grid.Nodes()) {
      // The index serves as the zone id because areas are accepted only when listed by id from 0.
      if (n.zoneID != static_cast<int>(zone) || !n.ai_TargetablePoint) continue;
      ++targets;
      EXPECT_NE(n.floor, Floor::NON_WALKABLE);
      EXPECT_NE(n.cost, GridNode::kNeverDestination);
    }
    // A zone needs at least as many targetable points as its area's iteration limit, and one point
    // even when that limit is 0.
    EXPECT_GE(targets, std::max(1, a.areas[zone].areaAIMaxIterations)) << "zone " << zone;
  }
}

// ---- damaged data ----

Json Shapes() {
  // A small arena that passes every check, returned fresh on each call so a test can spoil its
  // copy. The corners span 12 by 9 units for 12 columns and 9 rows, with rows running towards
  // negative z. The only group id is 3, so a point naming group 1 has no match.
  return Json::parse(R"({
    "grid": {"resolutionHorizontal": 12, "resolutionVertical": 9, "referenceUpperLeft": [0, 0, 0],
             "referenceUpperRight": [12, 0, 0], "referenceDownLeft": [0, 0, -9],
             "obstaclesMargin": 0.4, "fontsMargin": 0.6},
    "areas": [{"areaID": 0, "areaAIMaxIterations": 1, "materialArea": "A", "materialAreaTargetablePoints": "B"}],
    "zones": [{"zoneID": 0, "minX": 0, "minZ": -9, "maxX": 12, "maxZ": 1}],
    "obstacles": [{"name": "Box", "center": [5, 0, -5], "size": [1, 1, 1]}],
    "fountains": [{"name": "F", "fontId": 0, "fountainType": "MEDIUM", "position": [2, 0, -2], "size": [1, 1, 1],
                   "drinkRadius": 1, "stateTransitionTimeOffOn": 1, "stateTransitionTimeOnOff": 1, "minTimeOn": 1,
                   "minTimeOff": 1, "turnOnProbability": 0.5, "turnOffProbability": 0.5}],
    "bonestickGroups": [{"groupId": 3, "t_activation": 1, "t_activation_maxDelay": 1, "t_deactivation": 1,
                         "t_deactivation_maxDelay": 1, "biscuits_max": 1}],
    "bonestickPoints": [{"spawnerID": 0, "spawnerGroupID": 3, "position": [8, 0, -2]}],
    "startSpots": [[1, 0, -1], [10, 0, -1], [1, 0, -7], [10, 0, -7]]
  })");
}

TEST(ArenaTest, DamagedShapesAreRefusedWithTheReason) {
  // The untouched shapes must be accepted first; otherwise the refusals below could come from
  // something other than the spoiled value.
  ASSERT_TRUE(Arena::ParseShapes(Shapes(), "Test"));
  EXPECT_EQ(Arena::ParseShapes(Shapes(), "Test")->fountains[0].fountainType, Arena::FountainType::MEDIUM);
  struct Case {
    const char* pointer;
    Json value;
    const char* reason;
  } cases[] = {
      {"/grid", nullptr, "'grid' is missing"},
      {"/grid/resolutionVertical", 0, "out of range"},
      {"/grid/resolutionHorizontal", 2000, "out of range"},
      {"/grid/resolutionHorizontal", 1.5, "not a whole number"},
      {"/grid/referenceUpperLeft", Json::array({0, 0}), "three numbers"},
      {"/grid/obstaclesMargin", "wide", "not a finite number"},
      {"/grid/obstaclesMargin", 1e300, "not a finite number"},
      {"/grid/referenceUpperLeft", Json::array({0, 1e300, 0}), "three finite numbers"},
      {"/bonestickGroups/0/biscuits_max", std::numeric_limits<std::uint64_t>::max(), "not a whole number"},
      {"/areas/0/areaID", 2, "listed by id from 0"},
      {"/zones/0/zoneID", 4, "zone 4 has no area data"},
      {"/obstacles/0/size", Json::array({1, -1, 1}), "negative size"},
      {"/fountains/0/fountainType", "TALL", "unknown type 'TALL'"},
      {"/bonestickPoints/0/spawnerGroupID", 1, "unknown group 1"},
      {"/startSpots/3", nullptr, "four start spots"},
      {"/bonestickGroups", Json::object(), "'bonestickGroups' is not a list"},
  };
  // A null value means removal: from a list by index, as with "/startSpots/3", which leaves three
  // spots, or from an object by key. Other values overwrite the place. The value 1e300 is finite
  // as a double but too large for a float, and the largest 64-bit value does not fit an int.
  for (const Case& c : cases) {
    Json json = Shapes();
    const Json::json_pointer at(c.pointer);
    Json& parent = json[at.parent_pointer()];
    if (!c.value.is_null()) json[at] = c.value;
    else if (parent.is_array()) parent.erase(std::stoul(at.back()));
    else parent.erase(at.back());
    engine::LogCapture log;
    EXPECT_FALSE(Arena::ParseShapes(json, "Test")) << c.pointer;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.reason)) << c.pointer;
  }
}

TEST(ArenaTest, BakedCellsRoundTripAndDamagedOnesAreRefused) {
  std::vector<Arena::Cell> cells(6);
  // With 2 rows, id 1 is column 0, row 1, and id 4 is column 2, row 0. The JSON holds one string
  // per row and one character per column, so the grass shows as "g.." in the second string and the
  // blocked cell as "..#" in the first. Zone 12 is written as 'c'.
  cells[1] = {Floor::GRASS, 3, true, 1};
  cells[4] = {Floor::NON_WALKABLE, 12, false, GridNode::kNeverDestination};
  const Json json = Arena::CellsToJson(cells, 3, 2);
  EXPECT_EQ(json["floor"], Json::array({"..#", "g.."}));
  EXPECT_EQ(json["zone"], Json::array({"00c", "300"}));
  EXPECT_EQ(Arena::ParseCells(json, 3, 2, "Test"), cells);
  struct Case {
    const char* pointer;
    Json value;
    const char* reason;
  } cases[] = {
      {"/resolutionHorizontal", 4, "baked for 4 x 2"},
      {"/floor/1", "g#", "a character per column"},
      {"/floor", Json::array({"..."}), "a row per grid row"},
      {"/floor/0", ".~.", "unknown floor '~'"},
      {"/zone/0", ".00", "unknown zone '.'"},
      {"/targetable/0", "y..", "unknown targetable mark 'y'"},
      {"/cost/0", "1A1", "unknown cost 'A'"},
  };
  // Each case changes a fresh copy of the good JSON, still read as 3 x 2, so "g#" is one column
  // short and a single floor string is one row short.
  for (const Case& c : cases) {
    Json damaged = json;
    damaged[Json::json_pointer(c.pointer)] = c.value;
    engine::LogCapture log;
    EXPECT_FALSE(Arena::ParseCells(damaged, 3, 2, "Test")) << c.pointer;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.reason)) << c.pointer;
  }
}

struct TempAssets : ::testing::Test {
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files.
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("glorp-arena-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::create_directories(root / "Arenas");
    engine::Application::SetAssetPath(root);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::filesystem::remove_all(root, ec);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // following Load reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(root / "Arenas" / name) << text; }
};

TEST_F(TempAssets, AnArenaWithoutUsableCellsIsBakedWhenItIsBuilt) {
  Write("Yard.json", Shapes().dump());
  engine::LogCapture log;
  std::optional<Arena::ArenaData> a = Arena::Load("Yard");
  ASSERT_TRUE(a);
  // Missing cells do not refuse the arena: the shapes are returned and the empty list tells Build
  // to bake.
  EXPECT_TRUE(a->cells.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Arena Yard: no usable baked cells"));
  GridGenerator* grid = Arena::Build(*a).grid;
  ASSERT_EQ(grid->listAreaNodes.size(), 108u);
  // The id is column * rows + row, so this is column 5, row 5, where the box centred at (5, 0, -5)
  // stands.
  EXPECT_EQ(grid->listAreaNodes[5 * 9 + 5].node.floor, Floor::NON_WALKABLE);

  // A cells file that does not parse gives the same result as no file. Once the baked cells are
  // written in its place, Load returns them unchanged.
  Write("Yard.cells.json", "{ not json");
  EXPECT_TRUE(Arena::Load("Yard")->cells.empty());
  Write("Yard.cells.json", Arena::CellsToJson(Arena::CellsOf(*grid), 12, 9).dump());
  EXPECT_EQ(Arena::Load("Yard")->cells, Arena::CellsOf(*grid));
}

TEST_F(TempAssets, UnknownAndUnsafeArenaNamesAreRefused) {
  engine::LogCapture log;
  EXPECT_FALSE(Arena::Load("Nowhere"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Arena Nowhere: not found!"));
  // Separators, dots, spaces and the empty name are refused. Without the dot rule, "Yard.cells"
  // would lead to Yard.cells.json, a baked file read as shapes.
  for (const char* name : {"../Arenas/Yard", "a/b", "", "Yard.cells", "x y"}) {
    EXPECT_FALSE(Arena::IsValidName(name)) << name;
    EXPECT_FALSE(Arena::Load(name)) << name;
  }
  EXPECT_TRUE(Arena::IsValidName("Back_yard-2"));
}

TEST(ArenaTest, TheArenasLayersAreNamedOnce) {
  const int obstacles = Arena::EnsureLayer("Obstacles");
  // Only a lower bound is checked, since the number given depends on which user layers already
  // have names. Asking again must return the same layer, and a built-in name such as "Default"
  // keeps its own number.
  EXPECT_GE(obstacles, 8);
  EXPECT_EQ(engine::LayerMask::NameToLayer("Obstacles"), obstacles);
  EXPECT_EQ(Arena::EnsureLayer("Obstacles"), obstacles);
  EXPECT_NE(Arena::EnsureLayer("Grass"), obstacles);
  EXPECT_EQ(Arena::EnsureLayer("Default"), 0);
}

}  // namespace
