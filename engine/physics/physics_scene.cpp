/*
 * Keeps a slot table of proxies for enabled colliders, answers rays and overlaps from two spatial
 * hashes (3D and 2D), and turns touching pairs into trigger and collision calls once per step.
 * Changes to a transform, parent, layer or shape just mark proxies dirty; Sync rebuilds them in
 * one pass, so a reader of proxies_ or the hashes has to call it first. Step runs integration,
 * Sync and FindContacts, then merges the sorted new contacts with those of the last step to get
 * exits, enters and stays. Hooks run game code that can destroy objects, so stored sides carry ids
 * that are checked again around each call.
 */
#include "engine/physics/physics_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/objects/lifecycle.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"

namespace engine {

namespace {

// The layer as a mask bit, for example layer 5 gives 32. A layer outside 0 to 31 gives 0, which
// shares no bit with any mask and avoids an undefined shift.
std::uint32_t LayerBit(const GameObject* go) {
  const int l = go->layer();
  return l >= 0 && l < 32 ? 1u << l : 0u;
}

// Returns the pointer only while its id still resolves to that same object, and null otherwise.
// Pointers kept from an earlier step or sync go through here before use.
template <class T>
T* Live(T* object, ObjectId id) {
  return object && Object::Resolve(id) == static_cast<Object*>(object) ? object : nullptr;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

PhysicsScene& PhysicsScene::Get() { return World::Get().Physics(); }

// Falls back to the current world's scene when the object is null or belongs to no world.
PhysicsScene& PhysicsScene::Of(const GameObject* go) {
  return go && go->world() ? go->world()->Physics() : Get();
}

// ---- proxies ----

std::uint32_t PhysicsScene::NewProxy(ColliderBase* owner) {
  std::uint32_t p;
  // Slots are reused and never moved to another number, because contacts, per-object links and the
  // dirty list all refer to a proxy by its index.
  if (!free_.empty()) {
    p = free_.back();
    free_.pop_back();
  } else {
    p = static_cast<std::uint32_t>(proxies_.size());
    proxies_.emplace_back();
  }
  // Taken after emplace_back, which may move the whole vector and would leave an earlier reference
  // dangling.
  Proxy& x = proxies_[p];
  x = Proxy{};
  x.owner = owner;
  x.ownerId = owner->Id();
  x.transform = owner->transform();
  x.transformId = x.transform->Id();
  x.order = owner->order_;
  x.is2D = owner->Is2D();
  x.live = true;
  // The body search waits for the first Refresh. 2D colliders never look for a body, so they take
  // no part in contacts.
  x.attachDirty = !x.is2D;
  // Pushes the proxy on the front of its object's linked list, which runs through nextOnObject and
  // ends at kNoProxy.
  x.nextOnObject = x.transform->firstProxy_;
  x.transform->firstProxy_ = p;
  // Counts the collider on its transform and each ancestor, so a move can skip a branch that has
  // none. FreeProxy must undo this along the same chain.
  for (Transform* t = x.transform; t; t = t->parent_) ++t->proxiesBelow_;
  MarkDirty(p);
  return p;
}

// Releases the slot for reuse. The caller must already have ended its contacts and taken it out of
// the hash, as Remove does, since the reset loses the owner and body they rely on.
void PhysicsScene::FreeProxy(std::uint32_t p) {
  Proxy& x = proxies_[p];
  // The transform may already be gone when its object is torn down.
  if (Live(x.transform, x.transformId)) {
    // Walks the links themselves rather than the proxies, so unlinking the head of the list and
    // one in the middle are the same assignment.
    for (std::uint32_t* link = &x.transform->firstProxy_; *link != kNoProxy;
         link = &proxies_[*link].nextOnObject) {
      if (*link == p) {
        *link = x.nextOnObject;
        break;
      }
    }
    for (Transform* t = x.transform; t; t = t->parent_)
      if (t->proxiesBelow_ > 0) --t->proxiesBelow_;
  }
  // A 3D proxy is listed in bodies_ exactly while its body is set; Attach keeps the two in step.
  if (x.body) {
    std::erase(bodies_, p);
    bodiesMoved_ = true;
  }
  x = Proxy{};
  free_.push_back(p);
}

// Does nothing for a collider that is already in a scene, so a repeated call cannot create a
// second proxy.
void PhysicsScene::Add(ColliderBase* c) {
  if (c->scene_ || !c->transform()) return;
  c->scene_ = this;
  c->proxy_ = NewProxy(c);
}

void PhysicsScene::Remove(ColliderBase* c) {
  const std::uint32_t p = c->proxy_;
  if (c->scene_ != this || p == kNoProxy) return;
  if (proxies_[p].is2D) {
    hash2d_.Remove(p);
  } else {
    // Must come before FreeProxy: the exits queued here are built from the proxy's owner and body.
    EndContactsOf(p);
    hash3d_.Remove(p);
  }
  FreeProxy(p);
  c->proxy_ = kNoProxy;
  c->scene_ = nullptr;
}

// Queues the proxy once, however often it changes before the next Sync. The flag, not the list,
// says whether work is still due.
void PhysicsScene::MarkDirty(std::uint32_t p) {
  Proxy& x = proxies_[p];
  if (!x.live || x.dirty) return;
  x.dirty = true;
  dirty_.push_back(p);
}

// Queues the colliders on this transform and below it. The epoch mark makes repeated moves cheap:
// ten moves of one parent between two syncs walk its branch once.
void PhysicsScene::TransformMoved(Transform* t) {
  if (t->proxiesBelow_ == 0) return;  // no collider on the branch
  // Marked this epoch: the branch's colliders are already waiting.
  if (t->physicsMark_ == epoch_) return;
  t->physicsMark_ = epoch_;
  anyMarked_ = true;
  for (std::uint32_t p = t->firstProxy_; p != kNoProxy; p = proxies_[p].nextOnObject) MarkDirty(p);
  for (Transform* child : t->children_) TransformMoved(child);
}

// Called for a branch whose parents changed, where a different body may now be the nearest. It has
// no epoch shortcut, because attachDirty must be set even on colliders already queued by a plain
// move.
void PhysicsScene::HierarchyChanged(Transform* t) {
  if (t->proxiesBelow_ == 0) return;
  for (std::uint32_t p = t->firstProxy_; p != kNoProxy; p = proxies_[p].nextOnObject) {
    proxies_[p].attachDirty = !proxies_[p].is2D;
    MarkDirty(p);
  }
  for (Transform* child : t->children_) HierarchyChanged(child);
}

// Only marks the colliders of the body. Attach edits bodies_, so the new search is left to Sync
// and this loop runs over an unchanged list.
void PhysicsScene::BodyGone(const Rigidbody* body) {
  for (std::uint32_t p : bodies_) {
    if (proxies_[p].body != body) continue;
    proxies_[p].attachDirty = true;
    MarkDirty(p);
  }
}

// The hash stores the layer bit beside the box, so a new layer needs a Refresh even though the
// shape is the same.
void PhysicsScene::LayerChanged(GameObject* go) {
  for (std::uint32_t p = go->transform()->firstProxy_; p != kNoProxy; p = proxies_[p].nextOnObject)
    MarkDirty(p);
}

// Starts at t itself and climbs, so a body on the collider's own object wins over one on a parent.
Rigidbody* PhysicsScene::FindBody(Transform* t) {
  for (; t; t = t->parent()) {
    for (const auto& c : t->gameObject()->components()) {
      auto* body = ComponentCast<Rigidbody>(c.get());
      // enableCalled_: OnEnable ran and OnDisable has not since.
      if (body && static_cast<Component*>(body)->enableCalled_ &&
          !static_cast<Component*>(body)->destroyed_)
        return body;
    }
  }
  return nullptr;
}

// Finds the body again and keeps bodies_ matching: gaining a body adds the proxy, losing it
// removes the proxy, and a swap from one body to another leaves it listed once. The grouping by
// body may be stale in each case, hence bodiesMoved_.
void PhysicsScene::Attach(Proxy& x) {
  Rigidbody* body = FindBody(x.transform);
  // The slot number is recovered from the address, so x must be an element of proxies_ and not a
  // copy.
  const auto p = static_cast<std::uint32_t>(&x - proxies_.data());
  if (body && !x.body) bodies_.push_back(p);
  if (!body && x.body) std::erase(bodies_, p);
  bodiesMoved_ = true;
  x.body = body;
  x.bodyId = body ? body->Id() : ObjectId{};
  x.attachDirty = false;
}

// Outside the index there is no cached body, so the parents are searched directly. Inside it, Sync
// comes first so that a pending change of parent or body is seen.
Rigidbody* PhysicsScene::BodyOf(const Collider* c) {
  PhysicsScene* scene = c->scene_;
  if (!scene) return c->transform() ? FindBody(c->transform()) : nullptr;
  scene->Sync();
  const Proxy& x = scene->proxies_[c->proxy_];
  return Live(x.body, x.bodyId);
}

// Brings one proxy up to date: body if needed, world shape, box, then its hash entry with the
// current layer.
void PhysicsScene::Refresh(std::uint32_t p) {
  Proxy& x = proxies_[p];
  x.dirty = false;
  if (!x.is2D && x.attachDirty) Attach(x);
  x.owner->BuildShape(x.shape);
  // The box is finite exactly when the shape is; a box that is not keeps it out of the index.
  x.box = BoundsOf(x.shape);
  x.shape.valid = Finite(x.box.min) && Finite(x.box.max);
  (x.is2D ? hash2d_ : hash3d_).Update(p, x.box, LayerBit(x.owner->gameObject()));
}

void PhysicsScene::Sync() {
  if (!anyMarked_ && dirty_.empty()) return;
  if (anyMarked_) {
    // A new epoch makes every transform's mark out of date at once, without visiting them, so the
    // next move queues its colliders again.
    ++epoch_;
    anyMarked_ = false;
  }
  for (std::size_t i = 0; i < dirty_.size(); ++i) {
    const std::uint32_t p = dirty_[i];
    // A slot freed and reused since the last sync can be listed twice. The first Refresh clears
    // its dirty flag and the second entry is skipped.
    if (proxies_[p].live && proxies_[p].dirty) Refresh(p);
  }
  dirty_.clear();
}

// ---- queries ----

std::optional<RaycastHit> PhysicsScene::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  const float length = ray.direction.Magnitude();
  // An infinite maxDistance is allowed and means no limit; only NaN is refused.
  if (!Finite(ray.origin) || !std::isfinite(length) || std::isnan(maxDistance)) {
    Log::Error("Physics ray cast: the ray or its length is not a finite number; nothing is hit");
    return std::nullopt;
  }
  if (length <= 0 || maxDistance < 0) return std::nullopt;
  // Scaled to unit length so that reported distances are world units whatever the caller passed:
  // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
  const Vector3 d = ray.direction / length;
  Sync();
  std::optional<RaycastHit> best;
  std::uint64_t bestOrder = 0;
  hash3d_.Raycast(ray.origin, d, maxDistance, static_cast<std::uint32_t>(layerMask),
                  [&](std::uint32_t p, float& reach) {
                    const Proxy& x = proxies_[p];
                    auto h = RayShape(x.shape, ray.origin, d, reach);
                    if (!h) return;
                    // Equally near: the older collider, as a scan in creation order would find.
                    if (best && h->distance == best->distance && x.order > bestOrder) return;
                    best = RaycastHit{ray.origin + d * h->distance, h->normal, h->distance, x.collider()};
                    bestOrder = x.order;
                    // Shortens the ray to the best hit so far, so later shapes are tested against
                    // that reach only.
                    reach = h->distance;
                  });
  return best;
}

void PhysicsScene::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                              std::vector<RaycastHit>& out) {
  out.clear();
  const float length = ray.direction.Magnitude();
  if (!Finite(ray.origin) || !std::isfinite(length) || std::isnan(maxDistance)) {
    Log::Error("Physics ray cast: the ray or its length is not a finite number; nothing is hit");
    return;
  }
  if (length <= 0 || maxDistance < 0) return;
  const Vector3 d = ray.direction / length;
  Sync();
  // Creation orders run parallel to out, because a hit does not carry its own. Unlike Raycast, the
  // callback leaves reach alone so that farther hits are kept.
  std::vector<std::uint64_t> order;
  hash3d_.Raycast(ray.origin, d, maxDistance, static_cast<std::uint32_t>(layerMask),
                  [&](std::uint32_t p, float& reach) {
                    const Proxy& x = proxies_[p];
                    if (auto h = RayShape(x.shape, ray.origin, d, reach)) {
                      out.push_back({ray.origin + d * h->distance, h->normal, h->distance, x.collider()});
                      order.push_back(x.order);
                    }
                  });
  // Sorts positions instead of hits, so that out and order stay matched while the comparison reads
  // both.
  std::vector<std::size_t> index(out.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
    if (out[a].distance != out[b].distance) return out[a].distance < out[b].distance;
    return order[a] < order[b];
  });
  std::vector<RaycastHit> sorted;
  sorted.reserve(out.size());
  for (std::size_t i : index) sorted.push_back(out[i]);
  out.swap(sorted);
}

