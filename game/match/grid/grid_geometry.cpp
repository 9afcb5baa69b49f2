/*
 * Decides the floor of a grid cell from box volumes. BakeFloor tests the cell's centre and probe
 * points around it against three lists of boxes, and a later rule overwrites an earlier one.
 * Nothing is kept between calls.
 */
#include "game/match/grid/grid_geometry.h"

namespace GridGeometry {

namespace {
bool AnyInside(const std::vector<Bounds>& boxes, const std::vector<engine::Vector3>& points) {
  for (const Bounds& box : boxes)
    for (const engine::Vector3& p : points)
      if (box.Contains(p)) return true;
  return false;
}
}  // namespace

Bounds WorldBounds(const engine::Collider& collider) {
  const engine::Bounds b = collider.bounds();
  return {b.min(), b.max()};
}

std::vector<engine::Vector3> Probes(engine::Vector3 p, float m) {
  const engine::Vector3 right = engine::Vector3::Right() * m, fwd = engine::Vector3::Forward() * m;
  return {p + right, p - right, p + fwd, p - fwd, p + right + fwd, p - right - fwd, p + fwd - right, p - fwd + right};
}

AStar::GridNode::FloorType BakeFloor(engine::Vector3 p, const std::vector<Bounds>& grass,
                                     const std::vector<Bounds>& obstacles, const std::vector<Bounds>& fonts,
                                     float obstaclesMargin, float fontsMargin) {
  using Floor = AStar::GridNode::FloorType;
  Floor floor = Floor::NONE;
  if (AnyInside(grass, {p})) floor = Floor::GRASS;
  // These probes leave the centre out: with a margin of 0.5, a box reaching 0.3 around p blocks
  // nothing. They keep p's height, so a box must span p.y to count.
  if (AnyInside(obstacles, Probes(p, obstaclesMargin))) floor = Floor::NON_WALKABLE;
  std::vector<engine::Vector3> fontProbes = Probes(p, fontsMargin);
  // With the centre added, a fountain narrower than the margin still opens its cell.
  fontProbes.insert(fontProbes.begin(), p);
  if (AnyInside(fonts, fontProbes)) floor = Floor::NONE;
  return floor;
}

}  // namespace GridGeometry
