/*
 * Answers how world-space shapes meet rays, points, spheres and each other, working from the
 * arguments alone and keeping no state. A query against an oriented box is moved into the box's
 * own frame, while a capsule is reduced to its core segment and the distance is compared with the
 * radius. Validate has to run once a shape is filled in: the valid flag starts out true, and the
 * ray, overlap, penetration and 2D point tests rely on it, whereas BoundsOf and ClosestPoint do
 * not read it. Comparisons are inclusive in the overlap tests, so shapes that just touch count as
 * meeting.
 */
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
  // Three dot products undo the rotation only because the axes are unit length and at right
  // angles; a scaled axis would distort the coordinates and FromBox would no longer be the
  // inverse.
  return {Vector3::Dot(d, b.axis[0]), Vector3::Dot(d, b.axis[1]), Vector3::Dot(d, b.axis[2])};
}

Vector3 FromBox(const WorldShape& b, Vector3 local) {
  return b.center + b.axis[0] * local.x + b.axis[1] * local.y + b.axis[2] * local.z;
}

Vector3 ClosestOnBox(const WorldShape& b, Vector3 p) {
  const Vector3 l = ToBox(b, p);
  // std::clamp needs its lower bound not above its upper one, so the half sizes must not be
  // negative.
  const Vector3 c{std::clamp(l.x, -b.half.x, b.half.x), std::clamp(l.y, -b.half.y, b.half.y),
                  std::clamp(l.z, -b.half.z, b.half.z)};
  return c == l ? p : FromBox(b, c);  // inside: the point itself, not a rounded copy
}

std::optional<ShapeHit> RaySphereAt(Vector3 center, float radius, Vector3 o, Vector3 d, float maxDistance) {
  Vector3 oc = o - center;
  float b = Vector3::Dot(oc, d);
  // With a unit d the quadratic is t*t + 2*b*t + c = 0, so no leading factor appears. For a unit
  // sphere at the origin and a ray from x = -3 along +x, b = -3, c = 8 and disc = 1, giving t = 3
  // - 1 = 2. A d of another length would give wrong distances.
  float c = Vector3::Dot(oc, oc) - radius * radius;
  // An origin exactly on the surface gives c = 0 and also counts as inside, so it reports no hit.
  if (c <= 0) return std::nullopt;  // starts inside
  float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  float t = -b - std::sqrt(disc);
  if (t < 0 || t > maxDistance) return std::nullopt;
  return ShapeHit{t, (o + d * t - center).Normalized()};
}

std::optional<ShapeHit> RaySphere(const WorldShape& s, Vector3 o, Vector3 d, float maxDistance) {
  return RaySphereAt(s.center, s.radius, o, d, maxDistance);
}

// ---- capsules: the segment from SegA to SegB grown by the radius ----

Vector3 SegA(const WorldShape& c) { return c.center - c.axis[0] * c.half.x; }
Vector3 SegB(const WorldShape& c) { return c.center + c.axis[0] * c.half.x; }

Vector3 ClosestOnSegment(const WorldShape& c, Vector3 p) {
  // The projection onto the axis is held within the segment, so points beyond an end map to that
  // end. With half.x = 0 the result is the centre and the capsule acts as a sphere.
  const float s = std::clamp(Vector3::Dot(p - c.center, c.axis[0]), -c.half.x, c.half.x);
  return c.center + c.axis[0] * s;
}

// The closest points of two segments (p1 + s d1, p2 + t d2, s and t in [0, 1]).
float SegmentsDistanceSq(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2) {
  const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  // The squared lengths a and e become divisors below, so segments that have shrunk to a point are
  // handled separately first.
  const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
  float s = 0, t = 0;
  constexpr float kTiny = 1e-12f;
  if (a <= kTiny && e <= kTiny) return r.SqrMagnitude();
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = Vector3::Dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = Vector3::Dot(d1, d2), denom = a * e - b * b;
      // Parallel segments make denom vanish and have many equally close pairs, so s starts at 0
      // and t follows from it. For segments of length 2 crossing at their middles, a = e = 4, b =
      // 0, f = 2 and c = -2, so s = 8 / 16 = 0.5 and t = 0.5.
      s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t falls outside its segment it is pinned to that end, and s must then be solved again
      // for the pinned point, because the earlier s belonged to the unclamped t.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).SqrMagnitude();
}

