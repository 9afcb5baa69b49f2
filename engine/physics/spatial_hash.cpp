/*
 * Files ids with world boxes so that queries can find them: in the buckets of the cells a box
 * covers, in the list of large entries or in the list of movers. Update first tries a plain box
 * copy; failing that, Unplace takes the old filing out before a new one is made. A slot's
 * placement and range must match what the buckets and lists hold, since Unplace finds what to
 * erase by them. Place and Grow call each other as the table fills.
 */
#include "engine/physics/spatial_hash.h"

#include <algorithm>

namespace engine {

namespace {
constexpr int kCellLimit = 1 << 29;  // keeps cell arithmetic far from overflow
// Must be a power of two, since Bucket masks the hash with size - 1; Grow keeps it one by
// doubling.
constexpr std::size_t kFirstBuckets = 256;

bool Finite(const Aabb& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
         std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z);
}
}  // namespace

SpatialHash::SpatialHash(Vector3 cellSize) : buckets_(kFirstBuckets), bucketLayers_(kFirstBuckets, 0) {
  const float sizes[3] = {cellSize.x, cellSize.y, cellSize.z};
  for (int i = 0; i < 3; ++i) {
    size_[i] = sizes[i] > 0 && std::isfinite(sizes[i]) ? sizes[i] : 2.0f;
    inv_[i] = 1.0f / size_[i];
  }
  origin_[0] = 0;
  origin_[1] = -size_[1] * 0.5f;  // a row of cells centred on the ground
  origin_[2] = 0;
}

// NaN fails the first comparison and lands in the lowest cell. With cells 8 high the y origin is
// -4, so v = -5 gives c = -0.125, which truncates to 0 and steps down to -1.
int SpatialHash::CellOf(int axis, float v) const {
  const float c = (v - origin_[axis]) * inv_[axis];
  if (!(c > -kCellLimit)) return -kCellLimit;
  if (!(c < kCellLimit)) return kCellLimit;
  // floor without the library call: truncate, then step down below zero.
  const int i = static_cast<int>(c);
  return c < static_cast<float>(i) ? i - 1 : i;
}

SpatialHash::Range SpatialHash::RangeOf(const Aabb& b) const {
  return {CellOf(0, b.min.x), CellOf(1, b.min.y), CellOf(2, b.min.z),
          CellOf(0, b.max.x), CellOf(1, b.max.y), CellOf(2, b.max.z)};
}

// A new slot has stamp 0, so 0 is never handed out. On wrap-around old stamps are cleared, or an
// entry could match a reused number and be skipped as already seen.
std::uint32_t SpatialHash::NextStamp() {
  if (++stamp_ == 0) {
    for (Slot& s : slots_) s.stamp = 0;
    stamp_ = 1;
  }
  return stamp_;
}

void SpatialHash::Update(std::uint32_t id, const Aabb& box, std::uint32_t layerBit) {
  if (id >= slots_.size()) slots_.resize(id + 1);
  Slot& s = slots_[id];
  if (!s.live) {
    s.live = true;
    ++live_;
  }
  const bool finite = Finite(box);
  // Bucket entries carry their own copy of the layer bit, so a new layer forces a refiling even if
  // the box stayed put.
  if (finite && s.layerBit == layerBit) {
    if (s.placement == Placement::Mover) {
      s.box = box;
      return;
    }
    if (s.placement == Placement::Cells) {
      if (s.fat.min.x <= box.min.x && s.fat.min.y <= box.min.y && s.fat.min.z <= box.min.z &&
          s.fat.max.x >= box.max.x && s.fat.max.y >= box.max.y && s.fat.max.z >= box.max.z) {
        s.box = box;  // still inside the cells it is filed under
        return;
      }
      s.moves = true;
    }
  }
  Unplace(id);
  s.box = box;
  s.layerBit = layerBit;
  // The entry stays live and counted, but sits in no bucket or list.
  if (!finite) return;
  if (s.moves && movers_.size() < kMaxMovers) {
    s.placement = Placement::Mover;
    movers_.push_back(id);
    return;
  }
  Place(id);
}

