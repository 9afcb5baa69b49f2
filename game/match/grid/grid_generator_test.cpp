/*
 * Checks the arena grid from its bake through its run-time nodes to nearest-node lookup, step
 * prices, painting, debug views and bus listeners. Arenas are drawn as rows of characters, one per
 * cell, and become a grid through MakeGrid, or through Arena::Build where a test has to look at or
 * damage the data before the world steps. Pictures run row by row while node ids run column by
 * column, so expected ids and tie winners have to be worked out from x * rows + y. The world, the
 * notification bus and the player prefs are reached through static calls, not through the grid.
 */
#include "game/match/grid/grid_generator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/used_events.h"
#include "game/match/grid/grid_editor_helper.h"
#include "game/match/grid/grid_test_support.h"
#include "game/match/match_events.h"

namespace {

using AStar::GridNode;
using Floor = GridNode::FloorType;
using GridTesting::MakeGrid;
using GridTesting::Open;
using GridTesting::Picture;

// Turns a node's neighbour cells into plain pairs in their stored order, so a comparison checks
// the order as well as the set.
std::vector<std::pair<int, int>> CellsOf(const GridNode& node) {
  std::vector<std::pair<int, int>> out;
  for (const GridNode::Cell& c : node.children()) out.emplace_back(c.first(), c.second());
  return out;
}

// With 9 rows, id 5 is still in column 0, at (0, 5), and id 9 is the first node of column 1.
TEST(GridGeneratorTest, NodesAreNumberedByColumnThenRowAndPlacedFromTheReferencePoints) {
  GridGenerator* grid = MakeGrid(Open(20, 9));
  EXPECT_FLOAT_EQ(grid->stepHorizontal, 1);
  EXPECT_FLOAT_EQ(grid->stepVertical, 1);
  ASSERT_EQ(grid->NodeCount(), 180);
  const GridNode& five = grid->Nodes()[5];
  EXPECT_EQ(five.X(), 0);
  EXPECT_EQ(five.Y(), 5);
  const GridNode& nine = grid->Nodes()[9];
  EXPECT_EQ(nine.X(), 1);
  EXPECT_EQ(nine.Y(), 0);
  // X grows along +x, Y towards -z; the last column is one step short of the right reference.
  EXPECT_EQ(grid->Node(19, 8)->position, engine::Vector3(19, 0, -8));
  EXPECT_EQ(grid->Node(19, 8)->id, 19 * 9 + 8);
  // Both lookups are one step outside. Without the bounds check in Node, (20, 0) would index 180,
  // one past the end, and (0, -1) would index -1.
  EXPECT_EQ(grid->Node(20, 0), nullptr);
  EXPECT_EQ(grid->Node(0, -1), nullptr);
}

TEST(GridGeneratorTest, NeighboursAreListedUpLeftRightDownInsideTheGrid) {
  GridGenerator* grid = MakeGrid(Open(11, 9));
  using V = std::vector<std::pair<int, int>>;
  // Corners and edges drop the missing sides and keep the order of the rest: (0, 0) has no up or
  // left, which leaves right, then down.
  EXPECT_EQ(CellsOf(*grid->Node(0, 0)), (V{{1, 0}, {0, 1}}));
  EXPECT_EQ(CellsOf(*grid->Node(10, 8)), (V{{10, 7}, {9, 8}}));
  EXPECT_EQ(CellsOf(*grid->Node(5, 0)), (V{{4, 0}, {6, 0}, {5, 1}}));
  EXPECT_EQ(CellsOf(*grid->Node(5, 4)), (V{{5, 3}, {4, 4}, {6, 4}, {5, 5}}));
}

TEST(GridGeneratorTest, StepPricesFollowTheFloorTheOwnerAndTheTableInUse) {
  GridGenerator* grid = MakeGrid(Picture{{"g.#"}});
  GridNode& grass = *grid->Node(0, 0);
  GridNode& open = *grid->Node(1, 0);
  GridNode& wall = *grid->Node(2, 0);
  // Until a request selects another table, CostConversion is in use.
  EXPECT_EQ(grass.EvaluateCost(0, 1), 400);
  // grassUnmarked is the fifth entry of the table each type selects. NONE gives 100, the entry of
  // CostConversionGrassIsOnlyPriority, not the 400 of the CostConversion table a new grid starts
  // with.
  struct Case {
    GridGenerator::CostConversionType type;
    int grassUnmarked;
  } cases[] = {{GridGenerator::CostConversionType::NONE, 100},
               {GridGenerator::CostConversionType::LookingForWaterNormal, 50},
               {GridGenerator::CostConversionType::LookingForWaterRush, 500},
               {GridGenerator::CostConversionType::GlorpNormal, 50},
               {GridGenerator::CostConversionType::GlorpRush, 1000}};
  for (const Case& c : cases) {
    grid->SetCost(c.type);
    EXPECT_EQ(grass.EvaluateCost(1, 3), c.grassUnmarked);
    // A wall's price does not depend on the table, so it must stay INT_MAX after every switch.
    EXPECT_EQ(wall.EvaluateCost(1, 3), INT_MAX);
  }
  grid->SetCost(static_cast<GridGenerator::CostConversionType>(9));  // unknown: the table stays
  EXPECT_EQ(grass.EvaluateCost(1, 3), 1000);

  grid->SetCost(GridGenerator::CostConversionType::LookingForWaterNormal);
  // The nodes are a whole step apart, so a radius of 0.1 paints just the node at the centre, whose
  // distance of 0 is strictly less.
  grid->PaintGridPointsInside(grass.position, 0.1f, 1);
  EXPECT_EQ(grass.EvaluateCost(1, 3), 5000);
  grid->PaintGridPointsInside(open.position, 0.1f, 2);
  // The player's own entry comes before the rival's when both are the owner.
  EXPECT_EQ(open.EvaluateCost(2, 2), 1000);
  // In this table a node of the named rival and one of another team both cost 100, so these two
  // checks cannot tell the cases apart. The GlorpRush table below does, with 10 for the rival and
  // 100 for the other team.
  EXPECT_EQ(open.EvaluateCost(1, 2), 100);
  EXPECT_EQ(open.EvaluateCost(1, 3), 100);
  grid->SetCost(GridGenerator::CostConversionType::GlorpRush);
  EXPECT_EQ(open.EvaluateCost(1, 2), 10);
  EXPECT_EQ(open.EvaluateCost(1, 3), 100);

  EXPECT_EQ(GridGenerator::CostConversion.at("GRASS_RIVAL_OWNER"), 100);
  EXPECT_EQ(GridGenerator::CostConversionSplashRush.at("NON_WALKABLE"), INT_MAX);
  // An unknown entry name gives an empty optional, not a price of 0 that a search could take for a
  // free step.
  EXPECT_EQ(GridGenerator::CostConversion.at("WATER"), std::nullopt);
}

TEST(GridGeneratorTest, TheNearestWalkableNodeWinsAndTheLowerIdOnEqualDistances) {
  GridGenerator* grid = MakeGrid(Picture{{"#..", "...", "..."}});
  // Node 0 is nearest to (0, 0, 0) but not walkable; (1, 0) and (0, 1) are equally near.
  EXPECT_EQ(grid->GetClosestGridPoint({0, 0, 0}), grid->Node(0, 1));
  // The point is equally far from four nodes. Node 0 is a wall, and of the other three (0, 1) has
  // id 1, against 3 for (1, 0) and 4 for (1, 1).
  EXPECT_EQ(grid->GetClosestGridPoint({0.5f, 0, -0.5f}), grid->Node(0, 1));
  const std::vector<GridNode*> six = grid->GetClosestGridPoints({0, 0, 0}, 6);
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(six[0], grid->Node(0, 1));
  EXPECT_EQ(six[1], grid->Node(1, 0));
  EXPECT_EQ(six[2], grid->Node(1, 1));
  for (std::size_t i = 0; i < six.size(); ++i)
    for (std::size_t j = i + 1; j < six.size(); ++j) EXPECT_NE(six[i], six[j]);
  // More than the walkable nodes: the rest are node 0.
  const std::vector<GridNode*> all = grid->GetClosestGridPoints({0, 0, 0}, 9);
  // Eight nodes are walkable and nine were asked for, so the last place holds node 0 although it
  // is a wall. Callers cannot take every returned node to be walkable.
  EXPECT_EQ(all.back(), grid->Node(0, 0));
}

// The position lies exactly on node (2, 1), yet node 0 comes back: the fallback ignores distance.
// The list keeps its requested length by repeating that node.
TEST(GridGeneratorTest, WithoutAnyWalkableNodeTheNearestIsNodeZero) {
  GridGenerator* grid = MakeGrid(Picture{{"###", "###"}});
  EXPECT_EQ(grid->GetClosestGridPoint({2, 0, -1}), grid->Node(0, 0));
  EXPECT_EQ(grid->GetClosestGridPoints({2, 0, -1}, 2), (std::vector<GridNode*>{grid->Node(0, 0), grid->Node(0, 0)}));
}

TEST(GridGeneratorTest, TheRingSearchFindsWhatAPlainScanFinds) {
  // A large grid with scattered walls, steps other than 1, points on cell
  // borders (ties), outside the grid and above the floor.
  Picture p = Open(37, 23);
  p.step = 0.7f;
  // The fixed seed gives the same walls and query points on each run, so a failure can be
  // repeated.
  engine::RandomGenerator random(7);
  for (auto& row : p.floor)
    for (char& c : row)
      if (random.Value() < 0.45f) c = '#';
  GridGenerator* grid = MakeGrid(p);
  for (int i = 0; i < 4000; ++i) {
    engine::Vector3 q{random.Range(-8.0f, 34.0f), random.Range(-1.0f, 2.0f), random.Range(-22.0f, 6.0f)};
    // 0.35 is half a step, so every third query is rounded onto a node, or onto a midpoint where
    // two or four nodes tie. Random points would almost never test the lower-id rule.
    if (i % 3 == 0) q = {std::round(q.x / 0.35f) * 0.35f, 0, std::round(q.z / 0.35f) * 0.35f};
    ASSERT_EQ(grid->GetClosestGridPoint(q), GridTesting::ScanNearest(*grid, q)) << q.x << " " << q.y << " " << q.z;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN fails every ordered comparison, and 1e30 squared overflows a float to infinity, so a plain
  // "closer than the best so far" test could end with no node. These checks ask for some node, not
  // a particular one.
  EXPECT_NE(grid->GetClosestGridPoint({nan, 0, 0}), nullptr);
  EXPECT_NE(grid->GetClosestGridPoint({1e30f, 0, -1e30f}), nullptr);
}

TEST(GridGeneratorTest, TheBakeFindsGrassObstaclesAndFountainsWithTheirMargins) {
  Arena::ArenaData a = GridTesting::ArenaFrom(Open(12, 9));
  // With the drawn cells gone, the floors checked below have to come from the obstacle, grass and
  // fountain volumes.
  a.cells.clear();
  a.obstaclesMargin = 0.4f;
  a.fontsMargin = 0.6f;
  // An obstacle from x 2.3 to 4.7: cells 3 and 4 hold it, cells 2 and 5 reach it with a probe.
  a.obstacles.push_back({"Box", {3.5f, 0.5f, -1}, {2.4f, 1, 0.2f}});
  // A box holding only the centre of (8, 1): no probe reaches it, so the cell stays open.
  a.obstacles.push_back({"Pebble", {8, 0, -1}, {0.2f, 1, 0.2f}});
  a.grass.push_back({"Lawn", {1, 0, -6}, {2.2f, 0.2f, 2.2f}});
  // A wall along row 4, and a fountain whose box ends 0.5 short of (3, 4): the
  // wall's cells within the fountain's margin are open floor, the others not.
  a.obstacles.push_back({"Low wall", {3, 0.5f, -4}, {5, 1, 0.5f}});
  a.fountains.push_back({"Fountain", 0, Arena::FountainType::HIGH, {3, 0, -5}, {1, 1, 1}, 1.2f});
  GridGenerator* grid = Arena::Build(a).grid;

  auto baked = [&](int x, int y) -> const GridNode& {
    return grid->listAreaNodes[static_cast<std::size_t>(x * 9 + y)].node;
  };
  // With a margin of 0.4, cell 2 reaches 2.4 and cell 5 reaches back to 4.6, both inside the box
  // from 2.3 to 4.7. Cells 1 and 6 get no nearer than 1.4 and 5.6, so they stay open.
  EXPECT_EQ(baked(1, 1).floor, Floor::NONE);
  EXPECT_EQ(baked(2, 1).floor, Floor::NON_WALKABLE);
  EXPECT_TRUE(baked(2, 1).IsWall());
  EXPECT_EQ(baked(3, 1).floor, Floor::NON_WALKABLE);
  EXPECT_EQ(baked(4, 1).floor, Floor::NON_WALKABLE);
  EXPECT_EQ(baked(5, 1).floor, Floor::NON_WALKABLE);
  EXPECT_EQ(baked(6, 1).floor, Floor::NONE);
  // The pebble spans x 7.9 to 8.1, while probes 0.4 from the centre land at 7.6 and 8.4 and pass
  // it on both sides. An obstacle narrower than the probe spacing can be missed.
  EXPECT_EQ(baked(8, 1).floor, Floor::NONE);
  EXPECT_EQ(baked(0, 6).floor, Floor::GRASS);
  EXPECT_EQ(baked(2, 7).floor, Floor::GRASS);
  // The lawn ends at x 2.1, so column 2 is grass and column 3 is not.
  EXPECT_EQ(baked(3, 6).floor, Floor::NONE);
  // Cell (2, 4) is 0.5 from the fountain's box on each axis, about 0.71 in a straight line, and
  // still counts as within the 0.6 margin: the reach is per axis, not a circle. Cell (1, 4) is 1.5
  // away in x and stays blocked by the wall.
  EXPECT_EQ(baked(2, 4).floor, Floor::NONE);
  EXPECT_FALSE(baked(2, 4).IsWall());
  EXPECT_EQ(baked(1, 4).floor, Floor::NON_WALKABLE);
  // What the bake leaves for the editor: zone 0, not targetable, cost 1,
  // before the authoring rules; the rules never let a wall be a destination.
  EXPECT_EQ(baked(1, 4).cost, GridNode::kNeverDestination);
  EXPECT_EQ(baked(1, 1).cost, 1);
}

TEST(GridGeneratorTest, TheRunTimeBuildCopiesTheMarkersAndSummarisesTheZones) {
  Picture p = Open(4, 3);
  p.floor = {"..#.", "g...", "...."};
  p.zone = {"0011", "0011", "2211"};
  p.targetable = {"x...", "....", "...x"};
  p.cost = {"..X.", "....", "...."};
  GridGenerator* grid = MakeGrid(p);
  EXPECT_EQ(grid->Node(0, 1)->floor, Floor::GRASS);
  EXPECT_EQ(grid->Node(2, 0)->floor, Floor::NON_WALKABLE);
  EXPECT_FALSE(grid->Node(2, 0)->IsWall());  // run-time nodes are built without walls
  EXPECT_EQ(grid->Node(2, 0)->cost, GridNode::kNeverDestination);
  EXPECT_EQ(grid->Node(3, 1)->zoneID, 1);
  EXPECT_TRUE(grid->Node(0, 0)->ai_TargetablePoint);
  EXPECT_FALSE(grid->Node(0, 0)->owner());
  // Zones in the order they first occur by id: column 0 is 0, 0, 2.
  EXPECT_EQ(grid->AreasID(), (std::vector<int>{0, 2, 1}));
  ASSERT_EQ(grid->AreasAveragePoint().size(), 3u);
  EXPECT_EQ(grid->AreasAveragePoint()[0], engine::Vector3(0.5f, 0, -0.5f));
  EXPECT_EQ(grid->AreasAveragePoint()[1], engine::Vector3(0.5f, 0, -2));
  // A zone's mean includes its unwalkable nodes. Zone 1 has six nodes with the wall at (2, 0);
  // leaving that out would give (2.6, 0, -1.2).
  EXPECT_EQ(grid->AreasAveragePoint()[2], engine::Vector3(2.5f, 0, -1));
  // The markers keep their own looks: the start hides them all.
  for (const AI_Node& marker : grid->listAreaNodes) EXPECT_FALSE(marker.rendererEnabled);
}

TEST(GridGeneratorTest, DamagedGridDataIsLoggedAndLeavesAnEmptyOrDefaultedGrid) {
  {
    engine::LogCapture log;
    Arena::ArenaData a = GridTesting::ArenaFrom(Open(4, 3));
    a.cells.resize(5);  // fewer markers than cells
    GridGenerator* grid = Arena::Build(a).grid;
    // The markers are cut down between Build and the first Step, because the run-time nodes are
    // made from them during that step.
    grid->listAreaNodes.resize(5, AI_Node(GridNode(grid, 0, 0, false)));
    engine::World::Get().Step(0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "5 markers for 12 cells"));
    // The grid keeps its full 4 by 3 size. Node (3, 2) has id 11, beyond the five markers, and
    // falls back to open floor.
    EXPECT_EQ(grid->NodeCount(), 12);
    EXPECT_EQ(grid->Node(3, 2)->floor, Floor::NONE);
  }
  engine::LogCapture log;
  Arena::ArenaData a = GridTesting::ArenaFrom(Open(4, 3));
  GridGenerator* grid = Arena::Build(a).grid;
  grid->resolutionHorizontal = 0;
  engine::World::Get().Step(0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "out of range"));
  EXPECT_EQ(grid->NodeCount(), 0);
  // An empty grid has no node 0 to fall back on, so the single lookup gives nullptr and the list
  // is empty instead of padded. Painting and counting must also cope with having no nodes.
  EXPECT_EQ(grid->GetClosestGridPoint({}), nullptr);
  EXPECT_TRUE(grid->GetClosestGridPoints({}, 6).empty());
  grid->PaintGridPointsInside({}, 5, 0);
  EXPECT_EQ(grid->GetGlorpMapData().total, 0);
}

