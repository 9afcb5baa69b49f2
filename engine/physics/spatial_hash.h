#pragma once
// The broad phase of physics queries: a uniform grid of box cells, stored
// sparsely as a hash table of buckets. Each entry is an id with a world box
// and a layer bit; a query visits only the cells its box or ray passes
// through and skips entries of layers outside its mask without touching them.
// Entries that span too many cells sit in a short list every query checks.
// An entry that leaves its cells joins a short list of movers that every
// query checks box by box, so a moving collider costs a box copy, not a
// refiling; once that list is full, movers are filed under a box a little
// larger than their own instead. Entries that never move keep tight boxes.
//
// The game's world is flat, so cells are tall by default (2 x 8 x 2 world
// units) and their rows are centred on the ground: what stands on the
// ground shares one row of cells.
// After the table has grown to its working size nothing here allocates.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/physics_shapes.h"

namespace engine {

class SpatialHash {
 public:
  explicit SpatialHash(Vector3 cellSize = {2, 8, 2});

  Vector3 cellSize() const { return {size_[0], size_[1], size_[2]}; }
  // Adds an entry or moves it to a new box and layer. A box that is not
  // finite keeps the entry out of every query until it is updated again.
  void Update(std::uint32_t id, const Aabb& box, std::uint32_t layerBit);
  void Remove(std::uint32_t id);
  bool Contains(std::uint32_t id) const { return id < slots_.size() && slots_[id].live; }
  std::size_t size() const { return live_; }

  // Calls visit(id) once for every entry whose box meets box and whose layer
  // bit is in mask.
  template <class Visit>
  void Query(const Aabb& box, std::uint32_t mask, Visit&& visit);

  // Walks the cells along a ray (unit direction), nearest first, and calls
  // visit(id, maxDistance) once for every entry of the mask whose box the
  // ray meets within maxDistance. The visitor may lower maxDistance (a
  // nearer hit was found): the walk then ends at that distance.
  template <class Visit>
  void Raycast(Vector3 origin, Vector3 direction, float maxDistance, std::uint32_t mask,
               Visit&& visit);

 private:
  struct Range {
    int x0 = 0, y0 = 0, z0 = 0, x1 = -1, y1 = -1, z1 = -1;
    std::int64_t Cells() const {
      return std::int64_t{x1 - x0 + 1} * (y1 - y0 + 1) * (z1 - z0 + 1);
    }
  };
  enum class Placement : std::uint8_t { None, Cells, Large, Mover };
  struct Slot {
    Aabb box;  // exact: what queries test
    Aabb fat;  // what the cells were chosen by
    Range range;
    std::uint32_t layerBit = 0;
    std::uint32_t stamp = 0;
    Placement placement = Placement::None;
    bool live = false;
    bool moves = false;  // has left its cells once: filed with a margin
  };
  struct Entry {
    std::uint32_t id;
    std::uint32_t layerBit;
  };

  static constexpr std::int64_t kMaxCellsPerEntry = 64;
  static constexpr std::size_t kMaxMovers = 32;

  int CellOf(int axis, float v) const;
  Range RangeOf(const Aabb& box) const;
  std::size_t Bucket(int x, int y, int z) const {
    const auto h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                   static_cast<std::uint32_t>(z) * 83492791u;
    return h & (buckets_.size() - 1);
  }
  void Place(std::uint32_t id);
  void Unplace(std::uint32_t id);
  void Grow();
  std::uint32_t NextStamp();
  // True the first time the current query meets the entry.
  bool Fresh(std::uint32_t id, std::uint32_t stamp) {
    Slot& s = slots_[id];
    if (s.stamp == stamp) return false;
    s.stamp = stamp;
    return true;
  }

