// The simulated bodies' share of the physics step (engine/physics.h,
// Rigidbody): gravity and forces, the move, and bounces off solid
// colliders that have no body. The work follows the simulated bodies and
// the colliders near them, never the number of colliders; the lists it
// uses keep their memory from step to step.

#include <algorithm>
#include <cmath>

#include "engine/objects/game_object.h"
#include "engine/physics/physics_scene.h"

namespace engine {

namespace {

// Below this speed into a surface a body stops bouncing and rests on it.
constexpr float kRestSpeed = 0.5f;
// Pushed out to just inside, so a resting contact stays one contact.
constexpr float kSkin = 1e-4f;

}  // namespace

void PhysicsScene::JoinDynamics(Rigidbody* body) {
  if (body->inDynamics_) return;
  body->inDynamics_ = true;
  dynamics_.push_back(body);
}

void PhysicsScene::LeaveDynamics(Rigidbody* body) {
  if (!body->inDynamics_) return;
  body->inDynamics_ = false;
  std::erase(dynamics_, body);
}

void PhysicsScene::Integrate(float dt) {
  if (!(dt > 0)) return;
  for (std::size_t i = 0; i < dynamics_.size(); ++i) {
    Rigidbody& body = *dynamics_[i];
    body.grounded_ = false;
    if (body.isKinematic) continue;  // carried: the forces wait
    Vector3 v = body.velocity + body.pendingVelocity_ + body.pendingAcceleration_ * dt;
    if (body.useGravity) v += Physics::gravity * dt;
    if (body.drag > 0) v = v * (1.0f / (1.0f + body.drag * dt));
    body.pendingVelocity_ = {};
    body.pendingAcceleration_ = {};
    body.velocity = v;
    Transform* t = body.transform();
    t->SetPosition(t->position() + v * dt);
    Sync();
    for (std::uint32_t p = t->firstProxy_; p != kNoProxy; p = proxies_[p].nextOnObject) Bounce(body, p);
  }
}

// A sphere collider of the body against the solid colliders without a body
// that it sinks into, oldest first.
void PhysicsScene::Bounce(Rigidbody& body, std::uint32_t p) {
  const Proxy& self = proxies_[p];
  if (!self.live || self.is2D || !self.shape.valid || self.shape.kind != ShapeKind::Sphere) return;
  if (self.collider()->isTrigger()) return;
  solids_.clear();
  hash3d_.Query(self.box, ~std::uint32_t{0}, [&](std::uint32_t q) {
    const Proxy& other = proxies_[q];
    if (q == p || other.body || other.collider()->isTrigger()) return;
    solids_.push_back(q);
  });
  std::sort(solids_.begin(), solids_.end(), [&](std::uint32_t a, std::uint32_t b) { return proxies_[a].order < proxies_[b].order; });
  Transform* t = body.transform();
  Vector3 center = self.shape.center;
  const float radius = self.shape.radius;
  for (std::uint32_t q : solids_) {
    auto sink = SpherePenetration(proxies_[q].shape, center, radius);
    if (!sink || sink->distance <= kSkin) continue;
    const Vector3 n = sink->normal;
    const Vector3 out = n * (sink->distance - kSkin);
    center += out;
    t->SetPosition(t->position() + out);
    body.grounded_ = true;
    Vector3 v = body.velocity;
    const float into = Vector3::Dot(v, n);
    if (into >= 0) continue;
    Vector3 along = v - n * into;
    const float bounce = -into * body.bounciness;
    // Friction slows the slide by what pressing into the surface allows.
    const float speed = along.Magnitude();
    const float slow = body.friction * -into;
    along = speed > slow ? along * ((speed - slow) / speed) : Vector3{};
    v = along + n * (bounce < kRestSpeed ? 0.0f : bounce);
    body.velocity = v;
  }
  Sync();
}

}  // namespace engine
