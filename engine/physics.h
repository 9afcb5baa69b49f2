#pragma once
// Colliders and the queries the game makes of physics: ray casts against
// spheres and boxes, and 2D point overlaps.

#include <optional>
#include <vector>

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/math/vector.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Collider;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* gameObject() const;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  // Distance along the ray to where it enters the collider, in world units;
  // nothing when the ray starts inside.
  virtual std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const = 0;
};

class SphereCollider final : public Cloneable<SphereCollider, Collider> {
 public:
  Vector3 center;
  float radius = 0.5f;
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const override;
};

// A box in the object's local space, so it turns and scales with it.
class BoxCollider final : public Cloneable<BoxCollider, Collider> {
 public:
  Vector3 center;
  Vector3 size{1, 1, 1};
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const override;
};

class Physics {
 public:
  static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = 1e30f,
                                           int layerMask = LayerMask::kDefaultRaycastLayers);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = 1e30f,
                                            int layerMask = LayerMask::kDefaultRaycastLayers);
};

class Collider2D : public Component {
 public:
  Vector2 offset;
  virtual bool OverlapPoint(Vector2 point) const = 0;
};

class CircleCollider2D final : public Cloneable<CircleCollider2D, Collider2D> {
 public:
  float radius = 0.5f;
  bool OverlapPoint(Vector2 point) const override;
};

class BoxCollider2D final : public Cloneable<BoxCollider2D, Collider2D> {
 public:
  Vector2 size{1, 1};
  bool OverlapPoint(Vector2 point) const override;
};

class Physics2D {
 public:
  static std::vector<Collider2D*> OverlapPointAll(Vector2 point,
                                                  int layerMask = LayerMask::kDefaultRaycastLayers);
};

}  // namespace engine