// Gathers all matches before cutting to the buffer, so a short buffer gets the oldest colliders
// and not whichever the hash met first: with 8 matches and 3 slots, the 3 oldest are written in
// creation order.
int PhysicsScene::OverlapSphere(Vector3 position, float radius, std::span<Collider*> results,
                                int layerMask, std::span<WorldShape> shapes) {
  if (!Finite(position) || !std::isfinite(radius) || radius < 0) {
    Log::Error("Physics sphere overlap: the centre or radius is not a finite, non-negative number; "
               "nothing is found");
    return 0;
  }
  if (results.empty()) return 0;
  Sync();
  // A member list that keeps its capacity, so queries stop allocating once it has grown enough.
  scratch_.clear();
  const Vector3 e{radius, radius, radius};
  hash3d_.Query({position - e, position + e}, static_cast<std::uint32_t>(layerMask),
                [&](std::uint32_t p) {
                  if (SphereOverlaps(proxies_[p].shape, position, radius)) scratch_.push_back(p);
                });
  const std::size_t n = std::min(results.size(), scratch_.size());
  auto older = [&](std::uint32_t a, std::uint32_t b) { return proxies_[a].order < proxies_[b].order; };
  if (n == scratch_.size()) {
    std::sort(scratch_.begin(), scratch_.end(), older);  // a few: insertion sort
  } else {
    std::partial_sort(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(n), scratch_.end(), older);
  }
  for (std::size_t i = 0; i < n; ++i) results[i] = proxies_[scratch_[i]].collider();
  // Shapes are written in full or not at all: a span shorter than the count, such as an empty one,
  // is left untouched.
  if (shapes.size() >= n)
    for (std::size_t i = 0; i < n; ++i) shapes[i] = proxies_[scratch_[i]].shape;
  return static_cast<int>(n);
}

