#pragma once
// Colours as four floats (red, green, blue, alpha), usually in [0, 1].

namespace engine {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }

  // Colours match when their summed squared difference is below 1e-10.
  constexpr bool operator==(Color o) const {
    Color d = *this - o;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
  }

  // Unclamped interpolation.
  static constexpr Color LerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }
  static constexpr Color Lerp(Color x, Color y, float t) {
    return LerpUnclamped(x, y, t < 0 ? 0 : t > 1 ? 1 : t);
  }
};

}  // namespace engine
