#include "game/match/grid/a_star.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "game/match/grid/grid_generator.h"
#include "game/match/testing/grid_test_support.h"

namespace {

using AStar::GridNode;
using AStar::State;
using GridTesting::MakeGrid;
using GridTesting::Open;
using GridTesting::Picture;

std::vector<GridNode*> Cells(GridGenerator& grid, std::initializer_list<std::pair<int, int>> cells) {
  std::vector<GridNode*> out;
  for (auto [x, y] : cells) out.push_back(grid.Node(x, y));
  return out;
}

TEST(AStarTest, StartAndGoalOnOneCellIsFoundAtTheFirstStep) {
  GridGenerator* grid = MakeGrid(Open(4, 4));
  AStar::AStar& search = *grid->astar;
  const int before = search.Steps();
  GridNode* cell = grid->Node(2, 1);
  search.Reset(cell, cell);
  EXPECT_EQ(search.Step(std::nullopt, std::nullopt), State::GoalFound);
  EXPECT_EQ(search.Steps(), before + 1);
  EXPECT_EQ(search.GetPath(), std::vector<GridNode*>{cell});
  search.Reset(cell, cell);
  EXPECT_EQ(search.Steps(), before + 1);  // Reset keeps the count
}

TEST(AStarTest, EqualTotalsAreExpandedInTheOrderTheyWereAdded) {
  // From (2, 2) with the way up walled: left, right and down all total 4 and
  // leave in that order; (1, 1), added later with 4 too, comes after them.
  GridGenerator* grid = MakeGrid(Picture{{".....", "..#..", ".....", ".....", "....."}});
  AStar::AStar& search = *grid->astar;
  search.Reset(grid->Node(2, 2), grid->Node(2, 0));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(search.Step(std::nullopt, std::nullopt), State::Searching);
  EXPECT_EQ(search.closedList, Cells(*grid, {{2, 2}, {1, 2}, {3, 2}, {2, 3}, {1, 1}}));
}

TEST(AStarTest, ANodeKeepsThePriceItWasFirstReachedWithAndAFailedSearchEndsAtTheLastExpansion) {
  // The goal (0, 0) is walled in. (4, 1) is first reached from (3, 1) after
  // five steps, though (4, 2) offers it three.
  GridGenerator* grid = MakeGrid(Picture{{"..#..", "##...", "...#.", "....."}});
  AStar::AStar& search = *grid->astar;
  search.Reset(grid->Node(3, 3), grid->Node(0, 0));
  EXPECT_EQ(search.Run(std::nullopt, std::nullopt), State::Failed);
  EXPECT_EQ(grid->Node(4, 1)->Parent(), grid->Node(3, 1));
  EXPECT_EQ(grid->Node(4, 1)->MovementCost, 5);
  EXPECT_EQ(grid->Node(4, 2)->MovementCost, 2);
  EXPECT_EQ(search.closedList.size(), 14u);  // every reachable node
  EXPECT_EQ(search.CurrentNode(), grid->Node(4, 0));
  EXPECT_EQ(search.GetPath(), Cells(*grid, {{3, 3}, {2, 3}, {2, 2}, {2, 1}, {3, 1}, {3, 0}, {4, 0}}));
}

TEST(AStarTest, WithoutAPlayerAPathCostsItsStepsAndWithOneTheTablesPrices) {
  GridGenerator* grid = MakeGrid(Picture{{"....", "gggg", "...."}});
  AStar::AStar& search = *grid->astar;
  search.Reset(grid->Node(0, 0), grid->Node(3, 2));
  ASSERT_EQ(search.Run(std::nullopt, std::nullopt), State::GoalFound);
  EXPECT_EQ(grid->Node(3, 2)->MovementCost, 5);
  EXPECT_EQ(search.GetPath().size(), 6u);

  // A fresh grid: unmarked grass costs 50, grass of the player's team 5000.
  grid = MakeGrid(Picture{{"...", "gg.", "..."}});
  grid->SetCost(GridGenerator::CostConversionType::LookingForWaterNormal);
  grid->PaintGridPointsInside(grid->Node(1, 1)->position, 0.1f, 1);
  AStar::AStar& priced = *grid->astar;
  priced.Reset(grid->Node(0, 0), grid->Node(0, 2));
  ASSERT_EQ(priced.Run(1, 3), State::GoalFound);
  EXPECT_EQ(grid->Node(0, 1)->MovementCost, 50);
  EXPECT_EQ(grid->Node(1, 1)->MovementCost, 10 + 5000);
  EXPECT_EQ(priced.GetPath(), Cells(*grid, {{0, 0}, {0, 1}, {0, 2}}));
}

TEST(AStarTest, ABlockedStartFailsAtOnceWithTheStartAlone) {
  GridGenerator* grid = MakeGrid(Open(4, 4));
  GridNode* start = grid->Node(1, 1);
  start->SetAsNonWalkable(true);
  AStar::AStar& search = *grid->astar;
  search.Reset(start, grid->Node(3, 3));
  EXPECT_EQ(search.Step(std::nullopt, std::nullopt), State::Failed);
  EXPECT_EQ(search.GetPath(), std::vector<GridNode*>{start});
  EXPECT_EQ(search.Step(std::nullopt, std::nullopt), State::Failed);  // nothing left to expand
}

TEST(AStarTest, StaleParentsCannotMakeThePathEndless) {
  GridGenerator* grid = MakeGrid(Open(3, 3));
  GridNode* a = grid->Node(0, 0);
  GridNode* b = grid->Node(1, 0);
  a->SetParent(b);
  b->SetParent(a);
  grid->astar->current = a;
  EXPECT_EQ(grid->astar->GetPath().size(), 9u);
}

TEST(AStarTest, TheOpenListGivesTheLowestTotalFirstAndEqualOnesFirstInFirstOut) {
  GridGenerator* grid = MakeGrid(Open(6, 1));
  AStar::NodeHeap heap;
  const int totals[] = {7, 3, 7, 1, 3, 7};
  for (int i = 0; i < 6; ++i) {
    grid->Node(i, 0)->MovementCost = totals[i];
    grid->Node(i, 0)->EstimatedCost = 0;
    AStar::SortedListExtensions::Add(heap, grid->Node(i, 0));
  }
  std::vector<int> order;
  while (!AStar::SortedListExtensions::IsEmpty(heap)) order.push_back(AStar::SortedListExtensions::Pop(heap)->X());
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2, 5}));
  EXPECT_EQ(heap.Pop(), nullptr);
}

