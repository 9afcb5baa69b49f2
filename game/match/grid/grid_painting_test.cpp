/*
 * Checks which cells a painted circle marks and that the running counts agree with the owners. The
 * tests build small grids, paint circles at known cell centres and compare with numbers worked by
 * hand, while one compares hundreds of random circles with a full pass. At step 1, cell (x, y) has
 * its centre at (x, 0, -y), so a radius of 0.1 there marks a single cell. The refresh tests step
 * the world to let the grid's timer run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/global_variables.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/testing/grid_test_support.h"

namespace {

using AStar::GridNode;
using GridTesting::MakeDog;
using GridTesting::MakeGrid;
using GridTesting::Open;
using GridTesting::Picture;

// The total is passed separately because it also holds cells of owners outside the four teams.
GlorpCounter::GlorpMapData Counts(int t1, int t2, int t3, int t4, int total) {
  return {t1, t2, t3, t4, total};
}

// Owners that a plain pass over every node would give.
std::vector<std::optional<int>> Owners(GridGenerator& grid) {
  std::vector<std::optional<int>> out;
  for (const GridNode& n : grid.Nodes()) out.push_back(n.owner());
  return out;
}

TEST(GridPaintingTest, TheCircleIsOpenAtItsRadius) {
  GridGenerator* grid = MakeGrid(Open(5, 5));
  const engine::Vector3 centre = grid->Node(2, 2)->position;
  grid->PaintGridPointsInside(centre, 1, 0);  // the four neighbours lie exactly at 1
  // The distance test is strict, so radius 1 marks the centre alone.
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(1, 0, 0, 0, 1));
  // The next float above 1 lets in the four neighbours but not the diagonals at about 1.41. The
  // centre changes hands, so team 0 falls to 0.
  grid->PaintGridPointsInside(centre, std::nextafter(1.0f, 2.0f), 1);
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(0, 5, 0, 0, 5));
  // Zero, negative and NaN radii all fail the radius > 0 test, so not even the centre changes.
  grid->PaintGridPointsInside(centre, 0, 2);
  grid->PaintGridPointsInside(centre, -3, 2);
  grid->PaintGridPointsInside(centre, std::numeric_limits<float>::quiet_NaN(), 2);
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(0, 5, 0, 0, 5));
}

TEST(GridPaintingTest, NodeZeroAndNodesThatAreNotWalkableAreMarkedAndCounted) {
  GridGenerator* grid = MakeGrid(Picture{{"#..", "...", "..#"}});
  grid->PaintGridPointsInside({0, 0, 0}, 0.5f, 3);
  grid->PaintGridPointsInside({2, 0, -2}, 0.5f, 3);
  EXPECT_EQ(grid->Node(0, 0)->owner(), 3);
  EXPECT_EQ(grid->Node(2, 2)->owner(), 3);
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(0, 0, 0, 2, 2));
  // Two blocked cells are enough to lead: walkability plays no part in the team counts.
  EXPECT_EQ(grid->GetWinnerOwnerID(), 3);
}

TEST(GridPaintingTest, PaintingVisitsOnlyTheCellsUnderTheCircleAndMarksWhatAFullPassWould) {
  // Odd steps, circles across the edges and wholly outside, circles above
  // the floor (the distance is in 3D) and large ones.
  Picture p = Open(23, 17);
  // 0.63 has no exact binary form, so the cell positions carry rounding that the spare cells of
  // the index range must absorb.
  p.step = 0.63f;
  GridGenerator* grid = MakeGrid(p);
  std::vector<std::optional<int>> expected(static_cast<std::size_t>(grid->NodeCount()));
  // The fixed seed repeats the same circles on each run.
  engine::RandomGenerator random(11);
  for (int i = 0; i < 600; ++i) {
    // The cells span x 0 to 13.86 and z 0 to -10.08, so centres fall up to about 3 units past each
    // edge.
    const engine::Vector3 c{random.Range(-3.0f, 17.0f), random.Range(-0.8f, 0.8f), random.Range(-13.0f, 3.0f)};
    // One circle in fifty is large, which makes 12 of the 600.
    const float r = i % 50 == 0 ? random.Range(5.0f, 30.0f) : random.Range(0.1f, 2.5f);
    const int team = i % 4;
    grid->PaintGridPointsInside(c, r, team);
    // Repeats the strict 3D test on each node without an index range; later circles overwrite
    // earlier ones, as painting does.
    for (std::size_t n = 0; n < expected.size(); ++n)
      if (engine::Vector3::Distance(grid->Nodes()[n].position, c) < r) expected[n] = team;
    // The expected owners build up from circle to circle, so the test stops at the first mismatch
    // instead of repeating it.
    ASSERT_EQ(Owners(*grid), expected) << "circle " << i;
  }
  // Counted from the expected owners, not the grid's, so the running counts get an independent
  // check.
  int perTeam[4] = {};
  int total = 0;
  for (const auto& o : expected) {
    if (!o) continue;
    ++total;
    ++perTeam[*o];
  }
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(perTeam[0], perTeam[1], perTeam[2], perTeam[3], total));
}

TEST(GridPaintingTest, OwnersOutsideTheFourTeamsCountOnlyInTheTotal) {
  GridGenerator* grid = MakeGrid(Open(3, 3));
  grid->PaintGridPointsInside({0, 0, 0}, 0.5f, 7);
  grid->PaintGridPointsInside({1, 0, 0}, 0.5f, 1);
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(0, 1, 0, 0, 2));
  // Team 7 has no running count, so this answer comes from the pass over the nodes.
  EXPECT_EQ(grid->GetPlayerNodesInArea(0, 7), 1);
  grid->PaintGridPointsInside({0, 0, 0}, 0.5f, 2);
  // Taking the cell from owner 7 lowers no team's count, and the total stays 2 because the cell
  // was already marked.
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(0, 1, 1, 0, 2));
}

TEST(GridPaintingTest, EveryRefreshThePeeingDogsPaintInListOrder) {
  GridGenerator* grid = MakeGrid(Open(8, 8));
  PlayerGlorp* first = MakeDog({3, 0, -3}, 1, 1.2f, "First");
  PlayerGlorp* second = MakeDog({4, 0, -3}, 3, 1.2f, "Second");
  PlayerGlorp* dry = MakeDog({6, 0, -6}, 2, 1.2f, "Dry");
  grid->playerList = {first, second, dry};
  first->PeeingState(true);
  second->PeeingState(true);
  auto& world = engine::World::Get();
  // Starting the timer at 0 makes the first refresh fall on the second step: 0.03, then 0.06.
  grid->_elapsedTimeSinceLastRefresh = 0;
  world.Step(0.03f);
  EXPECT_EQ(grid->GetGlorpMapData().total, 0);  // 0.03 is not past 0.05
  world.Step(0.03f);
  EXPECT_FLOAT_EQ(grid->_elapsedTimeSinceLastRefresh, 0);  // restarts from 0, not from 0.01
  // Both circles hold (3, 3) and (4, 3): the later dog in the list wins them.
  EXPECT_EQ(grid->Node(3, 3)->owner(), 3);
  EXPECT_EQ(grid->Node(4, 3)->owner(), 3);
  // This cell is 1 away from the first dog and 2 from the second, and only the first distance is
  // under 1.2.
  EXPECT_EQ(grid->Node(2, 3)->owner(), 1);
  // The third dog stands on this cell but is not peeing.
  EXPECT_FALSE(grid->Node(6, 6)->owner());
  // Only the list order changes here, which shows that it, and not the dogs' places, settles the
  // shared cells.
  grid->playerList = {second, first};
  world.Step(0.03f);
  world.Step(0.03f);
  EXPECT_EQ(grid->Node(3, 3)->owner(), 1);

  // Nobody peeing: nothing changes.
  first->PeeingState(false);
  second->PeeingState(false);
  const auto before = grid->GetGlorpMapData();
  // Ten steps hold five refreshes, so there are real chances to paint.
  for (int i = 0; i < 10; ++i) world.Step(0.03f);
  EXPECT_EQ(grid->GetGlorpMapData(), before);
}

TEST(GridPaintingTest, ADogWithoutASelectorIsReportedAndDoesNotPaint) {
  engine::GameObject* stray = engine::GameObject::Create("Stray");
  stray->AddComponent<PlayerGlorp>()->PeeingState(true);
  // The capture and the dog both come before the grid, because the warning and the filled
  // playerList are expected as soon as MakeGrid returns.
  engine::LogCapture log;
  GridGenerator* grid = MakeGrid(Open(4, 4));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Stray has no DogSelector"));
  ASSERT_EQ(grid->playerList.size(), 1u);
  // Four steps give two refreshes, each skipping the dog for want of a selector.
  for (int i = 0; i < 4; ++i) engine::World::Get().Step(0.03f);
  EXPECT_EQ(grid->GetGlorpMapData().total, 0);
  // A destroyed dog is skipped.
  engine::DestroyImmediate(stray);
  // A single step of 0.06 passes the refresh time, so the list is walked with the dead reference
  // in it.
  engine::World::Get().Step(0.06f);
  EXPECT_EQ(grid->GetGlorpMapData().total, 0);
}

TEST(GridPaintingTest, AFreshGridCountsNothingAndTeamZeroLeads) {
  GridGenerator* grid = MakeGrid(Open(4, 4));
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(0, 0, 0, 0, 0));
  // Team 0 leads by the tie rule alone, with no cell marked.
  EXPECT_EQ(grid->GetWinnerOwnerID(), 0);
}

TEST(GridPaintingTest, TheLeaderIsTheLowerTeamAmongTheEqualHighest) {
  // One row of 75 cells, exactly filled by 10 + 30 + 30 + 5, so no cell is painted twice.
  GridGenerator* grid = MakeGrid(Open(75, 1));
  auto paint = [&](int from, int count, int team) {
    for (int i = 0; i < count; ++i) grid->PaintGridPointsInside({static_cast<float>(from + i), 0, 0}, 0.1f, team);
  };
  paint(0, 10, 0);
  paint(10, 30, 1);
  paint(40, 30, 2);
  paint(70, 5, 3);
  EXPECT_EQ(grid->GetGlorpMapData(), Counts(10, 30, 30, 5, 75));
  // Teams 1 and 2 tie at 30, and the lower number wins.
  EXPECT_EQ(grid->GetWinnerOwnerID(), 1);
}

// Each string is a row and each character a column. Zone 0 has six open cells, zone 1 four open
// cells and two walls, zone 2 three walls. The targetable points are (0, 0) and (2, 0) in zone 0,
// and (3, 1) and (4, 2) in zone 1.
Picture Zones() {
  Picture p;
  p.floor = {"....#", "....#", "###.."};
  p.zone = {"00011", "00011", "22211"};
  p.targetable = {"x.x..", "...x.", "....x"};
  return p;
}

TEST(GridPaintingTest, ZoneCountsAndTheWinnersBestZone) {
  GridGenerator* grid = MakeGrid(Zones());
  // Radius 1.5 reaches the diagonal at about 1.41 but not the cells at 2.
  grid->PaintGridPointsInside({0, 0, 0}, 1.5f, 2);  // (0,0) (1,0) (0,1) (1,1)
  grid->PaintGridPointsInside({4, 0, -2}, 1.1f, 2);  // (4,2) (3,2) (4,1)
  EXPECT_EQ(grid->GetPlayerNodesInArea(0, 2), 4);
  EXPECT_EQ(grid->GetPlayerNodesInArea(1, 2), 3);
  EXPECT_EQ(grid->GetPlayerNodesInArea(2, 2), 0);
  // Zone 9 is not in the grid and reads 0, like a zone where the team owns nothing.
  EXPECT_EQ(grid->GetPlayerNodesInArea(9, 2), 0);
  // The answer 1 is the position of zone 0 in the list, whose 4 cells beat the 3 of zone 1.
  EXPECT_EQ(grid->GetAreaMorePopulatedByWinner({1, 0, 2}), 1);
  // Zone 2 has none of the winner's cells, so this 0 is the starting value, as for the empty list.
  EXPECT_EQ(grid->GetAreaMorePopulatedByWinner({2}), 0);
  EXPECT_EQ(grid->GetAreaMorePopulatedByWinner({}), 0);
}

TEST(GridPaintingTest, AZoneShareIsOwnedWalkableCellsOverTheZonesWalkableCells) {
  GridGenerator* grid = MakeGrid(Zones());
  // Zone 1 is columns 3 and 4: four walkable cells and the walls (4, 0) and (4, 1).
  grid->PaintGridPointsInside({4, 0, -0.5f}, 0.6f, 1);  // the two walls only
  // The walls count as owned cells here, yet add nothing to the share below. Each is 0.5 from the
  // circle's centre, while (3, 0) is about 1.12 away.
  EXPECT_EQ(grid->GetPlayerNodesInArea(1, 1), 2);
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(1, 1), 0);
  grid->PaintGridPointsInside({3, 0, 0}, 0.1f, 1);
  grid->PaintGridPointsInside({3, 0, -1}, 0.1f, 1);
  grid->PaintGridPointsInside({3, 0, -2}, 0.1f, 1);
  // Three of the zone's four walkable cells; the owned walls are in neither number.
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(1, 1), 0.75f);
  EXPECT_FALSE(grid->CheckAreaPercentagePlayer(1, 1) > 0.8f);
  grid->PaintGridPointsInside({4, 0, -2}, 0.1f, 1);
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(1, 1), 1);
  // Zone 2 has no walkable cell; unknown zones and other owners read 0.
  grid->PaintGridPointsInside({1, 0, -2}, 1.1f, 1);
  // The circle marked all three cells of zone 2, so the 0 comes from its lack of walkable cells,
  // not of owned ones.
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(2, 1), 0);
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(8, 1), 0);
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(1, 0), 0);
  // Cells blocked around a dog do not change the scale.
  PlayerGlorp* dog = MakeDog({3, 0, -1}, 0);
  grid->playerList = {dog};
  grid->SetPlayersPointsAsNonWalkables();
  // The dog stands in zone 1, but the share rests on the stored walkable flags and stays 4 of 4.
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(1, 1), 1);
}

TEST(GridPaintingTest, AZoneShareCrossesTheComputerDogsThresholdOnlyAboveIt) {
  // Ten walkable cells and a wall in one zone; the wall is marked first
  // and never counts. Eight cells read exactly the threshold, not above.
  GridGenerator* grid = MakeGrid(Picture{{"#.........."}});
  grid->PaintGridPointsInside(grid->Node(0, 0)->position, 0.1f, 2);
  const float threshold = GlobalVariables::ai_areaDominationThreshold;
  const struct {
    int marked;
    float share;
    bool above;
  } cases[] = {{0, 0, false}, {1, 0.1f, false}, {7, 0.7f, false}, {8, 0.8f, false}, {9, 0.9f, true}, {10, 1, true}};
  // Carries over between cases, so each paints only the cells still lacking: going from 1 to 7
  // marks columns 2 to 7. The + 1 below steps over the wall in column 0.
  int painted = 0;
  for (const auto& c : cases) {
    for (; painted < c.marked; ++painted) grid->PaintGridPointsInside(grid->Node(painted + 1, 0)->position, 0.1f, 2);
    const float share = grid->CheckAreaPercentagePlayer(0, 2);
    EXPECT_FLOAT_EQ(share, c.share) << c.marked << " cells";
    // 8 / 10 rounds to the same float as 0.8f, so the strict comparison is false at eight cells
    // and first true at nine.
    EXPECT_EQ(share > threshold, c.above) << c.marked << " cells";
  }
  // Ten open cells plus the wall, which the plain count includes.
  EXPECT_EQ(grid->GetPlayerNodesInArea(0, 2), 11);
}

TEST(GridPaintingTest, AZoneIsDoneWhenEnoughOfItsTargetablePointsAreOwned) {
  Picture p = Zones();
  GridGenerator* grid = MakeGrid(p);
  // Zone 0 has just two targetable points, so a limit of 2 asks for both.
  grid->areas[0].areaAIMaxIterations = 2;
  EXPECT_FALSE(grid->CheckMaxIterationsOnZone(0, 3));
  grid->PaintGridPointsInside({0, 0, 0}, 0.1f, 3);  // targetable
  grid->PaintGridPointsInside({1, 0, 0}, 0.1f, 3);  // not targetable
  // Two cells are owned but only one is targetable, which is below the limit.
  EXPECT_FALSE(grid->CheckMaxIterationsOnZone(0, 3));
  grid->PaintGridPointsInside({2, 0, 0}, 0.1f, 3);  // targetable
  EXPECT_TRUE(grid->CheckMaxIterationsOnZone(0, 3));
  grid->PaintGridPointsInside({2, 0, 0}, 0.1f, 0);  // taken over
  // Losing the point to team 0 takes it off team 3's count, so a finished zone can become
  // unfinished again.
  EXPECT_FALSE(grid->CheckMaxIterationsOnZone(0, 3));
  grid->areas[0].areaAIMaxIterations = 0;
  // Team 1 owns nothing here, but 0 >= 0 already meets a limit of 0.
  EXPECT_TRUE(grid->CheckMaxIterationsOnZone(0, 1));

  engine::LogCapture log;
  // Zone 40 lies past the end of areas and -1 before its start; both are refused before areas is
  // indexed.
  EXPECT_FALSE(grid->CheckMaxIterationsOnZone(40, 1));
  EXPECT_FALSE(grid->CheckMaxIterationsOnZone(-1, 1));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no area data for zone 40"));
}

}  // namespace
