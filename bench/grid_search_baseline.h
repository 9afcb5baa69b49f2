#pragma once
// The grid's path search as it was before its open list became a ring of
// buckets: every entry in the binary heap, with the queue beside it for the
// entries of the total last taken. Kept only as the benchmark's baseline,
// run in the same program on the same searches; it finds the same paths.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "game/match/grid/a_star.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/grid/grid_node.h"

namespace GridBaseline {

using AStar::GridNode;

// One priced search from start to goal on the grid, leaving the nodes'
// search fields set as the grid's own search does; returns whether the goal
// was reached. `touched` gets every node whose fields it set.
inline bool Search(GridGenerator& grid, GridNode* start, GridNode* goal, int playerID, int winnerID,
                   AStar::NodeHeap& open, std::vector<GridNode*>& closed, std::vector<GridNode*>& touched,
                   std::vector<GridNode*>& path) {
  open.Clear();
  closed.clear();
  start->MovementCost = 0;
  open.Add(start);
  start->SetOpenList(true);
  touched.push_back(start);
  const CostTable& table = grid.CurrentCost();
  GridNode* const base = grid.Nodes().data();
  const std::ptrdiff_t count = grid.NodeCount(), rows = grid.Rows();
  const std::array<std::ptrdiff_t, 4> offset{-1, -rows, rows, 1};
  GridNode* current = start;
  bool found = false;
  while (!open.IsEmpty()) {
    current = open.Pop();
    while (current->IsClosedList() && !open.IsEmpty()) current = open.Pop();
    if (current->IsClosedList()) break;
    current->SetOpenList(false);
    closed.push_back(current);
    current->SetClosedList(true);
    if (current->IsGoal(*goal)) {
      found = true;
      break;
    }
    const std::ptrdiff_t self = current - base;
    if (self < 0 || self >= count) continue;
    std::array<GridNode*, 4> reached{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < offset.size(); ++k) {
      GridNode* node = base + (current->HasChild(k) ? self + offset[k] : self);
      const bool blocked = node->isOpenList | node->isClosedList | node->IsWall() |
                           (node->floor == GridNode::FloorType::NON_WALKABLE);
      reached[n] = node;
      n += blocked ? 0 : 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
      GridNode* node = reached[i];
      node->SetParent(current);
      node->SetMovementCost(*current, table, playerID, winnerID);
      node->SetEstimatedCost(*goal);
      open.Add(node);
      node->SetOpenList(true);
      touched.push_back(node);
    }
  }
  path.clear();
  const std::size_t limit = static_cast<std::size_t>(count);
  for (GridNode* n = current; n && path.size() < limit; n = n->Parent()) path.push_back(n);
  std::reverse(path.begin(), path.end());
  return found;
}

}  // namespace GridBaseline