TEST(GridGeneratorTest, TheSearchObjectStartsOnTheFirstCellSoSmallGridsWork) {
  GridGenerator* grid = MakeGrid(Open(3, 2));
  ASSERT_NE(grid->astar, nullptr);
  EXPECT_EQ(grid->astar->CurrentNode(), grid->Node(0, 0));
}

TEST(GridGeneratorTest, ABlockedNodeGetsItsOwnFloorBack) {
  GridGenerator* grid = MakeGrid(Picture{{"g.#"}});
  for (GridNode* node : {grid->Node(0, 0), grid->Node(1, 0), grid->Node(2, 0)}) {
    // The wall is the telling case: unblocking has to bring back the floor the node had before,
    // not simply make it open.
    const Floor before = node->floor;
    node->SetAsNonWalkable(true);
    EXPECT_EQ(node->floor, Floor::NON_WALKABLE);
    node->SetAsNonWalkable(false);
    EXPECT_EQ(node->floor, before);
  }
}

TEST(GridGeneratorTest, TheRequestHandlersComeWithTheGridAndGoWithIt) {
  using Zelvo::Notifications;
  GridGenerator* grid = MakeGrid(Open(4, 4));
  // Listeners are counted per payload type as well as per event, so the two forms of IA_AskPath
  // are separate subscriptions and each has to be removed.
  EXPECT_EQ((Notifications<int, engine::Vector3>::ListenerCount(UsedEvents::IA_AskPath)), 1u);
  EXPECT_EQ(Notifications<GridGenerator::GlorpPathRequestData>::ListenerCount(UsedEvents::IA_AskPath), 1u);
  EXPECT_EQ(Notifications<GridGenerator::FountainPathRequestData>::ListenerCount(UsedEvents::IA_AskFontPath), 1u);
  EXPECT_EQ(Notifications<>::ListenerCount(UsedEvents::AIAskAreaData), 1u);
  // Destroying the root takes the grid with it at once, so the counts below can be read without
  // another step. A listener left behind would have the bus call into a destroyed grid.
  engine::DestroyImmediate(grid->gameObject()->transform()->root()->gameObject());
  EXPECT_EQ((Notifications<int, engine::Vector3>::ListenerCount(UsedEvents::IA_AskPath)), 0u);
  EXPECT_EQ(Notifications<GridGenerator::GlorpPathRequestData>::ListenerCount(UsedEvents::IA_AskPath), 0u);
  EXPECT_EQ(Notifications<GridGenerator::FountainPathRequestData>::ListenerCount(UsedEvents::IA_AskFontPath), 0u);
  EXPECT_EQ(Notifications<>::ListenerCount(UsedEvents::AIAskAreaData), 0u);
}