void PhysicsScene::OverlapPoint2D(Vector2 point, int layerMask, std::vector<Collider2D*>& out) {
  out.clear();
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
    Log::Error("Physics 2D point overlap: the point is not finite; nothing is found");
    return;
  }
  Sync();
  scratch_.clear();
  const Vector3 p{point.x, point.y, 0};
  // The query box has no size and lies at z 0; ContainsPoint2D then decides on the exact outline.
  hash2d_.Query({p, p}, static_cast<std::uint32_t>(layerMask), [&](std::uint32_t q) {
    if (ContainsPoint2D(proxies_[q].shape, point)) scratch_.push_back(q);
  });
  std::sort(scratch_.begin(), scratch_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return proxies_[a].order < proxies_[b].order; });
  for (std::uint32_t q : scratch_) out.push_back(static_cast<Collider2D*>(proxies_[q].owner));
}

// ---- the step ----

PhysicsScene::Side PhysicsScene::SideOf(std::uint32_t p) const {
  const Proxy& x = proxies_[p];
  return {x.collider(), x.ownerId, p, x.body, x.bodyId};
}

// Drops the proxy's contacts at once but holds trigger exits for the next Step. Solid contacts end
// silently, as there is no exit hook for them.
void PhysicsScene::EndContactsOf(std::uint32_t p) {
  std::erase_if(contacts_, [&](const Contact& c) {
    if (c.pa != p && c.pb != p) return false;
    if (c.trigger) pendingExits_.push_back(EventOf(Kind::Exit, c));
    return true;
  });
}

