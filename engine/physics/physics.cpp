/*
 * Holds the component side of physics: setters check a value, store it and mark the collider's
 * entry in the PhysicsScene as out of date, and BuildShape turns the stored fields and the
 * transform into a world-space shape. Colliders and bodies join their scene when enabled and leave
 * it when disabled or destroyed. A Rigidbody only gathers forces here; the scene's step spends
 * them. The static Physics and Physics2D calls hand their queries to the current scene.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/physics/physics_scene.h"

namespace engine {

namespace {

// False for NaN as well as for infinities, so a setter that checks this keeps both out of the
// shapes.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float MaxAbs(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// A value a setter refuses is logged, and the field keeps its value.
bool Refused(bool bad, const char* what) {
  // The verdict is handed back so that a setter can log and leave in one line, before it touches
  // its field.
  if (bad) Log::Error(std::string(what) + "; it stays as it was");
  return bad;
}

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Callers return the tag by reference, so the fallback has to outlive the call; a temporary would
// dangle.
const std::string& NoTag() {
  static const std::string none;
  return none;
}

}  // namespace

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* Collision::gameObject() const { return collider ? collider->gameObject() : nullptr; }

// ---- colliders ----

ColliderBase::ColliderBase() : order_(PhysicsScene::NextOrder()) {}
// A copy takes a number of its own, since the order tells colliders apart by age. Its place in a
// scene isn't copied either: it joins when it is enabled itself.
ColliderBase::ColliderBase(const ColliderBase& other) : Component(other), order_(PhysicsScene::NextOrder()) {}
// A collider leaves the index it joined, whichever world is current then.
ColliderBase::~ColliderBase() {
  if (scene_) scene_->Remove(this);
}

void ColliderBase::OnEnable() { PhysicsScene::Of(gameObject()).Add(this); }
void ColliderBase::OnDisable() {
  if (scene_) scene_->Remove(this);
}
void ColliderBase::ShapeChanged() {
  // Only marks the entry; the shape is rebuilt later, so several setters in a row don't each
  // rebuild it. A collider that has not joined a scene has nothing to mark.
  if (scene_) scene_->MarkDirty(proxy_);
}

// Built anew from the fields and the transform on each call, so it is right even while the scene's
// entry is still marked dirty.
WorldShape ColliderBase::Shape() const {
  WorldShape s;
  // BuildShape reads the transform without checking it, so a collider with no object must stop
  // here.
  if (!transform()) {
    s.valid = false;
    return s;
  }
  BuildShape(s);
  Validate(s);
  return s;
}

const std::string& Collider::tag() const { return gameObject() ? gameObject()->tag() : NoTag(); }
bool Collider::CompareTag(std::string_view tag) const {
  return gameObject() && gameObject()->CompareTag(tag);
}

Rigidbody* Collider::attachedRigidbody() const { return PhysicsScene::BodyOf(this); }

Bounds Collider::bounds() const {
  const Aabb b = BoundsOf(Shape());
  // From corners to centre and half size: min -1 and max 3 give centre 1 and extent 2.
  return {(b.min + b.max) * 0.5f, (b.max - b.min) * 0.5f};
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
  const WorldShape s = Shape();
  // With no valid shape the point comes back unchanged.
  return s.valid ? engine::ClosestPoint(s, position) : position;
}

std::optional<RaycastHit> Collider::Raycast(const Ray& ray, float maxDistance) const {
  const float length = ray.direction.Magnitude();
  // Written as !(length > 0) so that a NaN length is refused together with a zero one. An infinite
  // maxDistance is allowed, a NaN one is not.
  if (!(length > 0) || !std::isfinite(length) || !Finite(ray.origin) || std::isnan(maxDistance))
    return std::nullopt;
  // Normalised here, so distances are in world units whatever length the caller's direction has.
  const Vector3 d = ray.direction / length;
  auto h = RayShape(Shape(), ray.origin, d, maxDistance);
  if (!h) return std::nullopt;
  return RaycastHit{ray.origin + d * h->distance, h->normal, h->distance, const_cast<Collider*>(this)};
}

void SphereCollider::SetCenter(Vector3 center) {
  if (Refused(!Finite(center), "SphereCollider: the centre must be finite")) return;
  center_ = center;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  // The finite test is needed beside the sign test, because NaN < 0 is false and would slip
  // through.
  if (Refused(!std::isfinite(radius) || radius < 0, "SphereCollider: the radius must be a finite number of at least 0"))
    return;
  radius_ = radius;
  ShapeChanged();
}

void SphereCollider::BuildShape(WorldShape& s) const {
  const Transform* t = transform();
  s.kind = ShapeKind::Sphere;
  s.center = t->TransformPoint(center_);
  // The largest scale on any axis, sign dropped, keeps it a sphere: radius 0.5 at scale (1, -3, 2)
  // gives 1.5.
  s.radius = radius_ * MaxAbs(t->lossyScale());
}

void BoxCollider::SetCenter(Vector3 center) {
  if (Refused(!Finite(center), "BoxCollider: the centre must be finite")) return;
  center_ = center;
  ShapeChanged();
}

void BoxCollider::SetSize(Vector3 size) {
  if (Refused(!Finite(size) || size.x < 0 || size.y < 0 || size.z < 0,
              "BoxCollider: the size must be finite and at least 0 on each axis"))
    return;
  size_ = size;
  ShapeChanged();
}

void BoxCollider::BuildShape(WorldShape& s) const {
  // The box turns with the object and is stretched along its own axes; a
  // mirrored axis only mirrors the centre.
  const Transform* t = transform();
  const Quaternion r = t->rotation();
  const Vector3 scale = t->lossyScale();
  s.kind = ShapeKind::Box;
  s.center = t->TransformPoint(center_);
  // The axes carry rotation only and stay unit length; scale goes into the half sizes alone, or it
  // would count twice.
  s.axis[0] = (r * Vector3::Right()).Normalized();
  s.axis[1] = (r * Vector3::Up()).Normalized();
  s.axis[2] = (r * Vector3::Forward()).Normalized();
  s.half = {std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f,
            std::fabs(size_.z * scale.z) * 0.5f};
}

void CapsuleCollider::SetCenter(Vector3 center) {
  if (Refused(!Finite(center), "CapsuleCollider: the centre must be finite")) return;
  center_ = center;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  if (Refused(!std::isfinite(radius) || radius < 0, "CapsuleCollider: the radius must be a finite number of at least 0"))
    return;
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (Refused(!std::isfinite(height) || height < 0, "CapsuleCollider: the height must be a finite number of at least 0"))
    return;
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
  if (Refused(direction < 0 || direction > 2, "CapsuleCollider: the direction must be 0 (x), 1 (y) or 2 (z)")) return;
  direction_ = direction;
  ShapeChanged();
}

void CapsuleCollider::BuildShape(WorldShape& s) const {
  // The radius grows with the larger of the two other axes' scales, the
  // length with its own axis's.
  const Transform* t = transform();
  const Vector3 scale = t->lossyScale();
  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y), sz = std::fabs(scale.z);
  const Vector3 local = direction_ == 0 ? Vector3::Right() : direction_ == 1 ? Vector3::Up() : Vector3::Forward();
  const float along = direction_ == 0 ? sx : direction_ == 1 ? sy : sz;
  // For direction 1 and scale (2, 1, 3) the length uses 1 and the radius uses 3.
  const float across = direction_ == 0 ? std::max(sy, sz) : direction_ == 1 ? std::max(sx, sz) : std::max(sx, sy);
  s.kind = ShapeKind::Capsule;
  s.center = t->TransformPoint(center_);
  s.radius = radius_ * across;
  s.axis[0] = (t->rotation() * local).Normalized();
  // Half the length of the core segment, without the round caps: height 4 and radius 1 give 4 *
  // 0.5 - 1 = 1. Height 1 would give -0.5, and the clamp to 0 leaves a plain sphere.
  s.half = {std::max(0.0f, height_ * along * 0.5f - s.radius), 0, 0};
}

void PlaneCollider::SetSize(Vector2 size) {
  if (Refused(!Finite(size) || size.x < 0 || size.y < 0, "PlaneCollider: the size must be finite and at least 0 on each axis"))
    return;
  size_ = size;
  ShapeChanged();
}

void PlaneCollider::BuildShape(WorldShape& s) const {
  // A box without thickness, so rays and overlaps treat it as one.
  const Transform* t = transform();
  const Quaternion r = t->rotation();
  const Vector3 scale = t->lossyScale();
  s.kind = ShapeKind::Box;
  s.center = t->position();
  s.axis[0] = (r * Vector3::Right()).Normalized();
  s.axis[1] = (r * Vector3::Up()).Normalized();
  s.axis[2] = (r * Vector3::Forward()).Normalized();
  // The size's second number runs along local z, since the plane lies flat in x and z. Size (4, 4)
  // at scale (2, 1, 2) gives halves (4, 0, 4).
  s.half = {std::fabs(size_.x * scale.x) * 0.5f, 0, std::fabs(size_.y * scale.z) * 0.5f};
}

// ---- Rigidbody ----

Rigidbody::~Rigidbody() {
  if (scene_) {
    scene_->LeaveDynamics(this);
    scene_->BodyGone(this);
  }
}

void Rigidbody::SetSimulated(bool simulated) {
  // Remembered even without a scene, so that OnEnable can join later. A disabled body keeps its
  // scene, which is why live_ is checked before joining.
  simulated_ = simulated;
  if (!scene_) return;
  if (simulated && live_) scene_->JoinDynamics(this);
  if (!simulated) scene_->LeaveDynamics(this);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (Refused(!Finite(force), "Rigidbody: a force must be finite")) return;
  // Sums wait for the next step, which multiplies the acceleration by its length and adds the
  // velocity whole. A force of 10 on mass 4 adds 2.5 * 0.02 = 0.05 as Force but 2.5 as Impulse.
  // The mass is applied now, so changing it later doesn't rescale what is already waiting.
  switch (mode) {
    case ForceMode::Force: pendingAcceleration_ += force / mass_; break;
    case ForceMode::Acceleration: pendingAcceleration_ += force; break;
    case ForceMode::Impulse: pendingVelocity_ += force / mass_; break;
    case ForceMode::VelocityChange: pendingVelocity_ += force; break;
  }
}

void Rigidbody::SetMass(float mass) {
  // Zero is refused because AddForce divides by the mass.
  if (Refused(!std::isfinite(mass) || mass <= 0, "Rigidbody: the mass must be a finite number above 0")) return;
  mass_ = mass;
}

void Rigidbody::OnEnable() {
  // Kept after OnDisable, so the destructor can still tell this scene that the body is gone.
  scene_ = &PhysicsScene::Of(gameObject());
  scene_->HierarchyChanged(transform());
  live_ = true;
  if (simulated_) scene_->JoinDynamics(this);
}
void Rigidbody::OnDisable() {
  live_ = false;
  if (!scene_) return;
  scene_->LeaveDynamics(this);
  scene_->BodyGone(this);
}

// ---- Physics ----

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  return PhysicsScene::Get().Raycast(ray, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  std::vector<RaycastHit> hits;
  PhysicsScene::Get().RaycastAll(ray, maxDistance, layerMask, hits);
  return hits;
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                   int layerMask) {
  return PhysicsScene::Get().OverlapSphere(position, radius, results, layerMask);
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                   std::span<WorldShape> shapes, int layerMask) {
  // Checked before the query runs, because the two spans are filled side by side; spare shape
  // slots do no harm.
  if (shapes.size() < results.size()) {
    Log::Error("Physics sphere overlap: fewer shape slots than result slots; nothing is found");
    return 0;
  }
  return PhysicsScene::Get().OverlapSphere(position, radius, results, layerMask, shapes);
}

// ---- 2D ----

void Collider2D::SetOffset(Vector2 offset) {
  if (Refused(!Finite(offset), "Collider2D: the offset must be finite")) return;
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::BuildShape(WorldShape& s) const {
  // The offset scales with the object.
  const Vector3 p = transform()->position();
  const Vector3 scale = transform()->lossyScale();
  // A negative scale mirrors the offset: 1 at scale -2 lands 2 to the left. Depth is flattened to
  // 0, and the derived class then adds its kind and extents around this centre.
  s.center = {p.x + offset_.x * scale.x, p.y + offset_.y * scale.y, 0};
  BuildOutline(s);
}

bool Collider2D::OverlapPoint(Vector2 point) const { return ContainsPoint2D(Shape(), point); }

void CircleCollider2D::SetRadius(float radius) {
  if (Refused(!std::isfinite(radius) || radius < 0,
              "CircleCollider2D: the radius must be a finite number of at least 0"))
    return;
  radius_ = radius;
  ShapeChanged();
}

void CircleCollider2D::BuildOutline(WorldShape& s) const {
  const Vector3 scale = transform()->lossyScale();
  s.kind = ShapeKind::Circle2D;
  // The z scale plays no part in a flat shape.
  s.radius = radius_ * std::max(std::fabs(scale.x), std::fabs(scale.y));
}

void BoxCollider2D::SetSize(Vector2 size) {
  if (Refused(!Finite(size) || size.x < 0 || size.y < 0,
              "BoxCollider2D: the size must be finite and at least 0 on each axis"))
    return;
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::BuildOutline(WorldShape& s) const {
  const Vector3 scale = transform()->lossyScale();
  s.kind = ShapeKind::Box2D;
  s.half = {std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f, 0};
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
  std::vector<Collider2D*> out;
  // Colliders are returned as pointers the caller doesn't own; an empty list means none was found.
  PhysicsScene::Get().OverlapPoint2D(point, layerMask, out);
  return out;
}

}  // namespace engine
