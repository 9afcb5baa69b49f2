#pragma once
// Textures in memory, 8-bit RGBA: a render texture that cameras draw into
// and that keeps what they drew, and a plain texture that reads a render
// texture back. Pixels are rows from the bottom, each one 32-bit word
// holding the bytes red, green, blue, alpha in that order in memory, so a
// colour's word (Color32::Word) can be compared with a pixel directly.
//
// Drawing is a software rasteriser: a flat disc is stamped by filling, row
// by row, the run of pixels whose centres lie strictly inside it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Each channel clamped to 0..1 and rounded to the nearest of 0..255.
  static Color32 From(Color c);
  constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  // The pixel word of this colour.
  std::uint32_t Word() const;
  static Color32 FromWord(std::uint32_t word);
  constexpr bool operator==(const Color32&) const = default;
};

class RenderTexture {
 public:
  // Either side above this is refused (a damaged size, not a texture).
  static constexpr int kMaxSide = 4096;

  // Cleared to transparent black; nothing (logged) for a side below 1 or above kMaxSide.
  static std::shared_ptr<RenderTexture> Create(int width, int height, std::string name = "RenderTexture");

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::span<std::uint32_t> Words() { return pixels_; }
  std::span<const std::uint32_t> Words() const { return pixels_; }
  std::uint32_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  void Clear(Color32 colour);
  // Every pixel whose centre (x + 0.5, y + 0.5) lies strictly closer than
  // radius to centre (in pixels) takes the colour; the rest of the disc
  // outside the texture is cut off.
  void StampDisc(Vector2 centre, float radius, Color32 colour);

  // The render target that reads go to (Texture2D::ReadPixels); none by default.
  static RenderTexture* active();
  static void SetActive(RenderTexture* texture);

 private:
  RenderTexture(int width, int height, std::string name);
  int width_;
  int height_;
  std::string name_;
  std::vector<std::uint32_t> pixels_;
};

// A texture whose pixels code reads: filled from the active render texture.
class Texture2D {
 public:
  // Transparent black; an empty texture for sides out of range (logged).
  Texture2D(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Copies the rectangle (x, y, width, height) of the active render texture
  // to (destX, destY) here; the part outside either texture is left out.
  // Nothing without an active render texture (logged).
  void ReadPixels(int x, int y, int width, int height, int destX, int destY);
  // Makes the pixels read final; the headless engine keeps nothing else.
  void Apply() {}
  std::span<const std::uint32_t> GetPixels32() const { return pixels_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace engine
