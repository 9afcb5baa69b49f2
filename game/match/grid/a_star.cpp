#include "game/match/grid/a_star.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/match/grid/grid_generator.h"

namespace AStar {

NodeHeap::NodeHeap(std::size_t room, bool ring) : ring_(ring), inHeap_(!ring), entries_(room) {
  ringNodes_.reserve(room);
  next_.reserve(room);
}

void NodeHeap::Clear() {
  for (std::size_t s = 0; s < kSummaryWords; ++s) {
    for (std::uint64_t words = usedWords_[s]; words != 0; words &= words - 1)
      used_[s * 64 + static_cast<std::size_t>(std::countr_zero(words))] = 0;
    usedWords_[s] = 0;
  }
  inHeap_ = !ring_;
  ringed_ = 0;
  floor_ = 0;
  ringNodes_.clear();
  next_.clear();
  size_ = 0;
  added_ = 0;
  queue_.clear();
  queueHead_ = 0;
  lastTotal_ = kNoTotal;
}

void NodeHeap::Add(GridNode* node) {
  const auto total = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::max(node->TotalCost(), 0)));
  if (!inHeap_) {
    // An empty ring moves to a total outside its span; the floor stays the
    // last total taken otherwise, so the entries of one expansion fit.
    if (ringed_ == 0 && total - floor_ >= kRingSpan) floor_ = total;
    if (total - floor_ < kRingSpan) {  // below the floor wraps round to far above
      const auto number = static_cast<std::uint32_t>(ringNodes_.size());
      ringNodes_.push_back(node);
      next_.push_back(0);
      const std::size_t slot = total & (kRingSpan - 1);
      std::uint64_t& word = used_[slot / 64];
      const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
      if (word & bit) {
        next_[tail_[slot]] = number;
      } else {
        head_[slot] = number;
        word |= bit;
        usedWords_[slot / 4096] |= std::uint64_t{1} << (slot / 64 % 64);
      }
      tail_[slot] = number;
      ++ringed_;
      return;
    }
    MoveToHeap();
  }
  AddToHeap(node, total);
}

std::size_t NodeHeap::NextBucket(std::size_t slot) const {
  const std::size_t w = slot / 64;
  if (const std::uint64_t here = used_[w] & (~std::uint64_t{0} << (slot % 64)); here != 0)
    return w * 64 + static_cast<std::size_t>(std::countr_zero(here));
  // The first word in use after w, else from the ring's start (which may be
  // w itself, below the slot).
  auto firstWord = [this](std::size_t from) -> std::size_t {
    for (std::size_t s = from / 64; s < kSummaryWords; ++s) {
      const std::uint64_t mask = s == from / 64 ? ~std::uint64_t{0} << (from % 64) : ~std::uint64_t{0};
      if (const std::uint64_t words = usedWords_[s] & mask; words != 0)
        return s * 64 + static_cast<std::size_t>(std::countr_zero(words));
    }
    return kWords;
  };
  std::size_t word = w + 1 < kWords ? firstWord(w + 1) : kWords;
  if (word == kWords) word = firstWord(0);
  return word * 64 + static_cast<std::size_t>(std::countr_zero(used_[word]));
}

GridNode* NodeHeap::PopRing() {
  const std::size_t from = floor_ & (kRingSpan - 1);
  const std::size_t slot = NextBucket(from);
  floor_ += (slot - from) & (kRingSpan - 1);
  const std::uint32_t number = head_[slot];
  if (number == tail_[slot]) {
    std::uint64_t& word = used_[slot / 64];
    word &= ~(std::uint64_t{1} << (slot % 64));
    if (word == 0) usedWords_[slot / 4096] &= ~(std::uint64_t{1} << (slot / 64 % 64));
  } else {
    head_[slot] = next_[number];
  }
  --ringed_;
  lastTotal_ = floor_;
  return ringNodes_[number];
}

void NodeHeap::MoveToHeap() {
  // Taken out in order and added in order, so the insertion numbers keep
  // it; the total last taken stays the one a search took.
  const std::uint64_t lastTaken = lastTotal_;
  lastTotal_ = kNoTotal;
  while (ringed_ > 0) {
    GridNode* node = PopRing();
    lastTotal_ = kNoTotal;
    AddToHeap(node, floor_);
  }
  lastTotal_ = lastTaken;
  inHeap_ = true;
}

GridNode* NodeHeap::Pop() {
  if (!inHeap_) return ringed_ > 0 ? PopRing() : nullptr;
  const bool queued = queueHead_ < queue_.size();
  if (queued && (size_ == 0 || queue_[queueHead_].key < entries_[0].key)) {
    const Entry& front = queue_[queueHead_++];
    lastTotal_ = front.key >> 32;
    return front.node;
  }
  if (size_ == 0) return nullptr;
  lastTotal_ = entries_[0].key >> 32;
  return PopHeap();
}

// Keys are unique (the insertion number is), so the order is total.
void NodeHeap::AddToHeap(GridNode* node, std::uint64_t total) {
  const Entry entry{total << 32 | added_++, node};
  if (total == lastTotal_ && (queueHead_ == queue_.size() || queue_.back().key >> 32 == total)) {
    if (queueHead_ == queue_.size()) {
      queue_.clear();
      queueHead_ = 0;
    }
    queue_.push_back(entry);
    return;
  }
  // One slot beyond the heap is kept for Pop's end mark.
  if (size_ + 1 >= entries_.size()) entries_.resize(entries_.size() < 32 ? 64 : entries_.size() * 2);
  std::size_t i = size_++;
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (entries_[parent].key < entry.key) break;
    entries_[i] = entries_[parent];
    i = parent;
  }
  entries_[i] = entry;
}

