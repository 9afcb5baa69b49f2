#pragma once
// Colliders, rigid bodies and the queries the game makes of physics: ray
// casts, sphere overlaps into a caller's buffer, closest points, and 2D
// point overlaps. Every query goes through an index of the enabled
// colliders (engine/physics_scene.h). After each physics step, colliders
// that touch a trigger get OnTriggerEnter / OnTriggerStay / OnTriggerExit,
// and solid colliders that start touching get OnCollisionEnter.
//
// Dynamics are for the bodies that ask for them (SetSimulated): each step
// gives such a body gravity and the forces added since the last step,
// moves it by its velocity, and lets its sphere colliders bounce off solid
// colliders without a body. Every other body carries mass and velocities
// for the game, and the step never moves it.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/math/vector.h"
#include "engine/physics/physics_shapes.h"

namespace engine {

class PhysicsScene;

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// An axis-aligned box: centre and half sizes.
struct Bounds {
  Vector3 center;
  Vector3 extents;
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
};

class Collider;
class Rigidbody;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* gameObject() const;
  Transform* transform() const;
};

// What OnCollisionEnter receives: the other collider and its body.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject() const;
};

inline constexpr std::uint32_t kNoProxy = ~std::uint32_t{0};

// What 3D and 2D colliders share: an entry in the physics index while they
// are enabled on an active object.
class ColliderBase : public Component {
 public:
  ColliderBase();
  // A copy is a new collider: not in the index until it is enabled.
  ColliderBase(const ColliderBase& other);
  ~ColliderBase() override;

  // The shape in world space, as the transform stands now.
  WorldShape Shape() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // A shape field changed: the index takes the new shape.
  void ShapeChanged();
  // Writes the world shape as the transform stands now.
  virtual void BuildShape(WorldShape& shape) const = 0;
  virtual bool Is2D() const = 0;

 private:
  friend class PhysicsScene;
  PhysicsScene* scene_ = nullptr;   // the index it joined (its world's), while enabled
  std::uint32_t proxy_ = kNoProxy;  // its entry there
  std::uint64_t order_;             // creation order: queries list colliders in it
};

class Collider : public ColliderBase {
 public:
  // A trigger reports contacts (enter, stay, exit) and is never solid.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value) { isTrigger_ = value; }

  // The object's tag.
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // The enabled rigid body on this object or the nearest parent that has one.
  Rigidbody* attachedRigidbody() const;

  // World box around the shape, as the transform stands now.
  Bounds bounds() const;
  // The point of the collider nearest to position; position itself when it
  // lies inside.
  Vector3 ClosestPoint(Vector3 position) const;
  // Where the ray enters this collider within maxDistance; nothing when it
  // misses or starts inside.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const;

 protected:
  bool Is2D() const override { return false; }

 private:
  bool isTrigger_ = false;
};

// A capsule: a segment along the object's x, y or z axis (direction 0, 1,
// 2), height long from end to end, with radius around it.
class CapsuleCollider final : public Cloneable<CapsuleCollider, Collider> {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 center);
  float radius() const { return radius_; }
  void SetRadius(float radius);
  // End to end, caps included; never shorter than two radii.
  float height() const { return height_; }
  void SetHeight(float height);
  int direction() const { return direction_; }
  // 0, 1 or 2; anything else is logged and the direction stays.
  void SetDirection(int direction);

 protected:
  void BuildShape(WorldShape& shape) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// A flat rectangle in the object's xz plane (size along x and z, before
// the object's scale), with no thickness: a surface for rays to land on.
class PlaneCollider final : public Cloneable<PlaneCollider, Collider> {
 public:
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);

 protected:
  void BuildShape(WorldShape& shape) const override;

 private:
  Vector2 size_{10, 10};
};

class SphereCollider final : public Cloneable<SphereCollider, Collider> {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 center);
  float radius() const { return radius_; }
  // Negative or not finite: logged, and the radius stays.
  void SetRadius(float radius);

 protected:
  void BuildShape(WorldShape& shape) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

// A box in the object's local space, so it turns and scales with it.
class BoxCollider final : public Cloneable<BoxCollider, Collider> {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 center);
  Vector3 size() const { return size_; }
  // A size that is negative or not finite on any axis: logged, and the size stays.
  void SetSize(Vector3 size);

 protected:
  void BuildShape(WorldShape& shape) const override;

 private:
  Vector3 center_;
  Vector3 size_{1, 1, 1};
};

