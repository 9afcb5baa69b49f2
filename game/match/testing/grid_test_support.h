#pragma once
// Test support for the arena grid: grids drawn as rows of characters, and
// dogs that paint.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "game/match/arena/arena.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/skills/dog_selector.h"

namespace GridTesting {

// Rows of a grid, row 0 first: floor '.' open, 'g' grass, '#' not walkable;
// zones as digits; 'x' targetable; cost 'X' never a destination. Node
// (X, Y) sits at (X * step, 0, -Y * step).
struct Picture {
  Picture() = default;
  Picture(std::vector<std::string> rows) : floor(std::move(rows)) {}  // NOLINT: rows read as a picture
  std::vector<std::string> floor;
  std::vector<std::string> zone;
  std::vector<std::string> targetable;
  std::vector<std::string> cost;
  float step = 1;
};

inline Arena::ArenaData ArenaFrom(const Picture& p) {
  Arena::ArenaData a;
  a.name = "Test";
  a.resolutionVertical = static_cast<int>(p.floor.size());
  a.resolutionHorizontal = p.floor.empty() ? 0 : static_cast<int>(p.floor[0].size());
  const int h = a.resolutionHorizontal, v = a.resolutionVertical;
  a.referenceUpperLeft = {0, 0, 0};
  a.referenceUpperRight = {static_cast<float>(h) * p.step, 0, 0};
  a.referenceDownLeft = {0, 0, -static_cast<float>(v) * p.step};
  int zones = 5;
  a.cells.resize(static_cast<std::size_t>(h * v));
  for (int x = 0; x < h; ++x) {
    for (int y = 0; y < v; ++y) {
      Arena::Cell& c = a.cells[static_cast<std::size_t>(x * v + y)];
      const auto xs = static_cast<std::size_t>(x), ys = static_cast<std::size_t>(y);
      const char f = p.floor[ys][xs];
      c.floor = f == 'g'   ? AStar::GridNode::FloorType::GRASS
                : f == '#' ? AStar::GridNode::FloorType::NON_WALKABLE
                           : AStar::GridNode::FloorType::NONE;
      if (!p.zone.empty()) c.zoneID = p.zone[ys][xs] - '0';
      zones = std::max(zones, c.zoneID + 1);
      if (!p.targetable.empty()) c.targetable = p.targetable[ys][xs] == 'x';
      if (!p.cost.empty() && p.cost[ys][xs] == 'X') c.cost = AStar::GridNode::kNeverDestination;
    }
  }
  for (int z = 0; z < zones; ++z)
    a.areas.push_back({z, 1, "Zone" + std::to_string(z), "Zone" + std::to_string(z) + "Targets"});
  return a;
}

// A grid built from the picture and started (one frame of no length).
inline GridGenerator* MakeGrid(const Picture& p) {
  GridGenerator* grid = Arena::Build(ArenaFrom(p)).grid;
  engine::World::Get().Step(0);
  return grid;
}

// Rows of open floor.
inline Picture Open(int h, int v) {
  return Picture(std::vector<std::string>(static_cast<std::size_t>(v), std::string(static_cast<std::size_t>(h), '.')));
}

// 128 x 96 cells of one unit in twelve zones of 32 x 32, a targetable point
// every third cell, and 90 boxes that are not walkable (nor destinations),
// placed by the draw.
inline Arena::ArenaData BoxedArena(engine::RandomGenerator& random) {
  Picture p = Open(128, 96);
  p.zone.assign(96, std::string(128, '0'));
  p.targetable.assign(96, std::string(128, '.'));
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 128; ++x) {
      p.zone[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = static_cast<char>('0' + (x / 32) + 4 * (y / 32));
      if (x % 3 == 1 && y % 3 == 1) p.targetable[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'x';
    }
  }
  for (int b = 0; b < 90; ++b) {
    const int bx = random.Range(2, 120), by = random.Range(2, 90), w = random.Range(1, 6), h = random.Range(1, 6);
    for (int y = by; y < by + h; ++y)
      for (int x = bx; x < bx + w; ++x) {
        p.floor[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
        p.targetable[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '.';
      }
  }
  Arena::ArenaData arena = ArenaFrom(p);
  for (Arena::Cell& c : arena.cells)
    if (c.floor == AStar::GridNode::FloorType::NON_WALKABLE) c.cost = AStar::GridNode::kNeverDestination;
  return arena;
}

// A match dog of a team with a pee mark of the given radius, at a position.
inline PlayerGlorp* MakeDog(engine::Vector3 position, int team, float radius = 0.5f, std::string name = "Dog") {
  engine::GameObject* dog = engine::GameObject::Create(std::move(name));
  dog->transform()->SetPosition(position);
  auto* glorp = dog->AddComponent<PlayerGlorp>();
  dog->AddComponent<DogSelector>()->SetColor(team);
  engine::GameObject* mark = engine::GameObject::Create("Pee");
  mark->transform()->SetParent(dog->transform(), false);
  mark->transform()->SetLocalScale({radius * 2, radius * 2, radius * 2});
  glorp->peeTransform = mark->transform();
  return glorp;
}

// The nodes the team owns.
inline int OwnedBy(const GridGenerator& grid, int team) {
  int n = 0;
  for (const AStar::GridNode& node : grid.Nodes())
    if (node.owner() == team) ++n;
  return n;
}

// The nodes that a plain scan finds nearest, for comparison.
inline AStar::GridNode* ScanNearest(GridGenerator& grid, engine::Vector3 p) {
  AStar::GridNode* best = nullptr;
  float bestD = 0;
  for (AStar::GridNode& n : grid.Nodes()) {
    if (n.floor == AStar::GridNode::FloorType::NON_WALKABLE) continue;
    const float d = engine::Vector3::Distance(n.position, p);
    if (!best || d < bestD) {
      best = &n;
      bestD = d;
    }
  }
  return best ? best : &grid.Nodes().front();
}

}  // namespace GridTesting