std::optional<ShapeHit> RayCapsule(const WorldShape& c, Vector3 o, Vector3 d, float maxDistance) {
  const float r2 = c.radius * c.radius;
  if ((ClosestOnSegment(c, o) - o).SqrMagnitude() <= r2) return std::nullopt;  // starts inside
  std::optional<ShapeHit> best;
  // The side: the infinite cylinder, kept where it lies along the segment.
  const Vector3 a = SegA(c), ax = c.axis[0];
  // Removing the part along the axis from both origin and direction turns the side into a circle
  // seen end-on, solved as a quadratic in t.
  const Vector3 op = (o - a) - ax * Vector3::Dot(o - a, ax);
  const Vector3 dp = d - ax * Vector3::Dot(d, ax);
  const float qa = Vector3::Dot(dp, dp), qb = 2 * Vector3::Dot(op, dp), qc = Vector3::Dot(op, op) - r2;
  // A ray parallel to the axis leaves qa near zero and cannot enter through the side, so only the
  // caps are tried.
  if (qa > 1e-12f) {
    const float disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      // Only the nearer root is an entry. From (-5, 0.5, 0) along +x towards an upright capsule of
      // radius 0.5 at the origin, qa = 1, qb = -10 and qc = 24.75, so t = (10 - 1) / 2 = 4.5. An
      // origin within the infinite cylinder but past an end gives a negative t and is left to the
      // caps.
      const float t = (-qb - std::sqrt(disc)) / (2 * qa);
      const float along = Vector3::Dot(o + d * t - a, ax);
      if (t >= 0 && t <= maxDistance && along >= 0 && along <= 2 * c.half.x) {
        const Vector3 p = o + d * t;
        best = ShapeHit{t, (p - (a + ax * along)).Normalized()};
      }
    }
  }
  for (const Vector3 end : {a, SegB(c)}) {
    // The best distance so far becomes the limit, so a cap replaces the side hit only when it is
    // nearer.
    auto h = RaySphereAt(end, c.radius, o, d, best ? best->distance : maxDistance);
    if (h && (!best || h->distance < best->distance)) best = h;
  }
  return best;
}

// A segment and a box: alternate between the nearest points of the two
// (convex sets, so it settles on the closest pair).
float CapsuleBoxDistanceSq(const WorldShape& c, const WorldShape& b) {
  Vector3 p = ClosestOnSegment(c, b.center);
  // Each round can only shorten the distance, and the fixed count bounds the cost. Stopping before
  // it settles leaves a distance that is too large, not too small, so a grazing contact might be
  // missed but a false one is not produced beyond rounding.
  for (int i = 0; i < 12; ++i) p = ClosestOnSegment(c, ClosestOnBox(b, p));
  return (ClosestOnBox(b, p) - p).SqrMagnitude();
}

std::optional<ShapeHit> RayBox(const WorldShape& b, Vector3 origin, Vector3 direction,
                               float maxDistance) {
  const Vector3 o = ToBox(b, origin);
  const Vector3 d{Vector3::Dot(direction, b.axis[0]), Vector3::Dot(direction, b.axis[1]),
                  Vector3::Dot(direction, b.axis[2])};
  // Starting at minus infinity keeps entries behind the origin negative, which is how a start
  // inside is told apart at the end.
  float tmin = -INFINITY, tmax = INFINITY;
  int axis = -1;
  float sign = 1;
  for (int i = 0; i < 3; ++i) {
    const float oi = Component(o, i), di = Component(d, i), hi = Component(b.half, i);
    // A ray parallel to a pair of faces never crosses them: it either stays between them, and the
    // axis sets no limit, or it misses the box. This also avoids dividing by nearly zero.
    if (std::fabs(di) < 1e-12f) {
      if (oi < -hi || oi > hi) return std::nullopt;
      continue;
    }
    float t1 = (-hi - oi) / di, t2 = (hi - oi) / di;
    // Moving along +axis the ray enters by the negative face, so the normal is -axis; the swap
    // means it travels the other way and enters by the positive face.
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
  // Nearly parallel edges give a cross product close to zero, where rounding could pass for a gap.
  // The padding widens the reach slightly, so doubtful cases lean towards overlap.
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
  // Face axes of a: the centres' offset must not exceed a's half size plus b's reach along the
  // axis. Unit boxes 2.01 apart give 2.01 > 1 + 1.000003 and are separate; at 2 they touch.
  for (int i = 0; i < 3; ++i) {
    float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::fabs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tj) > ra + eb[j]) return false;
  }
  // Edge-against-edge axes, the cross products of one axis from each box. They are not normalised,
  // since both sides of the comparison scale alike.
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
  // Every field is checked whatever the kind, so a sphere with an infinite half size is invalid
  // too. Negative sizes pass.
  s.valid = Finite(s.center) && std::isfinite(s.radius) && Finite(s.half) && Finite(s.axis[0]) &&
            Finite(s.axis[1]) && Finite(s.axis[2]);
}

Aabb BoundsOf(const WorldShape& s) {
  Vector3 e;
  switch (s.kind) {
    case ShapeKind::Sphere: e = {s.radius, s.radius, s.radius}; break;
    case ShapeKind::Circle2D: e = {s.radius, s.radius, 0}; break;
    case ShapeKind::Box2D: e = {s.half.x, s.half.y, 0}; break;
    case ShapeKind::Capsule:
      e = Vector3{std::fabs(s.axis[0].x), std::fabs(s.axis[0].y), std::fabs(s.axis[0].z)} * s.half.x +
          Vector3{s.radius, s.radius, s.radius};
      break;
    case ShapeKind::Box:
      // Each axis adds its absolute share to each world direction. A box of half size 1 turned 45
      // degrees about y reaches 0.707 + 0.707 = 1.414 along x.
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
    case ShapeKind::Capsule: return RayCapsule(s, origin, direction, maxDistance);
    default: return std::nullopt;
  }
}