// How AddForce changes a body: Force and Acceleration act for one step
// (divided by the mass, or not), Impulse and VelocityChange at once.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A body for colliders on its object and below it. The game reads and writes
// its mass and velocities. A kinematic body's colliders report trigger
// contacts but no collisions unless the other side has a body that is not
// kinematic.
//
// A simulated body that is not kinematic is moved by the physics step, in
// a fixed order and without allocating: velocity += (gravity when
// useGravity, plus the forces added since the last step) x step, slowed by
// drag; position += velocity x step; then each sphere collider on the
// body's own object that sinks into a solid collider without a body is
// pushed out, keeping bounciness of the speed into it and losing speed
// along it to friction. A kinematic one stays where the game puts it
// (carried), and forces wait until it is free again.
class Rigidbody final : public Cloneable<Rigidbody> {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other) : Cloneable(other), velocity(other.velocity),
      angularVelocity(other.angularVelocity), isKinematic(other.isKinematic), useGravity(other.useGravity),
      drag(other.drag), bounciness(other.bounciness), friction(other.friction), mass_(other.mass_),
      simulated_(other.simulated_) {}
  ~Rigidbody() override;

  float mass() const { return mass_; }
  // Not positive or not finite: logged, and the mass stays.
  void SetMass(float mass);
  Vector3 velocity;
  Vector3 angularVelocity;
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0;          // fraction of the velocity lost per second
  float bounciness = 0.5f;  // of the speed into a surface, kept going out
  float friction = 0.4f;   // along a touched surface: slows by friction x gravity per second

  bool simulated() const { return simulated_; }
  void SetSimulated(bool simulated);
  // Not finite: logged, and nothing is added.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  // Whether a sphere collider of the body touched a solid surface in the last step.
  bool grounded() const { return grounded_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsScene;
  PhysicsScene* scene_ = nullptr;  // the index of the world it was enabled in
  float mass_ = 1;
  bool simulated_ = false;
  bool live_ = false;         // between OnEnable and OnDisable
  bool inDynamics_ = false;   // in its scene's list of moved bodies
  bool grounded_ = false;
  Vector3 pendingAcceleration_;  // for the next step
  Vector3 pendingVelocity_;      // at the next step
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // What simulated bodies fall by, per second per second.
  static inline Vector3 gravity{0, -9.81f, 0};

  // The nearest hit along the ray.
  static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                           int layerMask = LayerMask::kDefaultRaycastLayers);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = LayerMask::kDefaultRaycastLayers);
  // Writes the colliders whose shape meets the sphere into results, in the
  // order they were created, without allocating; returns how many it wrote
  // (at most results.size(): the rest are not reported). Slots past the
  // count are left as they were.
  static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                   int layerMask = LayerMask::kDefaultRaycastLayers);
  // The same, with each found collider's world shape as the index holds it
  // in shapes (which must be as long as results), for exact tests after.
  static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                   std::span<WorldShape> shapes,
                                   int layerMask = LayerMask::kDefaultRaycastLayers);
};

// A shape in the xy plane, placed by the object's position and scale.
class Collider2D : public ColliderBase {
 public:
  Vector2 offset() const { return offset_; }
  void SetOffset(Vector2 offset);
  bool OverlapPoint(Vector2 point) const;

 protected:
  bool Is2D() const override { return true; }
  void BuildShape(WorldShape& shape) const final;
  // The kind, radius or half sizes; the centre is set.
  virtual void BuildOutline(WorldShape& shape) const = 0;

 private:
  Vector2 offset_;
};

class CircleCollider2D final : public Cloneable<CircleCollider2D, Collider2D> {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  void BuildOutline(WorldShape& shape) const override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider2D final : public Cloneable<BoxCollider2D, Collider2D> {
 public:
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);

 protected:
  void BuildOutline(WorldShape& shape) const override;

 private:
  Vector2 size_{1, 1};
};

class Physics2D {
 public:
  // Every enabled 2D collider of the mask that contains the point, in the
  // order they were created.
  static std::vector<Collider2D*> OverlapPointAll(Vector2 point,
                                                  int layerMask = LayerMask::kDefaultRaycastLayers);
};

}  // namespace engine
