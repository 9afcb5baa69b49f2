#pragma once
// Ground navigation for flat, bounded ground: a NavMeshSurface is a
// rectangle of walkable ground (on world x and z, at its object's height);
// a NavMeshAgent walks its object straight toward a destination on it at
// its speed and stops within its stopping distance. NavMesh::SamplePosition
// finds the nearest walkable point. There is no path finding around
// obstacles: the grounds are open yards.
//
// The surfaces keep a list of themselves while enabled; a query looks at
// those few, never at the scene's objects.

#include <optional>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/component.h"

namespace engine {

class NavMeshSurface final : public Cloneable<NavMeshSurface> {
 public:
  // Half sizes on x and z around the object's position.
  Vector2 extents{5, 5};
  // The area's bit for the queries' masks (0 to 31).
  int area = 0;

  // The nearest point of this ground to a world point.
  Vector3 ClosestPoint(Vector3 point) const;
  static const std::vector<NavMeshSurface*>& All() { return surfaces_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline std::vector<NavMeshSurface*> surfaces_;
};

struct NavMeshHit {
  Vector3 position;
  float distance = 0;
};

class NavMesh {
 public:
  static constexpr int kAllAreas = -1;
  // The nearest walkable point within maxDistance of source, on the grounds
  // of the area mask; nothing when none is that close.
  static std::optional<NavMeshHit> SamplePosition(Vector3 source, float maxDistance, int areaMask = kAllAreas);
};

class NavMeshAgent final : public Cloneable<NavMeshAgent> {
 public:
  float speed = 3.5f;
  float stoppingDistance = 0;

  // Heads for the nearest walkable point to target; false (logged) when
  // there is no ground near it, and the agent keeps its destination.
  bool SetDestination(Vector3 target);
  Vector3 destination() const { return destination_; }
  bool hasPath() const { return moving_; }
  // The straight distance left to the destination.
  float remainingDistance() const;
  void Stop() { moving_ = false; }

 protected:
  void Update() override;

 private:
  Vector3 destination_;
  bool moving_ = false;
};

}  // namespace engine
