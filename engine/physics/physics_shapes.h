#pragma once
// Colliders' shapes in world space and the exact tests between them: rays,
// overlaps, closest points and 2D point tests. Pure functions of the shapes;
// the scene and its index live elsewhere.

#include <cstdint>
#include <optional>

#include "engine/math/vector.h"

namespace engine {

enum class ShapeKind : std::uint8_t { Sphere, Box, Circle2D, Box2D, Capsule };

// An axis-aligned box in world space.
struct Aabb {
  Vector3 min;
  Vector3 max;
  bool Intersects(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
};

// A collider's shape in world space. Boxes are oriented: unit axes and half
// sizes along them. A capsule is the segment along axis[0], half.x to each
// side of the centre, grown by radius. 2D shapes lie in the xy plane.
struct WorldShape {
  ShapeKind kind = ShapeKind::Sphere;
  Vector3 center;
  float radius = 0;  // spheres and circles
  Vector3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vector3 half;      // boxes (2D: x and y)
  bool valid = true;  // false when the pose or size is not finite: such a shape meets nothing
};

// Checks the numbers and sets valid.
void Validate(WorldShape& shape);
Aabb BoundsOf(const WorldShape& shape);

struct ShapeHit {
  float distance = 0;
  Vector3 normal;
};

// Where a ray (unit direction) enters the shape within maxDistance; nothing
// when it misses or starts inside.
std::optional<ShapeHit> RayShape(const WorldShape& shape, Vector3 origin, Vector3 direction,
                                 float maxDistance);
// The point of the shape nearest to p; p itself when p is inside.
Vector3 ClosestPoint(const WorldShape& shape, Vector3 p);
bool SphereOverlaps(const WorldShape& shape, Vector3 center, float radius);
// Whether two 3D shapes touch or overlap.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);
bool ContainsPoint2D(const WorldShape& shape, Vector2 p);
// How a sphere sinks into a 3D shape: the way out (unit, from the shape
// towards the sphere) and how far it must go; nothing when they do not
// meet. A centre inside a box leaves by the nearest face.
std::optional<ShapeHit> SpherePenetration(const WorldShape& shape, Vector3 center, float radius);

// Whether a ray meets a box, and the entry distance (0 when it starts inside).
std::optional<float> RayAabb(const Aabb& box, Vector3 origin, Vector3 direction, float maxDistance);

}  // namespace engine
