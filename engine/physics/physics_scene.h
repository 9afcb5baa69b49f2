#pragma once
// The physics index and step behind engine/physics.h.
//
// Index: every enabled collider has a proxy holding its world shape and
// layer, filed in a spatial hash (one for 3D colliders, one for 2D). A
// proxy is refreshed only when something marks it dirty: its transform or
// a parent moved (the transform tells the scene, which walks that branch
// once until the next refresh), its shape or layer changed, or a rigid body
// came or went. Queries and steps refresh the dirty proxies first, so the
// work per frame follows what moved, never the number of colliders.
//
// Step: after FixedUpdate the world calls Step(). It finds the pairs that
// touch among the colliders of rigid bodies and their neighbours, compares
// them with the last step's pairs and delivers exits, then enters, then
// stays, from a list, through the world's guarded hook call. Handlers may
// move, add, disable or destroy colliders; nothing is called on an object
// that is gone. Contacts end when the shapes part or when a collider leaves
// the index: a disabled or deactivated collider's contacts get their exit
// at the next step; a destroyed collider's contacts end silently, since
// there is no collider left to name.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/physics/spatial_hash.h"

namespace engine {

class PhysicsScene {
 public:
  // The current world's.
  static PhysicsScene& Get();
  // The index of the object's own world, whichever is current.
  static PhysicsScene& Of(const GameObject* go);

  // ---- the index (called by colliders, bodies and transforms) ----
  void Add(ColliderBase* c);
  void Remove(ColliderBase* c);
  void MarkDirty(std::uint32_t proxy);
  void TransformMoved(Transform* t);
  // Re-parented, or a body appeared here: colliders below may change body.
  void HierarchyChanged(Transform* t);
  void BodyGone(const Rigidbody* body);
  void LayerChanged(GameObject* go);
  // Through the index the collider is in, or found now when it is in none.
  static Rigidbody* BodyOf(const Collider* c);
  static std::uint64_t NextOrder() { return ++lastOrder_; }

  // ---- queries ----
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, int layerMask);
  void RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& out);
  // With shapes (as long as results), each found collider's world shape too.
  int OverlapSphere(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                    std::span<WorldShape> shapes = {});
  void OverlapPoint2D(Vector2 point, int layerMask, std::vector<Collider2D*>& out);

  // ---- the step ----
  // Moves the simulated bodies (dynamics.cpp), then delivers the contacts.
  void Step();

  // ---- simulated bodies (called by Rigidbody) ----
  void JoinDynamics(Rigidbody* body);
  void LeaveDynamics(Rigidbody* body);

  std::size_t ColliderCount() const { return hash3d_.size() + hash2d_.size(); }

 private:
  struct Proxy {
    ColliderBase* owner = nullptr;
    ObjectId ownerId;
    Transform* transform = nullptr;
    ObjectId transformId;
    std::uint32_t nextOnObject = kNoProxy;
    std::uint64_t order = 0;
    WorldShape shape;
    Aabb box;  // around the shape
    Rigidbody* body = nullptr;
    ObjectId bodyId;
    bool live = false;
    bool is2D = false;
    bool dirty = false;
    bool attachDirty = false;
    Collider* collider() const { return static_cast<Collider*>(owner); }
  };
  // Also the bits of Component::emptyPhysicsHooks_.
  enum class Kind : std::uint8_t { Enter, Stay, Exit, CollisionEnter };
  // One side of a contact, enough to reach it after its proxy is gone.
  struct Side {
    Collider* collider;
    ObjectId colliderId;
    std::uint32_t proxy;  // while it is in the index
    Rigidbody* body;
    ObjectId bodyId;
  };
  // Named by the colliders' creation order (a the older), so events come in
  // an order that does not depend on how the index reuses its slots.
  struct Contact {
    std::uint64_t a, b;
    std::uint32_t pa, pb;  // their proxies: a contact lasts only while both are in the index
    bool trigger;
  };
  // Delivered to first's side about second, then the other way round.
  struct Event {
    Kind kind;
    Side first, second;
  };

  friend class World;  // each world owns one
  PhysicsScene() = default;
  std::uint32_t NewProxy(ColliderBase* owner);
  void FreeProxy(std::uint32_t p);
  void Sync();
  void Refresh(std::uint32_t p);
  void Attach(Proxy& p);
  static Rigidbody* FindBody(Transform* t);
  void EndContactsOf(std::uint32_t p);
  void FindContacts();
  void Integrate(float dt);
  void Bounce(Rigidbody& body, std::uint32_t proxy);
  Side SideOf(std::uint32_t p) const;
  Event EventOf(Kind kind, const Contact& c) const { return {kind, SideOf(c.pa), SideOf(c.pb)}; }
  bool Reachable(const Side& side, Kind kind) const;
  void Deliver(Kind kind, const Side& self, const Side& other);
  void DeliverTo(GameObject* go, ObjectId goId, Kind kind, const Side& self, const Side& other);
  bool DeliverAtOrder(GameObject* go, ObjectId goId, int order, Kind kind, const Side& self, const Side& other);

  std::vector<Proxy> proxies_;
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> dirty_;
  std::vector<std::uint32_t> bodies_;  // 3D proxies with a body: where contacts are looked for
  bool bodiesMoved_ = false;           // bodies_ needs grouping by body again
  SpatialHash hash3d_;
  SpatialHash hash2d_;
  std::uint64_t epoch_ = 1;  // transforms marked with it have had their branch marked
  bool anyMarked_ = false;

  std::vector<Contact> contacts_;  // last step's, sorted by (a, b, trigger)
  std::vector<Contact> current_;
  std::vector<Event> pendingExits_;  // of contacts whose collider left the index
  std::vector<Event> events_, enters_, stays_;
  std::vector<std::uint32_t> scratch_;
  std::vector<Rigidbody*> dynamics_;  // simulated bodies, in the order they joined
  std::vector<std::uint32_t> solids_;  // one bounce's candidates
  static inline std::uint64_t lastOrder_ = 0;
};

}  // namespace engine