TEST(AStarTest, PricesAtTheTopOfTheRangeSaturateAndSortLast) {
  // A price that reaches the largest int stays there, estimate included,
  // and its node leaves the open list after every cheaper one.
  GridGenerator* grid = MakeGrid(Open(4, 1));
  grid->SetCost(GridGenerator::CostConversionType::LookingForWaterNormal);
  GridNode* near = grid->Node(0, 0);
  GridNode* far = grid->Node(1, 0);
  GridNode* goal = grid->Node(3, 0);
  near->MovementCost = INT_MAX - 3;
  far->SetMovementCost(*near, 0, 1);  // unmarked floor: 10
  far->SetEstimatedCost(*goal);
  EXPECT_EQ(far->MovementCost, INT_MAX);
  EXPECT_EQ(far->TotalCost(), INT_MAX);
  near->EstimatedCost = 5;
  EXPECT_EQ(near->TotalCost(), INT_MAX);
  GridNode* cheap = grid->Node(2, 0);
  cheap->MovementCost = 7;
  cheap->EstimatedCost = 1;
  AStar::NodeHeap heap;
  heap.Add(far);
  heap.Add(near);
  heap.Add(cheap);
  EXPECT_EQ(heap.Pop(), cheap);
  EXPECT_EQ(heap.Pop(), far);
  EXPECT_EQ(heap.Pop(), near);
}

TEST(AStarTest, EntriesOfTheTotalLastTakenKeepTheirPlaceAmongTheOthers) {
  // Takes and adds mixed at random, totals at, above and below the last one
  // taken: the list gives what a plain sort by (total, order added) gives.
  GridGenerator* grid = MakeGrid(Open(64, 64));
  AStar::NodeHeap heap;
  std::set<std::pair<int, int>> reference;  // (total, order added)
  std::vector<GridNode*> byOrder;
  std::mt19937 draw(5);
  int last = 0;
  for (int op = 0; op < 4000; ++op) {
    const bool take = !reference.empty() && draw() % 5 < 2;
    if (take) {
      GridNode* got = heap.Pop();
      const auto first = *reference.begin();
      reference.erase(reference.begin());
      ASSERT_EQ(got, byOrder[static_cast<std::size_t>(first.second)]) << "operation " << op;
      last = first.first;
      continue;
    }
    ASSERT_LT(byOrder.size(), grid->Nodes().size());
    GridNode* node = &grid->Nodes()[byOrder.size()];
    const int kind = static_cast<int>(draw() % 6);
    node->MovementCost = kind < 3 ? last : kind < 5 ? last + static_cast<int>(draw() % 4) : std::max(0, last - 2);
    node->EstimatedCost = 0;
    reference.insert({node->TotalCost(), static_cast<int>(byOrder.size())});
    byOrder.push_back(node);
    heap.Add(node);
    ASSERT_EQ(heap.size(), reference.size());
  }
  while (!reference.empty()) {
    ASSERT_EQ(heap.Pop(), byOrder[static_cast<std::size_t>(reference.begin()->second)]);
    reference.erase(reference.begin());
  }
  EXPECT_TRUE(heap.IsEmpty());
  EXPECT_EQ(heap.Pop(), nullptr);
}

