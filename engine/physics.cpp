/*
 * Answers ray casts and 2D point tests straight from the collider objects, with no index kept
 * between calls. Each 3D query walks the world's colliders, drops those outside the layer mask,
 * asks the rest for their entry point and sorts what comes back by distance. Shapes are read from
 * the transform at the time of the call, so a moved object needs no update step.
 */
#include "engine/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"

namespace engine {

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

std::optional<RaycastHit> SphereCollider::Raycast(const Ray& ray, float maxDistance) const {
  // A sphere stays a sphere under uneven scale: the largest axis wins, so radius 0.5 with scale
  // (1, -3, 2) becomes 1.5.
  Vector3 s = transform()->lossyScale();
  float r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  Vector3 c = transform()->TransformPoint(center);
  Vector3 oc = ray.origin - c;
  // The quadratic in t has no leading coefficient because the direction is unit length; any other
  // length gives wrong roots. From x = -5 along +x at a unit sphere on the origin: b = -5, cc =
  // 24, disc = 1, so t = 5 - 1 = 4.
  float b = Vector3::Dot(oc, ray.direction);
  float cc = Vector3::Dot(oc, oc) - r * r;
  float disc = b * b - cc;
  if (disc < 0) return std::nullopt;
  if (cc <= 0) return std::nullopt;  // the ray starts inside
  float t = -b - std::sqrt(disc);
  if (t < 0 || t > maxDistance) return std::nullopt;
  RaycastHit hit;
  hit.distance = t;
  hit.point = ray.GetPoint(t);
  hit.normal = (hit.point - c).Normalized();
  hit.collider = const_cast<SphereCollider*>(this);
  return hit;
}

std::optional<RaycastHit> BoxCollider::Raycast(const Ray& ray, float maxDistance) const {
  // Slab test in local space; the map is affine, so the ray parameter is
  // the same in both spaces.
  const Transform* t = transform();
  Vector3 o = t->InverseTransformPoint(ray.origin);
  // Left unnormalised on purpose of the shared parameter: at scale 2 the local direction is 0.5
  // long and local distances halve too, so t comes out in world units.
  Vector3 d = t->InverseTransformPoint(ray.origin + ray.direction) - o;
  Vector3 lo = center - size * 0.5f, hi = center + size * 0.5f;
  float tmin = -1e30f, tmax = 1e30f;
  int axis = -1;
  float sign = 1;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces can't be divided by; it misses unless it already runs
    // between them.
    if (std::fabs(ds[i]) < 1e-12f) {
      if (os[i] < los[i] || os[i] > his[i]) return std::nullopt;
      continue;
    }
    float t1 = (los[i] - os[i]) / ds[i], t2 = (his[i] - os[i]) / ds[i];
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    // The last slab entered is the face that is hit, so its axis and side are kept for the normal.
    // Going along +x the low face is met first, hence sign -1.
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  // tmin < 0: the ray starts inside (or the box is behind it).
  float hitT = tmin;
  if (hitT < 0 || hitT > maxDistance) return std::nullopt;
  RaycastHit hit;
  hit.distance = hitT;
  hit.point = ray.GetPoint(hitT);
  Vector3 n;
  if (axis == 0) n = {sign, 0, 0};
  if (axis == 1) n = {0, sign, 0};
  if (axis == 2) n = {0, 0, sign};
  // A mirrored axis turns its faces inside out.
  const Vector3 ls = t->lossyScale();
  auto sgn = [](float v) { return v < 0 ? -1.0f : 1.0f; };
  n = Vector3::Scale(n, {sgn(ls.x), sgn(ls.y), sgn(ls.z)});
  hit.normal = (t->rotation() * n).Normalized();
  hit.collider = const_cast<BoxCollider*>(this);
  return hit;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  std::vector<RaycastHit> hits;
  for (Collider* c : World::Get().FindObjectsOfType<Collider>()) {
    if (!LayerMask::Contains(layerMask, c->gameObject()->layer())) continue;
    if (auto h = c->Raycast(ray, maxDistance)) hits.push_back(*h);
  }
  // Hits at equal distance may come out in either order.
  std::sort(hits.begin(), hits.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  auto hits = RaycastAll(ray, maxDistance, layerMask);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

bool CircleCollider2D::OverlapPoint(Vector2 point) const {
  Vector3 p = transform()->position();
  Vector3 s = transform()->lossyScale();
  float r = radius * std::max(std::fabs(s.x), std::fabs(s.y));
  Vector2 c{p.x + offset.x * s.x, p.y + offset.y * s.y};
  return (point - c).SqrMagnitude() <= r * r;
}

bool BoxCollider2D::OverlapPoint(Vector2 point) const {
  Vector3 p = transform()->position();
  Vector3 s = transform()->lossyScale();
  Vector2 c{p.x + offset.x * s.x, p.y + offset.y * s.y};
  float hx = std::fabs(size.x * s.x) * 0.5f, hy = std::fabs(size.y * s.y) * 0.5f;
  return std::fabs(point.x - c.x) <= hx && std::fabs(point.y - c.y) <= hy;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
  std::vector<Collider2D*> out;
  for (Collider2D* c : World::Get().FindObjectsOfType<Collider2D>())
    if (LayerMask::Contains(layerMask, c->gameObject()->layer()) && c->OverlapPoint(point))
      out.push_back(c);
  return out;
}

}  // namespace engine
