/*
 * Supplies the small float value types that the rest of the maths is built from. Operators return
 * new values, while the compound assignments change their left side in place. Quaternions are
 * composed by multiplication and applied to a vector with the same operator; both directions of
 * use assume unit length for a pure rotation. Lengths and normalisation use square roots, so those
 * functions are not constexpr.
 */
#pragma once
// Value types of the engine's maths: vectors and quaternions.
// Conventions follow the engine the game was written for: left-handed,
// y up, Euler angles in degrees applied Z, then X, then Y.

#include <cmath>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // There is no check for zero: a zero divisor gives infinities or NaN under IEEE arithmetic.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  // Compares components exactly, without a tolerance: 0 equals -0, and a NaN component makes a
  // vector unequal even to itself.
  constexpr bool operator==(const Vector2&) const = default;

  float Magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  // Vectors of length 1e-5 or less become zero instead of being divided by a tiny number, so
  // callers can test for zero to detect a missing direction.
  Vector2 Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector2();
  }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Argument order sets the sign: Right cross Up gives Forward, and Up cross Forward gives Right.
  // Swapping the arguments flips the result.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }

  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // Avoids the square root, which is enough for comparing lengths against a squared limit.
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Zero();
  }
};

constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Plain four-component arithmetic; w starts at 0 here, unlike in Quaternion.
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  constexpr bool operator==(const Vector4&) const = default;
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
};

// A rotation stored as axis times sin(half angle) in x, y, z and cos(half angle) in w. The default
// value is the identity.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

  // The product applies the right operand first, so a * b turns a vector by b and then by a. The
  // order matters because rotations generally do not commute.
  constexpr Quaternion operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Rotates a vector.
  constexpr Vector3 operator*(Vector3 v) const {
    // A shortcut for q * v * inverse(q) that needs two cross products. For a 90 degree turn about
    // y and v = (0, 0, 1), t is about (1.414, 0, 0); the sum is (1, 0, 1) + (0, 0, -1) = (1, 0,
    // 0).
    Vector3 q{x, y, z};
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
  }
  // Compares stored components, so q and -q are unequal although they rotate alike. Use Angle to
  // compare rotations.
  constexpr bool operator==(const Quaternion&) const = default;

  // Only the conjugate, which equals the inverse for unit length alone.
  constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }

  // The axis may have any usable length. A near-zero axis leaves only w = cos(half), which is
  // generally not a unit quaternion.
  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.Normalized();
    float half = degrees * 0.5f * 3.14159265358979f / 180.0f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
  }
  // Rotation by Euler angles in degrees, applied Z, then X, then Y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    // Read right to left: the z turn acts first and the y turn last.
    return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) *
           AngleAxis(zDeg, Vector3::Forward());
  }
};

}  // namespace engine