// Fills current_ with the pairs touching now, in no particular order; Step sorts them.
void PhysicsScene::FindContacts() {
  current_.clear();
  if (bodiesMoved_) {
    // Each body's colliders side by side, so one query serves them all.
    std::sort(bodies_.begin(), bodies_.end(), [&](std::uint32_t l, std::uint32_t r) {
      const Proxy &a = proxies_[l], &b = proxies_[r];
      // std::less gives unrelated pointers a total order, which a plain < does not promise.
      return a.body != b.body ? std::less<>()(a.body, b.body) : a.order < b.order;
    });
    bodiesMoved_ = false;
  }
  // Contacts need a body on one side, so only the bodies' neighbourhoods are searched.
  for (std::size_t i = 0; i < bodies_.size();) {
    const Rigidbody* body = proxies_[bodies_[i]].body;
    std::size_t end = i;
    bool any = false;
    Aabb around{};
    for (; end < bodies_.size() && proxies_[bodies_[end]].body == body; ++end) {
      const Proxy& x = proxies_[bodies_[end]];
      if (!x.shape.valid) continue;
      // The first valid box starts the union, so the initial value of around never enters it.
      // Invalid shapes are left out, and a body with no valid shape makes no query.
      if (!any) {
        around = x.box;
        any = true;
      }
      around.min = {std::min(around.min.x, x.box.min.x), std::min(around.min.y, x.box.min.y),
                    std::min(around.min.z, x.box.min.z)};
      around.max = {std::max(around.max.x, x.box.max.x), std::max(around.max.y, x.box.max.y),
                    std::max(around.max.z, x.box.max.z)};
    }
    if (any) {
      // All mask bits are set: layers filter the game's queries, not contacts.
      hash3d_.Query(around, ~std::uint32_t{0}, [&](std::uint32_t q) {
        const Proxy& y = proxies_[q];
        if (y.body == body) return;  // one body's colliders never touch each other
        for (std::size_t k = i; k < end; ++k) {
          const std::uint32_t p = bodies_[k];
          const Proxy& x = proxies_[p];
          if (y.body && y.order < x.order) continue;  // that pair is found from y's body
          if (!x.shape.valid || !x.box.Intersects(y.box)) continue;
          const bool trigger = x.collider()->isTrigger() || y.collider()->isTrigger();
          // A solid pair needs a body that is not kinematic on at least one side. With x
          // kinematic, y is skipped when it has no body or a kinematic one, and kept when its body
          // is free.
          if (!trigger && x.body->isKinematic && !(y.body && !y.body->isKinematic)) continue;
          if (!ShapesOverlap(x.shape, y.shape)) continue;
          // The older collider goes first, so a pair has the same key whichever body's search
          // found it. Matching against the last step depends on that.
          const bool older = x.order < y.order;
          const std::uint32_t a = older ? p : q, b = older ? q : p;
          current_.push_back({proxies_[a].order, proxies_[b].order, a, b, trigger});
        }
      });
    }
    i = end;
  }
}