void SpatialHash::Remove(std::uint32_t id) {
  if (!Contains(id)) return;
  Unplace(id);
  slots_[id] = Slot{};
  --live_;
}

void SpatialHash::Place(std::uint32_t id) {
  Slot& s = slots_[id];
  // A quarter of the narrowest cell side: a dog crosses it in a few frames.
  const float m = s.moves ? std::min({size_[0], size_[1], size_[2]}) * 0.25f : 0.0f;
  s.fat = {s.box.min - Vector3{m, m, m}, s.box.max + Vector3{m, m, m}};
  s.range = RangeOf(s.fat);
  // A range of 8 x 1 x 8 cells is 64 and is still filed in buckets; 9 x 1 x 8 is 72 and goes to
  // the large list.
  if (s.range.Cells() > kMaxCellsPerEntry) {
    s.placement = Placement::Large;
    large_.push_back(id);
    return;
  }
  s.placement = Placement::Cells;
  for (int x = s.range.x0; x <= s.range.x1; ++x)
    for (int y = s.range.y0; y <= s.range.y1; ++y)
      for (int z = s.range.z0; z <= s.range.z1; ++z) {
        const std::size_t b = Bucket(x, y, z);
        buckets_[b].push_back({id, s.layerBit});
        // Unplace leaves these bits set: a stale bit costs a needless scan, while a missing one
        // would hide entries.
        bucketLayers_[b] |= s.layerBit;
        ++entries_;
      }
  if (!anyPlaced_) {
    occupied_ = s.range;
    anyPlaced_ = true;
  } else {
    occupied_.x0 = std::min(occupied_.x0, s.range.x0), occupied_.x1 = std::max(occupied_.x1, s.range.x1);
    occupied_.y0 = std::min(occupied_.y0, s.range.y0), occupied_.y1 = std::max(occupied_.y1, s.range.y1);
    occupied_.z0 = std::min(occupied_.z0, s.range.z0), occupied_.z1 = std::max(occupied_.z1, s.range.z1);
  }
  // Comes last because Grow files this entry again too, and picks entries by their placement.
  if (entries_ > buckets_.size() * 2) Grow();
}

void SpatialHash::Unplace(std::uint32_t id) {
  Slot& s = slots_[id];
  if (s.placement == Placement::Large) {
    large_.erase(std::find(large_.begin(), large_.end(), id));
  } else if (s.placement == Placement::Mover) {
    movers_.erase(std::find(movers_.begin(), movers_.end(), id));
  } else if (s.placement == Placement::Cells) {
    for (int x = s.range.x0; x <= s.range.x1; ++x)
      for (int y = s.range.y0; y <= s.range.y1; ++y)
        for (int z = s.range.z0; z <= s.range.z1; ++z) {
          auto& bucket = buckets_[Bucket(x, y, z)];
          // One entry per cell; two cells of one entry may share a bucket.
          auto it = std::find_if(bucket.begin(), bucket.end(), [id](const Entry& e) { return e.id == id; });
          if (it == bucket.end()) continue;
          *it = bucket.back();
          bucket.pop_back();
          --entries_;
        }
  }
  s.placement = Placement::None;
}

void SpatialHash::Grow() {
  const std::size_t size = buckets_.size() * 2;
  buckets_.assign(size, {});
  bucketLayers_.assign(size, 0);
  entries_ = 0;
  anyPlaced_ = false;
  for (std::uint32_t id = 0; id < slots_.size(); ++id) {
    if (slots_[id].placement != Placement::Cells) continue;
    // The buckets were emptied above, so there is nothing to unplace.
    slots_[id].placement = Placement::None;
    Place(id);
  }
}

}  // namespace engine