TEST(GridGeneratorTest, DebugViewsShowFloorZonesTargetsAndOwners) {
  Picture p;
  p.floor = {"..#", "...", "..."};
  p.zone = {"001", "001", "221"};
  p.targetable = {"x..", "...", "..x"};
  GridGenerator* grid = MakeGrid(p);
  EXPECT_EQ(grid->ViewPicture(), "   \n   \n   \n");
  grid->NavigationView();
  EXPECT_EQ(grid->ViewPicture(), "..#\n...\n...\n");
  grid->AreaView();
  // The targetable nodes (0, 0) and (2, 2) show the letters of zones 0 and 1. The node at (2, 0)
  // also belongs to zone 1 but keeps the wall look.
  EXPECT_EQ(grid->ViewPicture(), "A0#\n001\n22B\n");
  grid->PaintGridPointsInside(grid->Node(1, 1)->position, 0.5f, 3);
  grid->OwnerView();
  // Areas 0..4 double as the palette: 0 unmarked, k + 1 for team k.
  EXPECT_EQ(grid->ViewPicture(), "00#\n040\n000\n");
  grid->InvisibleView();
  EXPECT_EQ(grid->ViewPicture(), "   \n   \n   \n");
}

TEST(GridGeneratorTest, TheEditorHelperShowsTheStoredViewAndLeavesOtherValuesAlone) {
  // The process id in the folder name keeps test runs going on at the same time from sharing
  // stored prefs.
  const auto data = std::filesystem::temp_directory_path() / ("glorp-grid-" + std::to_string(::getpid()));
  engine::Application::SetDataPath(data);
  GridGenerator* grid = MakeGrid(Picture{{"..#"}});
  auto* helper = grid->gameObject()->GetComponent<GridEditorHelper>();
  ASSERT_NE(helper, nullptr);
  engine::LogCapture log;
  Zelvo::PlayerPrefs::SetInt(GridEditorHelper::kViewKey, 1);
  engine::World::Get().Step(0.03f);
  EXPECT_EQ(grid->ViewPicture(), "..#\n");
  EXPECT_TRUE(log.Contains("navigation view\n..#"));
  Zelvo::PlayerPrefs::SetInt(GridEditorHelper::kViewKey, 3);
  engine::World::Get().Step(0.03f);
  // The stored value 3 selects no view here, so the picture from value 1 stays, while 0 below does
  // hide the markers.
  EXPECT_EQ(grid->ViewPicture(), "..#\n");
  Zelvo::PlayerPrefs::SetInt(GridEditorHelper::kViewKey, 0);
  engine::World::Get().Step(0.03f);
  EXPECT_EQ(grid->ViewPicture(), "   \n");
  EXPECT_TRUE(log.Contains("markers hidden"));
  std::error_code ec;
  // The error_code overload reports a failed removal through ec instead of throwing, so cleanup
  // cannot fail the test.
  std::filesystem::remove_all(data, ec);
}

}  // namespace
