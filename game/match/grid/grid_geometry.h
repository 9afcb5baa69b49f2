#pragma once
// The geometry of the grid's bake: cell centres, the world-space boxes that
// bound the arena's volumes, and the floor rules that turn the grass,
// obstacle and fountain volumes into each cell's floor.

#include <vector>

#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "game/match/grid/grid_node.h"

namespace GridGeometry {

// An axis-aligned box; points on its faces are inside.
struct Bounds {
  engine::Vector3 min, max;
  bool Contains(engine::Vector3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
};

// The world box around a collider as its transform places it.
Bounds WorldBounds(const engine::Collider& collider);

// Column x, row y: x grows along world +x, y towards world -z.
inline engine::Vector3 CellPosition(engine::Vector3 upperLeft, float stepHorizontal, float stepVertical, int x,
                                    int y) {
  return upperLeft + engine::Vector3(stepHorizontal * static_cast<float>(x), 0, -stepVertical * static_cast<float>(y));
}

// The eight probes around p at distance m along world x and z (p itself
// is not one of them): +x, -x, +z, -z, +x+z, -x-z, +z-x, -z+x.
std::vector<engine::Vector3> Probes(engine::Vector3 p, float m);

// The floor of a cell, each rule overriding the one before: grass where a
// grass box holds the centre; not walkable where an obstacle box holds a
// probe; open floor where a fountain box holds the centre or a probe.
AStar::GridNode::FloorType BakeFloor(engine::Vector3 p, const std::vector<Bounds>& grass,
                                     const std::vector<Bounds>& obstacles, const std::vector<Bounds>& fonts,
                                     float obstaclesMargin, float fontsMargin);

}  // namespace GridGeometry