void PhysicsScene::Step() {
  // Bodies move before Sync, so the contacts found below belong to their new positions.
  if (!dynamics_.empty()) Integrate(Time::FixedDeltaTime());
  Sync();
  FindContacts();
  // trigger is part of the key. If a touching pair changes from trigger to solid, the old contact
  // ends with an exit and the new one starts with a collision enter.
  auto less = [](const Contact& l, const Contact& r) {
    if (l.a != r.a) return l.a < r.a;
    if (l.b != r.b) return l.b < r.b;
    return l.trigger < r.trigger;
  };
  std::sort(current_.begin(), current_.end(), less);
  // Exits first (those of colliders that left the index lead), then enters, then stays.
  events_.clear();
  events_.swap(pendingExits_);
  enters_.clear();
  stays_.clear();
  std::size_t i = 0, j = 0;
  while (i < contacts_.size() || j < current_.size()) {
    // Merges two sorted lists: a key just in the old one has ended, just in the new one has begun,
    // in both it goes on. Old {A, B} and new {B, C} give exit A, stay B, enter C.
    if (j == current_.size() || (i < contacts_.size() && less(contacts_[i], current_[j]))) {
      if (contacts_[i].trigger) events_.push_back(EventOf(Kind::Exit, contacts_[i]));
      ++i;
    } else if (i == contacts_.size() || less(current_[j], contacts_[i])) {
      const Contact& c = current_[j++];
      enters_.push_back(EventOf(c.trigger ? Kind::Enter : Kind::CollisionEnter, c));
    } else {
      if (current_[j].trigger) stays_.push_back(EventOf(Kind::Stay, current_[j]));
      ++i, ++j;
    }
  }
  // Done before any handler runs, so a collider removed by a handler ends its contacts in the new
  // list and its exits are queued for the next step.
  contacts_.swap(current_);
  events_.insert(events_.end(), enters_.begin(), enters_.end());
  events_.insert(events_.end(), stays_.begin(), stays_.end());
  // Handlers may end contacts (their exits wait for the next step) or
  // destroy either side: each call checks both can still be reached.
  for (const Event& e : events_) {
    Deliver(e.kind, e.first, e.second);
    Deliver(e.kind, e.second, e.first);
  }
}

