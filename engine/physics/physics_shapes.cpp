#include "engine/physics/physics_shapes.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Component(Vector3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// p in the box's own frame: coordinates along its axes, from its centre.
Vector3 ToBox(const WorldShape& b, Vector3 p) {
  Vector3 d = p - b.center;
  return {Vector3::Dot(d, b.axis[0]), Vector3::Dot(d, b.axis[1]), Vector3::Dot(d, b.axis[2])};
}

Vector3 FromBox(const WorldShape& b, Vector3 local) {
  return b.center + b.axis[0] * local.x + b.axis[1] * local.y + b.axis[2] * local.z;
}

Vector3 ClosestOnBox(const WorldShape& b, Vector3 p) {
  const Vector3 l = ToBox(b, p);
  const Vector3 c{std::clamp(l.x, -b.half.x, b.half.x), std::clamp(l.y, -b.half.y, b.half.y),
                  std::clamp(l.z, -b.half.z, b.half.z)};
  return c == l ? p : FromBox(b, c);  // inside: the point itself, not a rounded copy
}

std::optional<ShapeHit> RaySphere(const WorldShape& s, Vector3 o, Vector3 d, float maxDistance) {
  Vector3 oc = o - s.center;
  float b = Vector3::Dot(oc, d);
  float c = Vector3::Dot(oc, oc) - s.radius * s.radius;
  if (c <= 0) return std::nullopt;  // starts inside
  float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  float t = -b - std::sqrt(disc);
  if (t < 0 || t > maxDistance) return std::nullopt;
  return ShapeHit{t, (o + d * t - s.center).Normalized()};
}

std::optional<ShapeHit> RayBox(const WorldShape& b, Vector3 origin, Vector3 direction,
                               float maxDistance) {
  const Vector3 o = ToBox(b, origin);
  const Vector3 d{Vector3::Dot(direction, b.axis[0]), Vector3::Dot(direction, b.axis[1]),
                  Vector3::Dot(direction, b.axis[2])};
  float tmin = -INFINITY, tmax = INFINITY;
  int axis = -1;
  float sign = 1;
  for (int i = 0; i < 3; ++i) {
    const float oi = Component(o, i), di = Component(d, i), hi = Component(b.half, i);
    if (std::fabs(di) < 1e-12f) {
      if (oi < -hi || oi > hi) return std::nullopt;
      continue;
    }
    float t1 = (-hi - oi) / di, t2 = (hi - oi) / di;
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  // tmin < 0: the ray starts inside, or the box is behind it.
  if (axis < 0 || tmin < 0 || tmin > maxDistance) return std::nullopt;
  return ShapeHit{tmin, b.axis[axis] * sign};
}

// Separating-axis test of two oriented boxes (15 axes).
bool BoxesOverlap(const WorldShape& a, const WorldShape& b) {
  constexpr float kParallel = 1e-6f;
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = Vector3::Dot(a.axis[i], b.axis[j]);
      absR[i][j] = std::fabs(r[i][j]) + kParallel;
    }
  const Vector3 tw = b.center - a.center;
  const float t[3] = {Vector3::Dot(tw, a.axis[0]), Vector3::Dot(tw, a.axis[1]),
                      Vector3::Dot(tw, a.axis[2])};
  const float ea[3] = {a.half.x, a.half.y, a.half.z}, eb[3] = {b.half.x, b.half.y, b.half.z};
  for (int i = 0; i < 3; ++i) {
    float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::fabs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tj) > ra + eb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(tl) > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

void Validate(WorldShape& s) {
  s.valid = Finite(s.center) && std::isfinite(s.radius) && Finite(s.half) && Finite(s.axis[0]) &&
            Finite(s.axis[1]) && Finite(s.axis[2]);
}

Aabb BoundsOf(const WorldShape& s) {
  Vector3 e;
  switch (s.kind) {
    case ShapeKind::Sphere: e = {s.radius, s.radius, s.radius}; break;
    case ShapeKind::Circle2D: e = {s.radius, s.radius, 0}; break;
    case ShapeKind::Box2D: e = {s.half.x, s.half.y, 0}; break;
    case ShapeKind::Box:
      for (int i = 0; i < 3; ++i) {
        const float h = Component(s.half, i);
        e += Vector3{std::fabs(s.axis[i].x), std::fabs(s.axis[i].y), std::fabs(s.axis[i].z)} * h;
      }
      break;
  }
  return {s.center - e, s.center + e};
}

std::optional<ShapeHit> RayShape(const WorldShape& s, Vector3 origin, Vector3 direction,
                                 float maxDistance) {
  if (!s.valid) return std::nullopt;
  switch (s.kind) {
    case ShapeKind::Sphere: return RaySphere(s, origin, direction, maxDistance);
    case ShapeKind::Box: return RayBox(s, origin, direction, maxDistance);
    default: return std::nullopt;
  }
}

Vector3 ClosestPoint(const WorldShape& s, Vector3 p) {
  switch (s.kind) {
    case ShapeKind::Sphere: {
      Vector3 d = p - s.center;
      float m = d.Magnitude();
      if (m <= s.radius || m <= 0) return p;
      return s.center + d * (s.radius / m);
    }
    case ShapeKind::Box: return ClosestOnBox(s, p);
    default: return p;
  }
}

bool SphereOverlaps(const WorldShape& s, Vector3 center, float radius) {
  if (!s.valid) return false;
  switch (s.kind) {
    case ShapeKind::Sphere: {
      const float r = s.radius + radius;
      return (center - s.center).SqrMagnitude() <= r * r;
    }
    case ShapeKind::Box: return (ClosestOnBox(s, center) - center).SqrMagnitude() <= radius * radius;
    default: return false;
  }
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  if (!a.valid || !b.valid) return false;
  if (a.kind == ShapeKind::Sphere) return SphereOverlaps(b, a.center, a.radius);
  if (b.kind == ShapeKind::Sphere) return SphereOverlaps(a, b.center, b.radius);
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) return BoxesOverlap(a, b);
  return false;
}

bool ContainsPoint2D(const WorldShape& s, Vector2 p) {
  if (!s.valid) return false;
  const Vector2 d{p.x - s.center.x, p.y - s.center.y};
  switch (s.kind) {
    case ShapeKind::Circle2D: return d.SqrMagnitude() <= s.radius * s.radius;
    case ShapeKind::Box2D: return std::fabs(d.x) <= s.half.x && std::fabs(d.y) <= s.half.y;
    default: return false;
  }
}

std::optional<float> RayAabb(const Aabb& box, Vector3 origin, Vector3 direction, float maxDistance) {
  float tmin = 0, tmax = maxDistance;
  for (int i = 0; i < 3; ++i) {
    const float o = Component(origin, i), d = Component(direction, i);
    const float lo = Component(box.min, i), hi = Component(box.max, i);
    if (std::fabs(d) < 1e-12f) {
      if (o < lo || o > hi) return std::nullopt;
      continue;
    }
    float t1 = (lo - o) / d, t2 = (hi - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  return tmin;
}

}  // namespace engine