TEST(AStarTest, TheOpenListKeepsItsOrderWhetherItsTotalsStayInTheRingOrLeaveIt) {
  // Totals drawn from the last one taken: within the ring's span the ring
  // serves throughout; one far above it or below the last taken moves
  // every entry to the heap, in order.
  struct Case {
    const char* name;
    int below, above;  // a new total lies in last - below .. last + above
    int farEvery;      // every farEvery-th add jumps past the span (0: never)
    bool inHeap;
  };
  const int span = static_cast<int>(AStar::NodeHeap::kRingSpan);
  const Case cases[] = {
      {"even ground", 0, 0, 0, false},
      {"priced steps", 0, 5001, 0, false},
      {"the widest steps", 0, span - 1, 0, false},
      {"a total below the last taken", 2, 3, 0, true},
      {"a total past the span", 0, 40, 97, true},
  };
  GridGenerator* grid = MakeGrid(Open(64, 64));
  for (const Case& c : cases) {
    AStar::NodeHeap heap;
    std::set<std::pair<int, int>> reference;  // (total, order added)
    std::vector<GridNode*> byOrder;
    std::mt19937 draw(9);
    int last = 100000;
    for (int op = 0; op < 3000; ++op) {
      if (!reference.empty() && draw() % 5 < 2) {
        const auto first = *reference.begin();
        reference.erase(reference.begin());
        ASSERT_EQ(heap.Pop(), byOrder[static_cast<std::size_t>(first.second)]) << c.name << ", operation " << op;
        last = first.first;
        continue;
      }
      if (byOrder.size() == grid->Nodes().size()) break;
      GridNode* node = &grid->Nodes()[byOrder.size()];
      const bool far = c.farEvery > 0 && op % c.farEvery == c.farEvery - 1;
      // The first is the search's start, at the last total.
      node->MovementCost = byOrder.empty() ? last
                           : far ? last + span + static_cast<int>(draw() % 100)
                                 : last - c.below + static_cast<int>(draw() % static_cast<unsigned>(c.below + c.above + 1));
      node->EstimatedCost = 0;
      reference.insert({node->TotalCost(), static_cast<int>(byOrder.size())});
      byOrder.push_back(node);
      heap.Add(node);
    }
    EXPECT_EQ(heap.InHeap(), c.inHeap) << c.name;
    while (!reference.empty()) {
      ASSERT_EQ(heap.Pop(), byOrder[static_cast<std::size_t>(reference.begin()->second)]) << c.name;
      reference.erase(reference.begin());
    }
    EXPECT_TRUE(heap.IsEmpty()) << c.name;
    // Cleared, the list starts again in the ring.
    heap.Clear();
    grid->Nodes()[0].MovementCost = 7;
    heap.Add(&grid->Nodes()[0]);
    EXPECT_FALSE(heap.InHeap()) << c.name;
    EXPECT_EQ(heap.Pop(), &grid->Nodes()[0]) << c.name;
  }
}

TEST(AStarTest, PrintMarksWallsStartGoalAndPath) {
  GridGenerator* grid = MakeGrid(Open(4, 1));
  GridNode* s = grid->Node(0, 0);
  GridNode* g = grid->Node(3, 0);
  grid->Node(2, 0)->SetIsWall(true);
  const std::vector<GridNode*> path{s, grid->Node(1, 0)};
  std::string line;
  for (GridNode& n : grid->Nodes()) line += n.Print(*s, *g, path);
  EXPECT_EQ(line, "s.Wg");
  EXPECT_TRUE(grid->Node(1, 0)->IsInPath(path));
  EXPECT_TRUE(grid->Node(2, 0)->IsClosedList());
}

}  // namespace
