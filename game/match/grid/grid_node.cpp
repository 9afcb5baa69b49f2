/*
 * Holds the parts of a cell that need its grid or walk a path: finding neighbours, pricing with
 * the grid's current table, blocking and the text dump. The constructor works out which neighbours
 * exist, and children() later relies on that mask alone.
 */
#include "game/match/grid/grid_node.h"


#include "game/match/grid/grid_generator.h"

namespace AStar {

GridNode::GridNode(GridGenerator* grid, int x, int y, bool isWall)
    : isWall_(isWall), x_(static_cast<std::int16_t>(x)), y_(static_cast<std::int16_t>(y)), grid_(grid) {
  // Without a grid the mask stays 0, so children() is empty.
  if (!grid) return;
  const int h = grid->resolutionHorizontal, v = grid->resolutionVertical;
  for (std::size_t k = 0; k < childXPos.size(); ++k) {
    const int cx = x + childXPos[k], cy = y + childYPos[k];
    // In a 3 by 3 grid, cell (0, 0) fails for k = 0 and 1 and sets bits 2 and 3, a mask of 12.
    if (cx >= 0 && cx < h && cy >= 0 && cy < v) childMask_ = static_cast<std::uint8_t>(childMask_ | 1u << k);
  }
}

GridNode::Children GridNode::children() const {
  Children out;
  for (std::size_t k = 0; k < childXPos.size(); ++k)
    if (HasChild(k)) out.push_back(Cell(x_ + childXPos[k], y_ + childYPos[k]));
  return out;
}

int GridNode::EvaluateCost(int playerID, int rivalID) const {
  return EvaluateCost(grid_ ? grid_->CurrentCost() : GridGenerator::CostConversion, playerID, rivalID);
}

void GridNode::SetAsNonWalkable(bool isNonWalkable) {
  if (isNonWalkable) {
    // Blocks do not nest: a second true before a false would save NON_WALKABLE as the floor to
    // give back.
    _previousFloorType = floor;
    floor = FloorType::NON_WALKABLE;
  } else {
    floor = _previousFloorType;
  }
}

void GridNode::SetMovementCost(const GridNode& parent, std::optional<int> playerID, std::optional<int> winnerID) {
  SetMovementCost(parent, grid_ ? grid_->CurrentCost() : GridGenerator::CostConversion, playerID, winnerID);
}

bool GridNode::IsInPath(const std::vector<GridNode*>& path) const {
  for (const GridNode* n : path)
    if (n && IsEqual(*n)) return true;
  return false;
}

std::string GridNode::Print(const GridNode& start, const GridNode& goal, const std::vector<GridNode*>& path) const {
  // The order sets the priority: a start that is also in the path prints s.
  if (isWall_) return "W";
  if (IsEqual(start)) return "s";
  if (IsEqual(goal)) return "g";
  if (IsInPath(path)) return ".";
  return " ";
}

}  // namespace AStar