Vector3 ClosestPoint(const WorldShape& s, Vector3 p) {
  switch (s.kind) {
    case ShapeKind::Sphere: {
      Vector3 d = p - s.center;
      float m = d.Magnitude();
      // The second test keeps a zero m from becoming a divisor even if the radius is negative.
      if (m <= s.radius || m <= 0) return p;
      return s.center + d * (s.radius / m);
    }
    case ShapeKind::Box: return ClosestOnBox(s, p);
    case ShapeKind::Capsule: {
      const Vector3 q = ClosestOnSegment(s, p);
      const Vector3 d = p - q;
      const float m = d.Magnitude();
      if (m <= s.radius || m <= 0) return p;
      return q + d * (s.radius / m);
    }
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
    case ShapeKind::Capsule: {
      const float r = s.radius + radius;
      return (ClosestOnSegment(s, center) - center).SqrMagnitude() <= r * r;
    }
    default: return false;
  }
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  // Both flags are checked here because SphereOverlaps receives one of the shapes as a bare centre
  // and radius and cannot see its flag.
  if (!a.valid || !b.valid) return false;
  // Spheres go first, so the pairs left to sort out are boxes and capsules; a pair with a 2D shape
  // ends as false.
  if (a.kind == ShapeKind::Sphere) return SphereOverlaps(b, a.center, a.radius);
  if (b.kind == ShapeKind::Sphere) return SphereOverlaps(a, b.center, b.radius);
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) return BoxesOverlap(a, b);
  if (a.kind == ShapeKind::Capsule && b.kind == ShapeKind::Capsule) {
    const float r = a.radius + b.radius;
    return SegmentsDistanceSq(SegA(a), SegB(a), SegA(b), SegB(b)) <= r * r;
  }
  if (a.kind == ShapeKind::Capsule && b.kind == ShapeKind::Box) return CapsuleBoxDistanceSq(a, b) <= a.radius * a.radius;
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Capsule) return CapsuleBoxDistanceSq(b, a) <= b.radius * b.radius;
  return false;
}

std::optional<ShapeHit> SpherePenetration(const WorldShape& s, Vector3 center, float radius) {
  if (!s.valid) return std::nullopt;
  if (s.kind == ShapeKind::Box) {
    const Vector3 l = ToBox(s, center);
    const bool inside = std::fabs(l.x) <= s.half.x && std::fabs(l.y) <= s.half.y && std::fabs(l.z) <= s.half.z;
    if (inside) {
      int axis = 0;
      float least = INFINITY;
      for (int i = 0; i < 3; ++i) {
        // Room is the distance to the nearer face on this axis. With half size 1, a centre at x =
        // 0.9 and radius 0.25, the room is 0.1 and the depth 0.35, enough to bring the whole
        // sphere out. Ties keep the earlier axis.
        const float room = Component(s.half, i) - std::fabs(Component(l, i));
        if (room < least) {
          least = room;
          axis = i;
        }
      }
      return ShapeHit{least + radius, s.axis[axis] * (Component(l, axis) < 0 ? -1.0f : 1.0f)};
    }
  }
  // Sphere and capsule: from the core (centre or segment); box: from the surface.
  Vector3 core;
  float grow = 0;
  switch (s.kind) {
    case ShapeKind::Sphere: core = s.center, grow = s.radius; break;
    case ShapeKind::Capsule: core = ClosestOnSegment(s, center), grow = s.radius; break;
    case ShapeKind::Box: core = ClosestOnBox(s, center); break;
    default: return std::nullopt;
  }
  const Vector3 d = center - core;
  const float m = d.Magnitude();
  // Exact touching is still a hit, with depth 0.
  if (m > grow + radius) return std::nullopt;
  // When the centre lies on the core there is no direction to divide out, so a fixed unit vector
  // stands in and the normal stays finite.
  const Vector3 n = m > 1e-6f ? d / m : Vector3::Up();
  return ShapeHit{grow + radius - m, n};
}

bool ContainsPoint2D(const WorldShape& s, Vector2 p) {
  if (!s.valid) return false;
  // The shape's z is ignored, and the box test below uses world x and y rather than the shape's
  // axes, as BoundsOf does.
  const Vector2 d{p.x - s.center.x, p.y - s.center.y};
  switch (s.kind) {
    case ShapeKind::Circle2D: return d.SqrMagnitude() <= s.radius * s.radius;
    case ShapeKind::Box2D: return std::fabs(d.x) <= s.half.x && std::fabs(d.y) <= s.half.y;
    default: return false;
  }
}

std::optional<float> RayAabb(const Aabb& box, Vector3 origin, Vector3 direction, float maxDistance) {
  // Starting at 0 instead of minus infinity makes a start inside return 0, and a box behind the
  // origin fails because its tmax is negative.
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
