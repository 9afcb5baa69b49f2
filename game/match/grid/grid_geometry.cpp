#include "game/match/grid/grid_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/game_object.h"

namespace GridGeometry {

namespace {
Bounds Around(const std::array<engine::Vector3, 8>& corners) {
  Bounds b{corners[0], corners[0]};
  for (const engine::Vector3& c : corners) {
    b.min = {std::min(b.min.x, c.x), std::min(b.min.y, c.y), std::min(b.min.z, c.z)};
    b.max = {std::max(b.max.x, c.x), std::max(b.max.y, c.y), std::max(b.max.z, c.z)};
  }
  return b;
}

bool AnyInside(const std::vector<Bounds>& boxes, const std::vector<engine::Vector3>& points) {
  for (const Bounds& box : boxes)
    for (const engine::Vector3& p : points)
      if (box.Contains(p)) return true;
  return false;
}
}  // namespace

Bounds WorldBounds(const engine::Collider& collider) {
  const engine::Transform* t = collider.transform();
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
    const engine::Vector3 h = box->size * 0.5f;
    std::array<engine::Vector3, 8> corners;
    for (int i = 0; i < 8; ++i) {
      const engine::Vector3 local{box->center.x + (i & 1 ? h.x : -h.x), box->center.y + (i & 2 ? h.y : -h.y),
                                  box->center.z + (i & 4 ? h.z : -h.z)};
      corners[static_cast<std::size_t>(i)] = t->TransformPoint(local);
    }
    return Around(corners);
  }
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) {
    const engine::Vector3 s = t->lossyScale();
    const float r = sphere->radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const engine::Vector3 c = t->TransformPoint(sphere->center);
    return {c - engine::Vector3(r, r, r), c + engine::Vector3(r, r, r)};
  }
  // Other shapes bound nothing until they exist.
  const engine::Vector3 c = t->position();
  return {c, c};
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
  if (AnyInside(obstacles, Probes(p, obstaclesMargin))) floor = Floor::NON_WALKABLE;
  std::vector<engine::Vector3> fontProbes = Probes(p, fontsMargin);
  fontProbes.insert(fontProbes.begin(), p);
  if (AnyInside(fonts, fontProbes)) floor = Floor::NONE;
  return floor;
}

}  // namespace GridGeometry
