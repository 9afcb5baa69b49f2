/*
 * Finds the nearest enabled ground rectangle and walks an object across it in a straight line.
 * Surfaces register themselves on enable, SetDestination snaps a target onto one of them, and
 * Update then advances the object until it is close enough.
 */
#include "engine/navigation/nav_mesh_agent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/time/time.h"

namespace engine {

Vector3 NavMeshSurface::ClosestPoint(Vector3 point) const {
  const Vector3 c = transform()->position();
  // The second component of extents is the half size on z. Negative extents would break clamp's
  // low-before-high rule.
  return {std::clamp(point.x, c.x - extents.x, c.x + extents.x), c.y,
          std::clamp(point.z, c.z - extents.y, c.z + extents.y)};
}

void NavMeshSurface::OnEnable() { surfaces_.push_back(this); }

void NavMeshSurface::OnDisable() { std::erase(surfaces_, this); }

std::optional<NavMeshHit> NavMesh::SamplePosition(Vector3 source, float maxDistance, int areaMask) {
  std::optional<NavMeshHit> best;
  if (!std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.z)) return best;
  for (const NavMeshSurface* surface : NavMeshSurface::All()) {
    if (!LayerMask::Contains(areaMask, surface->area)) continue;
    const Vector3 p = surface->ClosestPoint(source);
    const float d = Vector3::Distance(p, source);
    // Distance includes height, and on a tie the surface enabled earlier wins.
    if (d <= maxDistance && (!best || d < best->distance)) best = NavMeshHit{p, d};
  }
  return best;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  // The radius grows with the trip, so ground within 1 unit of the agent is always in reach.
  const std::optional<NavMeshHit> hit = NavMesh::SamplePosition(target, Vector3::Distance(target, transform()->position()) + 1);
  if (!hit) {
    Log::Warning("NavMeshAgent: no walkable ground near the destination of " + gameObject()->Name());
    return false;
  }
  destination_ = hit->position;
  moving_ = true;
  return true;
}

float NavMeshAgent::remainingDistance() const { return Vector3::Distance(transform()->position(), destination_); }

void NavMeshAgent::Update() {
  if (!moving_) return;
  const Vector3 at = transform()->position();
  Vector3 to = destination_ - at;
  // Height is ignored, so the object keeps its own y while walking.
  to.y = 0;
  const float left = to.Magnitude();
  if (left <= std::max(stoppingDistance, 1e-4f)) {
    moving_ = false;
    return;
  }
  // Caps the step at the stopping ring: with 2 left, a stopping distance of 0.5 and 1.75 of
  // travel, it moves 1.5.
  const float step = std::min(speed * Time::DeltaTime(), left - stoppingDistance);
  if (step <= 0) return;
  transform()->SetPosition(at + to * (step / left));
}

}  // namespace engine
