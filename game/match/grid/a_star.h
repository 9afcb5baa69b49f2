#pragma once
// The A* search over the arena grid's 4-neighbour cells. One object per grid,
// reset for every request. The open list is keyed on (total cost, insertion
// order): the lowest total comes first, and equal totals leave in the order
// they came in. A node keeps the parent and price it was first reached with.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/match/grid/grid_node.h"

namespace AStar {

enum class State { Searching = 0, GoalFound = 1, Failed = 2 };

// The nodes waiting to be expanded, lowest total first; equal totals leave
// in the order they came in.
//
// A search's totals never fall below the last one taken out (every price is
// at least one cell of the estimate), and the open list never spans more
// than the dearest step, so the list starts as a ring of buckets, one total
// each, first in first out inside a bucket, with a bitmap to find the next
// bucket in use. An entry outside the ring's span (a total below the last
// taken, or too far above it) moves every entry, in order, into a binary
// heap, which serves until the list is cleared. Beside the heap a queue
// takes the entries whose total equals that of the last one taken out: on
// even ground most steps keep the total, and those entries, later than any
// in the heap with that total, leave first in first out without going
// through the heap. Both give the same order.
class NodeHeap {
 public:
  // ring false: every entry goes to the heap, as before the ring was added
  // (the benchmark's baseline).
  explicit NodeHeap(std::size_t room = 1024, bool ring = true);
  void Add(GridNode* node);
  // The first entry, taken out; nullptr when there is none.
  GridNode* Pop();
  bool IsEmpty() const { return size() == 0; }
  std::size_t size() const { return ringed_ + size_ + (queue_.size() - queueHead_); }
  void Clear();
  // Whether the entries are in the heap (some total fell outside the ring's span).
  bool InHeap() const { return inHeap_; }
  // Moves the entries to the heap until the list is cleared: where nearly
  // every step keeps the total (a search without prices), the queue beside
  // the heap takes them at less cost than the ring.
  void UseHeap() {
    if (!inHeap_) MoveToHeap();
  }

  // Totals the ring spans from the last one taken out.
  static constexpr std::uint64_t kRingSpan = 8192;

 private:
  struct Entry {
    std::uint64_t key = 0;  // total in the high word, insertion number in the low
    GridNode* node = nullptr;
  };
  static constexpr std::uint64_t kNoTotal = UINT64_MAX;
  static constexpr std::size_t kWords = kRingSpan / 64;
  static constexpr std::size_t kSummaryWords = (kWords + 63) / 64;
  void AddToHeap(GridNode* node, std::uint64_t total);
  GridNode* PopHeap();
  // The ring's first bucket in use at or after slot (the ring holds some).
  std::size_t NextBucket(std::size_t slot) const;
  GridNode* PopRing();
  void MoveToHeap();

  // The ring: a bucket's entries are chained through next_ by insertion number.
  bool ring_ = true;
  bool inHeap_ = false;
  std::size_t ringed_ = 0;
  std::uint64_t floor_ = 0;  // the ring holds totals floor_ .. floor_ + kRingSpan - 1
  std::vector<GridNode*> ringNodes_;  // by insertion number
  std::vector<std::uint32_t> next_;   // by insertion number
  std::array<std::uint32_t, kRingSpan> head_{}, tail_{};
  std::array<std::uint64_t, kWords> used_{};
  std::array<std::uint64_t, kSummaryWords> usedWords_{};

  // The heap and its queue.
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

  NodeHeap openList;  // large: one per grid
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
