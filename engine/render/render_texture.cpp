/*
 * Holds pictures in memory as rows of 32-bit words and draws on them on the CPU. A RenderTexture
 * is filled with Clear and StampDisc; once SetActive has named it, Texture2D::ReadPixels copies a
 * rectangle out of it. Colours become words through Color32, so the drawing and copying loops move
 * whole words and do not look at channels.
 */
#include "engine/render/render_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/log.h"

namespace engine {

namespace {

// Rounds to the nearest step: 0.5 gives 127.5 and so 128. The range tests come first, so lround
// sees only values between 0 and 1 times 255.
std::uint8_t Channel(float v) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

bool SideOk(int side) { return side >= 1 && side <= RenderTexture::kMaxSide; }

// A plain pointer that does not own the texture or keep it alive.
RenderTexture* g_active = nullptr;

}  // namespace

Color32 Color32::From(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Copying bytes keeps r, g, b, a in that order in memory on any machine, though the number
// differs: {1, 2, 3, 4} is 0x04030201 on a little-endian one.
std::uint32_t Color32::Word() const {
  const std::uint8_t bytes[4] = {r, g, b, a};
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

Color32 Color32::FromWord(std::uint32_t word) {
  std::uint8_t bytes[4];
  std::memcpy(bytes, &word, sizeof word);
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Gives null for a refused size, so callers must check the result.
std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, std::string name) {
  if (!SideOk(width) || !SideOk(height)) {
    Log::Error("RenderTexture \"" + name + "\": a size of " + std::to_string(width) + " x " + std::to_string(height) +
               " is refused (each side 1 to " + std::to_string(kMaxSide) + ")");
    return nullptr;
  }
  return std::shared_ptr<RenderTexture>(new RenderTexture(width, height, std::move(name)));
}

RenderTexture::RenderTexture(int width, int height, std::string name)
    : width_(width), height_(height), name_(std::move(name)), pixels_(static_cast<std::size_t>(width) * height, 0) {}

void RenderTexture::Clear(Color32 colour) { std::fill(pixels_.begin(), pixels_.end(), colour.Word()); }

// Sets each pixel whose centre lies strictly inside the circle, one row span at a time. Centre (2,
// 2) with radius 1: in row 1 dy is -0.5 and half 0.866, so x runs from ceil(0.634) = 1 to
// floor(2.366) = 2; row 2 is the same, giving a block of 2 x 2.
void RenderTexture::StampDisc(Vector2 centre, float radius, Color32 colour) {
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius) || radius <= 0) return;
  const double cx = centre.x, cy = centre.y, r2 = static_cast<double>(radius) * radius;
  // The test that decides a pixel; the spans below are only its first guess.
  auto inside = [&](int x, double dy2) {
    const double dx = x + 0.5 - cx;
    return dx * dx + dy2 < r2;
  };
  const int yFrom = std::max(0, static_cast<int>(std::floor(cy - radius - 0.5)));
  const int yTo = std::min(height_ - 1, static_cast<int>(std::ceil(cy + radius - 0.5)));
  const std::uint32_t word = colour.Word();
  for (int y = yFrom; y <= yTo; ++y) {
    const double dy = y + 0.5 - cy;
    const double dy2 = dy * dy;
    // The row range is rounded outwards, so its end rows may miss the disc; this also keeps the
    // square root's argument positive.
    if (dy2 >= r2) continue;
    const double half = std::sqrt(r2 - dy2);
    // Clamped to the texture with one pixel to spare, so the corrections stay in range.
    int x0 = static_cast<int>(std::clamp(std::ceil(cx - half - 0.5), -1.0, static_cast<double>(width_)));
    int x1 = static_cast<int>(std::clamp(std::floor(cx + half - 0.5), -1.0, static_cast<double>(width_)));
    while (x0 <= x1 && !inside(x0, dy2)) ++x0;
    while (x0 - 1 >= 0 && inside(x0 - 1, dy2)) --x0;
    while (x1 >= x0 && !inside(x1, dy2)) --x1;
    while (x1 + 1 < width_ && inside(x1 + 1, dy2)) ++x1;
    // An end may still stand on the spare pixel outside the texture. A disc wholly to the left
    // ends with x0 = 0 and x1 = -1 and draws nothing.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (x0 > x1) continue;
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x0, x1 - x0 + 1, word);
  }
}

RenderTexture* RenderTexture::active() { return g_active; }
void RenderTexture::SetActive(RenderTexture* texture) { g_active = texture; }

// A refused size leaves a 0 x 0 texture without pixels, into which ReadPixels copies nothing.
Texture2D::Texture2D(int width, int height) : width_(0), height_(0) {
  if (!SideOk(width) || !SideOk(height)) {
    Log::Error("Texture2D: a size of " + std::to_string(width) + " x " + std::to_string(height) + " is refused");
    return;
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * height, 0);
}

// Copies only what fits both textures; other pixels here keep their values. With x = -10, width
// 50, destX 0, a source 100 wide and this texture 64 wide, x0 is 0 and x1 is 40, and the 40
// columns land at 10 to 49.
void Texture2D::ReadPixels(int x, int y, int width, int height, int destX, int destY) {
  const RenderTexture* source = RenderTexture::active();
  if (!source) {
    Log::Error("Texture2D::ReadPixels: no render texture is active");
    return;
  }
  // The overlap of the source rectangle with the source and, moved, with this texture.
  const int x0 = std::max({x, 0, x + (0 - destX)});
  const int y0 = std::max({y, 0, y + (0 - destY)});
  const int x1 = std::min({x + width, source->width(), x + (width_ - destX)});
  const int y1 = std::min({y + height, source->height(), y + (height_ - destY)});
  if (x0 >= x1 || y0 >= y1) return;
  const auto from = source->Words();
  for (int row = y0; row < y1; ++row) {
    const auto* in = from.data() + static_cast<std::size_t>(row) * source->width() + x0;
    // Adding the clipped offset, x0 - x, keeps each pixel at the place it would have had without
    // clipping.
    auto* out = pixels_.data() + static_cast<std::size_t>(row - y + destY) * width_ + (x0 - x + destX);
    std::copy_n(in, x1 - x0, out);
  }
}

}  // namespace engine