// Enters and stays need both colliders still in the index; an exit only
// needs them alive.
bool PhysicsScene::Reachable(const Side& side, Kind kind) const {
  if (kind == Kind::Exit) return Live(side.collider, side.colliderId) != nullptr;
  // The slot may have been given to another collider since the event was made, so the owner's id
  // is compared as well as live.
  const Proxy& x = proxies_[side.proxy];
  return x.live && x.ownerId == side.colliderId;
}

// Tells one side about the other: first the collider's own object, then its body's object when
// that is a different one. The second part checks both sides again, since the first may have
// destroyed either.
void PhysicsScene::Deliver(Kind kind, const Side& self, const Side& other) {
  if (!Reachable(self, kind) || !Reachable(other, kind)) return;
  GameObject* go = self.collider->gameObject();
  DeliverTo(go, {}, kind, self, other);
  if (!self.body || !Reachable(self, kind) || !Reachable(other, kind)) return;
  if (Rigidbody* body = Live(self.body, self.bodyId); body && body->gameObject() != go)
    DeliverTo(body->gameObject(), body->gameObject()->Id(), kind, self, other);
}

// The lowest execution order above after (any, without after) among go's
// components that may have the hook; nothing when there is none.
template <class Hears>
static std::optional<int> NextExecutionOrder(const GameObject* go, std::optional<int> after, const Hears& hears) {
  // With orders 0, 0 and 5, repeated calls give 0, then 5, then nothing, so each order in use gets
  // one walk without sorting or allocating.
  std::optional<int> next;
  for (const auto& c : go->components()) {
    if (!hears(*c)) continue;
    const int order = c->executionOrder();
    if ((!after || order > *after) && (!next || order < *next)) next = order;
  }
  return next;
}

// The object's components hear in execution order, the add order among
// equals: one walk per order in use on it by a component that may have the
// hook, which is one for most objects and none for many. A type says on its
// first call that it has none, and that is never taken back, so an order
// left out would have called nothing.
// goId: when go is not the collider's own object, whose life must be checked
// apart (the collider's object lives while the collider does).
void PhysicsScene::DeliverTo(GameObject* go, ObjectId goId, Kind kind, const Side& self,
                             const Side& other) {
  // The bit numbered by kind is set once a component is known to lack that hook.
  const auto hears = [kind](const Component& c) { return !(c.emptyPhysicsHooks_ >> static_cast<int>(kind) & 1u); };
  for (std::optional<int> order = NextExecutionOrder(go, {}, hears); order;
       order = NextExecutionOrder(go, order, hears)) {
    if (!DeliverAtOrder(go, goId, *order, kind, self, other)) return;
  }
}

// False once the call has destroyed either side or the object.
bool PhysicsScene::DeliverAtOrder(GameObject* go, ObjectId goId, int order, Kind kind, const Side& self,
                                  const Side& other) {
  Collider* o = other.collider;
  // Goes by index and reads the size each round, because a hook may add or remove components and
  // would invalidate an iterator.
  for (std::size_t i = 0; i < go->components().size(); ++i) {
    Component& c = *go->components()[i];
    if (c.executionOrder_ != order) continue;
    // A type that has not overridden the hook said so on its first call.
    if ((c.emptyPhysicsHooks_ >> static_cast<int>(kind) & 1u) || !c.IsActiveAndEnabled()) continue;
    switch (kind) {
      case Kind::Enter: CallHook(c, Hooks::OnTriggerEnter, o); break;
      case Kind::Stay: CallHook(c, Hooks::OnTriggerStay, o); break;
      case Kind::Exit: CallHook(c, Hooks::OnTriggerExit, o); break;
      case Kind::CollisionEnter:
        // The other body is looked up again by id, so the hook receives null if an earlier handler
        // destroyed it.
        CallHook(c, Hooks::OnCollisionEnter, Collision{o, Live(other.body, other.bodyId)});
        break;
    }
    // The call may have destroyed either side or this object.
    if (!Reachable(self, kind) || !Reachable(other, kind) || (goId && !Object::IsAlive(goId))) return false;
  }
  return true;
}

}  // namespace engine