GridNode* NodeHeap::PopHeap() {
  GridNode* top = entries_[0].node;
  const Entry last = entries_[--size_];
  const std::size_t n = size_;
  if (n == 0) return top;
  // Move the hole at the root down to a leaf along the smaller children (a
  // slot past the end reads as the largest key), then let the last entry
  // rise from there: one comparison per level on the way down.
  entries_[n].key = UINT64_MAX;
  std::size_t i = 0;
  for (std::size_t child = 1; child < n; child = 2 * i + 1) {
    child += entries_[child + 1].key < entries_[child].key ? 1 : 0;
    entries_[i] = entries_[child];
    i = child;
  }
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (entries_[parent].key < last.key) break;
    entries_[i] = entries_[parent];
    i = parent;
  }
  entries_[i] = last;
  return top;
}

// What a step needs of the grid, looked up again only when the grid changes.
struct AStar::Frame {
  GridGenerator* grid = nullptr;
  const CostTable* table = nullptr;
  GridNode* base = nullptr;
  std::ptrdiff_t count = 0;
  std::array<std::ptrdiff_t, 4> offset{};
};

AStar::AStar(GridNode* start, GridNode* goal) { Reset(start, goal); }

void AStar::Reset(GridNode* start, GridNode* goalNode) {
  openList.Clear();
  closedList.clear();
  current = start;
  goal = goalNode;
  if (!start) return;
  start->MovementCost = 0;
  openList.Add(start);
  start->SetOpenList(true);
  touched_.push_back(start);
}

template <bool Priced>
State AStar::Expand(Frame& frame, int playerID, int winnerID) {
  ++steps_;
  if (openList.IsEmpty()) return State::Failed;
  current = openList.Pop();
  while (current->IsClosedList()) {
    if (openList.IsEmpty()) return State::Failed;
    current = openList.Pop();
  }
  current->SetOpenList(false);
  closedList.push_back(current);
  current->SetClosedList(true);
  if (goal && current->IsGoal(*goal)) return State::GoalFound;

  GridGenerator* grid = current->Grid();
  if (!grid) return State::Searching;
  if (grid != frame.grid) {
    frame.grid = grid;
    frame.table = &grid->CurrentCost();
    frame.base = grid->Nodes().data();
    frame.count = grid->NodeCount();
    // Neighbour k of node id is id - 1, id - V, id + V, id + 1 (ids run down the columns).
    const std::ptrdiff_t rows = grid->Rows();
    frame.offset = {-1, -rows, rows, 1};
  }
  GridNode* const base = frame.base;
  const std::ptrdiff_t self = current - base;
  if (self < 0 || self >= frame.count) return State::Searching;  // not one of the grid's own nodes

  // Those that may be entered are gathered without branches, since which
  // ones are open is unforeseeable, then added in order.
  std::array<GridNode*, 4> reached{};
  std::size_t n = 0;
  for (std::size_t k = 0; k < frame.offset.size(); ++k) {
    // A neighbour outside the grid reads as the current node, which is closed.
    GridNode* node = base + (current->HasChild(k) ? self + frame.offset[k] : self);
    const bool blocked = node->isOpenList | node->isClosedList | node->IsWall() |
                         (node->floor == GridNode::FloorType::NON_WALKABLE);
    reached[n] = node;
    n += blocked ? 0 : 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    GridNode* node = reached[i];
    node->SetParent(current);
    if constexpr (Priced)
      node->SetMovementCost(*current, *frame.table, playerID, winnerID);
    else
      node->SetMovementCost(*current, *frame.table, std::nullopt, std::nullopt);
    if (goal) node->SetEstimatedCost(*goal);
    openList.Add(node);
    node->SetOpenList(true);
    touched_.push_back(node);
  }
  return State::Searching;
}

State AStar::Step(std::optional<int> playerID, std::optional<int> winnerID) {
  Frame frame;
  return playerID ? Expand<true>(frame, *playerID, winnerID.value_or(*playerID)) : Expand<false>(frame, 0, 0);
}

State AStar::Run(std::optional<int> playerID, std::optional<int> winnerID) {
  Frame frame;
  State state = State::Searching;
  if (!playerID) openList.UseHeap();
  if (playerID) {
    const int winner = winnerID.value_or(*playerID);
    while (state == State::Searching) state = Expand<true>(frame, *playerID, winner);
  } else {
    while (state == State::Searching) state = Expand<false>(frame, 0, 0);
  }
  return state;
}

std::vector<GridNode*> AStar::GetPath() const {
  std::vector<GridNode*> path;
  GetPath(path);
  return path;
}

void AStar::GetPath(std::vector<GridNode*>& list) const {
  list.clear();
  // A parent chain never holds more nodes than the grid; the bound keeps
  // stale search fields from looping forever.
  const std::size_t limit = current && current->Grid() ? static_cast<std::size_t>(current->Grid()->NodeCount()) : 1;
  for (GridNode* n = current; n && list.size() < limit; n = n->Parent()) list.push_back(n);
  std::reverse(list.begin(), list.end());
}

}  // namespace AStar