  float size_[3];
  float inv_[3];
  float origin_[3];  // where cell 0 starts on each axis
  std::vector<Slot> slots_;
  std::vector<std::vector<Entry>> buckets_;
  std::vector<std::uint32_t> bucketLayers_;  // layers that may be in each bucket
  std::vector<std::uint32_t> large_;
  std::vector<std::uint32_t> movers_;
  std::size_t entries_ = 0;
  std::size_t live_ = 0;
  // Cells that hold entries (grows only; reset when the table grows).
  Range occupied_;
  bool anyPlaced_ = false;
  std::uint32_t stamp_ = 0;
};

template <class Visit>
void SpatialHash::Query(const Aabb& box, std::uint32_t mask, Visit&& visit) {
  if (live_ == 0 || mask == 0) return;
  const std::uint32_t stamp = NextStamp();
  for (const auto* list : {&movers_, &large_}) {
    for (std::uint32_t id : *list) {
      const Slot& s = slots_[id];
      if ((s.layerBit & mask) && Fresh(id, stamp) && s.box.Intersects(box)) visit(id);
    }
  }
  if (!anyPlaced_) return;
  Range r = RangeOf(box);
  r.x0 = std::max(r.x0, occupied_.x0), r.x1 = std::min(r.x1, occupied_.x1);
  r.y0 = std::max(r.y0, occupied_.y0), r.y1 = std::min(r.y1, occupied_.y1);
  r.z0 = std::max(r.z0, occupied_.z0), r.z1 = std::min(r.z1, occupied_.z1);
  if (r.x0 > r.x1 || r.y0 > r.y1 || r.z0 > r.z1) return;
  if (r.Cells() > static_cast<std::int64_t>(live_)) {
    // A box wider than the crowd: reading every entry is cheaper.
    for (std::uint32_t id = 0; id < slots_.size(); ++id) {
      const Slot& s = slots_[id];
      if (s.placement == Placement::Cells && (s.layerBit & mask) && s.box.Intersects(box) &&
          Fresh(id, stamp))
        visit(id);
    }
    return;
  }
  for (int x = r.x0; x <= r.x1; ++x)
    for (int y = r.y0; y <= r.y1; ++y)
      for (int z = r.z0; z <= r.z1; ++z) {
        const std::size_t b = Bucket(x, y, z);
        if (!(bucketLayers_[b] & mask)) continue;
        // Seen in an earlier cell: its box was tested there already.
        for (const Entry& e : buckets_[b])
          if ((e.layerBit & mask) && Fresh(e.id, stamp) && slots_[e.id].box.Intersects(box)) visit(e.id);
      }
}

template <class Visit>
void SpatialHash::Raycast(Vector3 origin, Vector3 direction, float maxDistance, std::uint32_t mask,
                          Visit&& visit) {
  if (live_ == 0 || mask == 0) return;
  const std::uint32_t stamp = NextStamp();
  auto consider = [&](std::uint32_t id) {
    // A box the ray misses, or meets beyond the distance, stays out of
    // reach: the distance only shrinks.
    if (!Fresh(id, stamp) || !RayAabb(slots_[id].box, origin, direction, maxDistance)) return;
    visit(id, maxDistance);
  };
  // Movers and large entries first: a near hit among them shortens the walk.
  for (const auto* list : {&movers_, &large_})
    for (std::uint32_t id : *list)
      if (slots_[id].layerBit & mask) consider(id);
  if (!anyPlaced_) return;

  // Clip the ray to the occupied cells.
  auto start = [&](int axis, int c) { return origin_[axis] + static_cast<float>(c) * size_[axis]; };
  const Aabb world{{start(0, occupied_.x0), start(1, occupied_.y0), start(2, occupied_.z0)},
                   {start(0, occupied_.x1 + 1), start(1, occupied_.y1 + 1), start(2, occupied_.z1 + 1)}};
  const auto entry = RayAabb(world, origin, direction, maxDistance);
  if (!entry) return;
  const float t0 = *entry;
  const Vector3 p = origin + direction * t0;
  int cell[3] = {std::clamp(CellOf(0, p.x), occupied_.x0, occupied_.x1),
                 std::clamp(CellOf(1, p.y), occupied_.y0, occupied_.y1),
                 std::clamp(CellOf(2, p.z), occupied_.z0, occupied_.z1)};
  const int lo[3] = {occupied_.x0, occupied_.y0, occupied_.z0};
  const int hi[3] = {occupied_.x1, occupied_.y1, occupied_.z1};
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  int step[3];
  float tNext[3], tDelta[3];
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      step[i] = 0;
      tNext[i] = INFINITY;
      tDelta[i] = INFINITY;
      continue;
    }
    step[i] = d[i] > 0 ? 1 : -1;
    const float boundary = start(i, cell[i] + (step[i] > 0 ? 1 : 0));
    tNext[i] = std::max(t0, (boundary - o[i]) / d[i]);
    tDelta[i] = size_[i] / std::fabs(d[i]);
  }
  // Each cell is entered once; the bound only guards against rounding.
  const std::int64_t maxSteps =
      std::int64_t{hi[0] - lo[0]} + (hi[1] - lo[1]) + (hi[2] - lo[2]) + 3;
  for (std::int64_t n = 0; n < maxSteps; ++n) {
    const std::size_t b = Bucket(cell[0], cell[1], cell[2]);
    if (bucketLayers_[b] & mask)
      for (std::size_t k = 0; k < buckets_[b].size(); ++k) {
        const Entry e = buckets_[b][k];
        if (e.layerBit & mask) consider(e.id);
      }
    int axis = tNext[0] < tNext[1] ? (tNext[0] < tNext[2] ? 0 : 2) : (tNext[1] < tNext[2] ? 1 : 2);
    if (!(tNext[axis] <= maxDistance)) return;
    cell[axis] += step[axis];
    if (cell[axis] < lo[axis] || cell[axis] > hi[axis]) return;
    tNext[axis] += tDelta[axis];
  }
}

}  // namespace engine
