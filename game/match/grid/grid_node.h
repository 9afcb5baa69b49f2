#pragma once
// One cell of the arena grid: who marked it last, the floor under it, its
// AI zone, whether computer dogs may aim at it, and the path search's
// bookkeeping. Nodes belong to their grid, which makes them once per scene;
// everyone else holds pointers that stay valid while the grid lives.

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "framework/core/utils.h"
#include "game/match/grid/cost_table.h"

class GridGenerator;

namespace AStar {

class GridNode {
 public:
  enum class FloorType : std::uint8_t { NONE = 0, GRASS = 1, NON_WALKABLE = 2 };
  using Cell = Zelvo::Utils::Pair<int, int>;  // (column, row)

  // Neighbour offsets, in the order the search visits them.
  static constexpr std::array<int, 4> childXPos{0, -1, 1, 0};
  static constexpr std::array<int, 4> childYPos{-1, 0, 0, 1};
  // A cost that keeps a cell from ever being drawn as a random destination.
  static constexpr int kNeverDestination = INT_MAX;

  // The neighbour cells that lie inside the grid, in search order.
  class Children {
   public:
    void push_back(Cell cell) {
      if (count_ < cells_.size()) cells_[count_++] = cell;
    }
    const Cell* begin() const { return cells_.data(); }
    const Cell* end() const { return cells_.data() + count_; }
    std::size_t size() const { return count_; }
    const Cell& operator[](std::size_t i) const { return cells_[i]; }

   private:
    std::array<Cell, 4> cells_{};
    std::size_t count_ = 0;
  };

  // A cell of the grid's H columns and V rows (at most 32767 each).
  GridNode(GridGenerator* grid, int x, int y, bool isWall);

  // The fields a search reads come first, so that they share a cache line.
  bool isOpenList = false;
  bool isClosedList = false;
  FloorType floor = FloorType::NONE;
  FloorType _previousFloorType = FloorType::NONE;
  bool ai_TargetablePoint = false;

 private:
  bool isWall_ = false;
  std::int16_t x_ = 0;
  std::int16_t y_ = 0;
  std::uint8_t childMask_ = 0;  // bit k: the neighbour k lies inside the grid

 public:
  int MovementCost = 0;
  int EstimatedCost = 0;

 private:
  GridNode* parent_ = nullptr;
  std::optional<int> owner_;
  GridGenerator* grid_ = nullptr;

 public:
  int id = 0;
  int cost = 1;
  int zoneID = 0;
  engine::Vector3 position;

  int X() const { return x_; }
  int Y() const { return y_; }
  bool IsWall() const { return isWall_; }
  void SetIsWall(bool isWall) { isWall_ = isWall; }
  GridGenerator* Grid() const { return grid_; }
  Children children() const;
  // Whether neighbour k (in search order) lies inside the grid.
  bool HasChild(std::size_t k) const { return (childMask_ >> k) & 1u; }

  // The team that marked the node last; nothing while unmarked. Only the
  // grid's painting changes it, so that its counts stay true.
  const std::optional<int>& owner() const { return owner_; }

  // The price of stepping onto this node for a player, under the grid's
  // cost table in use.
  int EvaluateCost(int playerID, int rivalID) const;
  // The same under a given table.
  int EvaluateCost(const CostTable& table, int playerID, int rivalID) const {
    if (floor == FloorType::NON_WALKABLE) return INT_MAX;
    // Entries run NO_OWNER, OWNER_IS_PLAYER, OTHER_OWNER, RIVAL_OWNER, then
    // the same four on grass; picked by arithmetic, not branches, since the
    // search prices nodes in no foreseeable order.
    const int owned = owner_.has_value(), mark = owner_.value_or(0);
    const int player = owned & (mark == playerID);
    const int rival = owned & (player ^ 1) & (mark == rivalID);
    const int kind = 2 * owned - player + rival;  // 0 unowned, 1 player, 2 other, 3 rival
    return table[static_cast<CostEntry>(4 * (floor == FloorType::GRASS) + kind)];
  }

  // true: keeps the floor and blocks the node; false: gives the floor back.
  void SetAsNonWalkable(bool isNonWalkable);

  // Search state.
  GridNode* Parent() const { return parent_; }
  void SetParent(GridNode* parent) { parent_ = parent; }
  // Saturates like the price it is made of, so a price at the top of the
  // range still sorts last instead of wrapping round to the front.
  int TotalCost() const {
    const long long total = static_cast<long long>(MovementCost) + EstimatedCost;
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
  }
  // The parent's price plus this step's (1 without a player), under the
  // grid's table or a given one.
  void SetMovementCost(const GridNode& parent, std::optional<int> playerID, std::optional<int> winnerID);
  void SetMovementCost(const GridNode& parent, const CostTable& table, std::optional<int> playerID,
                       std::optional<int> winnerID) {
    const long long step = playerID ? EvaluateCost(table, *playerID, winnerID.value_or(*playerID)) : 1;
    const long long total = static_cast<long long>(parent.MovementCost) + step;
    MovementCost = total > INT_MAX ? INT_MAX : static_cast<int>(total);
  }
  // Cells between this node and the goal, along the axes.
  void SetEstimatedCost(const GridNode& goal) {
    EstimatedCost = (x_ > goal.x_ ? x_ - goal.x_ : goal.x_ - x_) + (y_ > goal.y_ ? y_ - goal.y_ : goal.y_ - y_);
  }
  bool IsGoal(const GridNode& goal) const { return IsEqual(goal); }
  bool IsEqual(const GridNode& node) const { return &node == this || (node.x_ == x_ && node.y_ == y_); }
  bool IsOpenList() const { return isOpenList; }
  void SetOpenList(bool value) { isOpenList = value; }
  void SetClosedList(bool value) { isClosedList = value; }
  // Closed for the search: expanded already, a wall or not walkable.
  bool IsClosedList() const { return isWall_ || isClosedList || floor == FloorType::NON_WALKABLE; }
  bool IsInPath(const std::vector<GridNode*>& path) const;
  // One character of a search's text dump: W wall, s start, g goal, . path.
  std::string Print(const GridNode& start, const GridNode& goal, const std::vector<GridNode*>& path) const;

 private:
  friend class ::GridGenerator;
};

}  // namespace AStar
