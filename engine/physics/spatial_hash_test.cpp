/*
 * Checks the grid against a plain scan of a mirrored list of items, then covers early ray
 * termination, layer masks and removal with small fixed cases. The random test changes the mirror
 * and the hash in step, so after each round of changes both must give the same ids for the same
 * box or ray. It runs once per cell shape, with a fixed seed for the random numbers.
 */
#include "engine/physics/spatial_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Item {
  Aabb box;
  std::uint32_t layerBit = 0;
  bool live = false;
};

bool FiniteBox(const Aabb& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
         std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

// Random boxes: mostly small ones in a field, a few that span many cells,
// a few far away, and now and then one that is not finite.
struct World {
  // The generator starts from the same seed for each cell shape, so a failing round can be
  // repeated.
  explicit World(Vector3 cell) : hash(cell) {}
  std::mt19937 rng{1234};
  std::vector<Item> items;
  SpatialHash hash;

  float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

  // The vector e holds half extents. Kinds 0 to 3 are at least 20 wide in x and z, which is 10 x
  // 10 or more cells of 2 units and so above the limit of 64 that sends an entry to the large
  // list.
  Aabb RandomBox() {
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    Vector3 c{U(-60, 60), U(-4, 4), U(-60, 60)};
    Vector3 e{U(0, 1.5f), U(0, 1.5f), U(0, 1.5f)};
    if (kind < 4) e = {U(10, 40), U(0, 3), U(10, 40)};  // spans many cells
    if (kind == 4) c = {U(-1e6f, 1e6f), 0, U(-1e6f, 1e6f)};
    if (kind == 5) c.x = std::numeric_limits<float>::quiet_NaN();
    if (kind == 6) e = {0, 0, 0};
    return {c - e, c + e};
  }

  // Also revives a removed id, because the mirror is marked live again and Update treats the
  // emptied slot as new.
  void Set(std::uint32_t id) {
    if (id >= items.size()) items.resize(id + 1);
    items[id] = {RandomBox(), 1u << std::uniform_int_distribution<int>(0, 5)(rng), true};
    hash.Update(id, items[id].box, items[id].layerBit);
  }

  // The expected answer: the same layer and overlap tests as the hash, but with no cells involved.
  // Boxes that are not finite are left out, as the hash keeps them out of queries.
  std::set<std::uint32_t> BruteQuery(const Aabb& box, std::uint32_t mask) const {
    std::set<std::uint32_t> out;
    for (std::uint32_t id = 0; id < items.size(); ++id)
      if (items[id].live && (items[id].layerBit & mask) && FiniteBox(items[id].box) &&
          items[id].box.Intersects(box))
        out.insert(id);
    return out;
  }

  std::set<std::uint32_t> BruteRay(Vector3 o, Vector3 d, float maxDistance, std::uint32_t mask) const {
    std::set<std::uint32_t> out;
    for (std::uint32_t id = 0; id < items.size(); ++id)
      if (items[id].live && (items[id].layerBit & mask) && FiniteBox(items[id].box) &&
          RayAabb(items[id].box, o, d, maxDistance))
        out.insert(id);
    return out;
  }
};

class SpatialHashCells : public ::testing::TestWithParam<Vector3> {};

TEST_P(SpatialHashCells, QueriesFindExactlyWhatAScanOfEveryEntryFinds) {
  World w(GetParam());
  for (std::uint32_t id = 0; id < 3000; ++id) w.Set(id);  // grows the table several times
  for (int round = 0; round < 6; ++round) {
    // Move a third, remove a few, add a few.
    for (int k = 0; k < 1000; ++k) w.Set(std::uniform_int_distribution<std::uint32_t>(0, 2999)(w.rng));
    for (int k = 0; k < 100; ++k) {
      auto id = std::uniform_int_distribution<std::uint32_t>(0, 2999)(w.rng);
      w.hash.Remove(id);
      w.items[id].live = false;
    }
    std::size_t live = 0;
    // Items with a box that is not finite count here as well, since Update marks them live before
    // it looks at the box.
    for (const Item& it : w.items) live += it.live;
    ASSERT_EQ(w.hash.size(), live);

    for (int q = 0; q < 60; ++q) {
      // The random masks cover the six layer bits Set hands out, and may be 0, which must find
      // nothing.
      const std::uint32_t mask = q % 3 == 0 ? ~0u : static_cast<std::uint32_t>(w.rng() & 0x3f);
      const Vector3 c{w.U(-70, 70), w.U(-6, 6), w.U(-70, 70)};
      // Every tenth box is wide enough that it can cover more cells than there are live entries,
      // which makes Query read all slots instead of walking cells.
      const float r = q % 10 == 0 ? w.U(30, 200) : w.U(0, 4);
      const Aabb box{c - Vector3{r, r, r}, c + Vector3{r, r, r}};
      // A multiset keeps repeats, so an entry reported from two of its cells shows up in the size
      // comparison below.
      std::multiset<std::uint32_t> got;
      w.hash.Query(box, mask, [&](std::uint32_t id) { got.insert(id); });
      const auto expected = w.BruteQuery(box, mask);
      EXPECT_EQ(std::set<std::uint32_t>(got.begin(), got.end()), expected) << "query " << q;
      EXPECT_EQ(got.size(), expected.size()) << "an entry was visited twice";

      const Vector3 o{w.U(-80, 80), w.U(-6, 6), w.U(-80, 80)};
      // Every fourth ray points straight down, so the walk has two axes on which it never steps.
      Vector3 d = q % 4 == 0 ? Vector3{0, -1, 0} : Vector3{w.U(-1, 1), w.U(-0.2f, 0.2f), w.U(-1, 1)};
      d = d.Normalized();
      if (d.SqrMagnitude() == 0) continue;
      // With infinite reach only the edge of the occupied cells ends the walk.
      const float reach = q % 5 == 0 ? std::numeric_limits<float>::infinity() : w.U(0, 120);
      std::multiset<std::uint32_t> seen;
      // The visitor leaves the distance alone, so everything along the ray must be reported, not
      // just the nearest entry.
      w.hash.Raycast(o, d, reach, mask, [&](std::uint32_t id, float&) { seen.insert(id); });
      const auto along = w.BruteRay(o, d, reach, mask);
      EXPECT_EQ(std::set<std::uint32_t>(seen.begin(), seen.end()), along) << "ray " << q;
      EXPECT_EQ(seen.size(), along.size());
    }
  }
}

// Indexed by position: the names must keep the order of the shapes listed below, and a further
// shape needs a name here.
std::string CellShapeName(const ::testing::TestParamInfo<Vector3>& info) {
  static const char* const kNames[] = {"TallCells", "Cubes", "UnevenCells"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(CellShapes, SpatialHashCells,
                         ::testing::Values(Vector3{2, 8, 2}, Vector3{2, 2, 2}, Vector3{0.5f, 3, 7}),
                         CellShapeName);

TEST(SpatialHash, ARayStopsWalkingOnceTheVisitorHasANearerHit) {
  SpatialHash hash({1, 1, 1});
  // A row of small boxes along x at 0, 3, 6, ... 297.
  for (std::uint32_t i = 0; i < 100; ++i) {
    const float x = 3.0f * static_cast<float>(i);
    hash.Update(i, {{x - 0.5f, -0.5f, -0.5f}, {x + 0.5f, 0.5f, 0.5f}}, 1);
  }
  std::vector<std::uint32_t> visited;
  hash.Raycast({-10, 0, 0}, {1, 0, 0}, 1e9f, 1, [&](std::uint32_t id, float& reach) {
    visited.push_back(id);
    // Box 0 has its near face at x = -0.5, which is 9.5 from the start at -10. Reach drops to 9.5,
    // and box 1, first met at 12.5, is then too far.
    reach = std::min(reach, 3.0f * static_cast<float>(id) - 0.5f + 10);  // the box's near face
  });
  ASSERT_FALSE(visited.empty());
  EXPECT_EQ(visited.front(), 0u);
  EXPECT_LE(visited.size(), 2u);
}

TEST(SpatialHash, MasksAndRemovalsHideEntries) {
  SpatialHash hash;
  hash.Update(0, {{0, 0, 0}, {1, 1, 1}}, 1u << 3);
  hash.Update(1, {{0, 0, 0}, {1, 1, 1}}, 1u << 4);
  auto found = [&](std::uint32_t mask) {
    std::set<std::uint32_t> out;
    // The query box is a single point, which still meets both boxes around it.
    hash.Query({{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, mask, [&](std::uint32_t id) { out.insert(id); });
    return out;
  };
  EXPECT_EQ(found(~0u), (std::set<std::uint32_t>{0, 1}));
  EXPECT_EQ(found(1u << 3), (std::set<std::uint32_t>{0}));
  EXPECT_EQ(found(0), (std::set<std::uint32_t>{}));
  // The box is unchanged, so this passes only if a change of layer alone refiles the entry.
  hash.Update(0, {{0, 0, 0}, {1, 1, 1}}, 1u << 4);  // a new layer
  EXPECT_EQ(found(1u << 3), (std::set<std::uint32_t>{}));
  hash.Remove(1);
  hash.Remove(1);  // twice is harmless
  EXPECT_EQ(found(~0u), (std::set<std::uint32_t>{0}));
  EXPECT_FALSE(hash.Contains(1));
  EXPECT_EQ(hash.size(), 1u);
}

}  // namespace
}  // namespace engine
