#pragma once
// The A* search over the arena grid's 4-neighbour cells. One object per grid,
// reset for every request. The open list is keyed on (total cost, insertion
// order): the lowest total comes first, and equal totals leave in the order
// they came in. A node keeps the parent and price it was first reached with.

#include <cstdint>
#include <optional>
#include <vector>

#include "game/match/grid/grid_node.h"

namespace AStar {

enum class State { Searching = 0, GoalFound = 1, Failed = 2 };

// The nodes waiting to be expanded, lowest total first. A binary heap, and
// beside it a queue for the entries whose total equals that of the last one
// taken out: on even ground most steps keep the total, and those entries,
// later than any in the heap with that total, leave first in first out
// without going through the heap. The queue holds one total only, so it
// stays in key order and the lower of the two fronts is always the first.
class NodeHeap {
 public:
  explicit NodeHeap(std::size_t room = 10000) : entries_(room) {}
  void Add(GridNode* node);
  // The first entry, taken out; nullptr when there is none.
  GridNode* Pop();
  bool IsEmpty() const { return size_ == 0 && queueHead_ == queue_.size(); }
  std::size_t size() const { return size_ + (queue_.size() - queueHead_); }
  void Clear() {
    size_ = 0;
    added_ = 0;
    queue_.clear();
    queueHead_ = 0;
    lastTotal_ = kNoTotal;
  }

 private:
  struct Entry {
    std::uint64_t key = 0;  // total in the high word, insertion number in the low
    GridNode* node = nullptr;
  };
  static constexpr std::uint64_t kNoTotal = UINT64_MAX;
  GridNode* PopHeap();
  std::vector<Entry> entries_;  // the first size_ are the heap
  std::size_t size_ = 0;
  std::uint32_t added_ = 0;
  std::vector<Entry> queue_;  // from queueHead_ on, all of one total
  std::size_t queueHead_ = 0;
  std::uint64_t lastTotal_ = kNoTotal;  // of the entry taken out last
};

struct SortedListExtensions {
  static void Add(NodeHeap& list, GridNode* node) { list.Add(node); }
  static GridNode* Pop(NodeHeap& list) { return list.Pop(); }
  static bool IsEmpty(const NodeHeap& list) { return list.IsEmpty(); }
};

// A search's answer: the nodes from where it started to the goal, or, when
// the goal could not be reached, to the last node it expanded. `found` says
// which of the two it is.
struct GridPath {
  std::vector<GridNode*> nodes;
  bool found = false;

  std::size_t size() const { return nodes.size(); }
  bool empty() const { return nodes.empty(); }
  GridNode* operator[](std::size_t i) const { return nodes[i]; }
  auto begin() const { return nodes.begin(); }
  auto end() const { return nodes.end(); }
  GridNode* front() const { return nodes.front(); }
  GridNode* back() const { return nodes.back(); }
};

class AStar {
 public:
  AStar(GridNode* start, GridNode* goal);

  // Empties both lists and puts the start in the open list. The other
  // nodes' search fields are the grid's to clear before each search.
  void Reset(GridNode* start, GridNode* goal);
  // The nodes whose search fields this search set since the last
  // ForgetTouched (each once): clearing those clears every field it left.
  const std::vector<GridNode*>& Touched() const { return touched_; }
  void ForgetTouched() { touched_.clear(); }
  // One expansion.
  State Step(std::optional<int> playerID, std::optional<int> winnerID);
  // Steps until the goal is found or the open list runs out; each node
  // enters the open list at most once, so this ends.
  State Run(std::optional<int> playerID, std::optional<int> winnerID);
  // From the start to the current node.
  std::vector<GridNode*> GetPath() const;
  void GetPath(std::vector<GridNode*>& list) const;
  GridNode* CurrentNode() const { return current; }
  int Steps() const { return steps_; }

  NodeHeap openList;
  std::vector<GridNode*> closedList;  // filled and cleared, never searched
  GridNode* current = nullptr;
  GridNode* goal = nullptr;

 private:
  struct Frame;
  template <bool Priced>
  State Expand(Frame& frame, int playerID, int winnerID);
  int steps_ = 0;
  std::vector<GridNode*> touched_;
};

}  // namespace AStar
