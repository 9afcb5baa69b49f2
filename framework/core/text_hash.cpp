#include "framework/core/text_hash.h"

namespace Zelvo {

namespace {
constexpr std::uint64_t Step(std::uint64_t h, std::uint32_t unit) {
  return (h + unit) * kTextHashFactor;
}

constexpr std::uint64_t K1 = kTextHashFactor;
constexpr std::uint64_t K2 = K1 * K1;
constexpr std::uint64_t K3 = K2 * K1;
constexpr std::uint64_t K4 = K3 * K1;

// Four ASCII units at once: unrolling (h + c) * K four times gives
// h*K^4 + c0*K^4 + c1*K^3 + c2*K^2 + c3*K, whose terms are independent, so
// the dependent chain is one multiply-add per four units.
inline std::uint64_t Step4(std::uint64_t h, const unsigned char* p) {
  return h * K4 + (p[0] * K4 + p[1] * K3) + (p[2] * K2 + p[3] * K1);
}
}  // namespace

std::uint64_t TextHash(std::string_view s) {
  std::uint64_t h = kTextHashSeed;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    if (end - p >= 4 && ((p[0] | p[1] | p[2] | p[3]) & 0x80) == 0) {
      h = Step4(h, p);
      p += 4;
      continue;
    }
    unsigned c = *p;
    if (c < 0x80) {  // ASCII: the code unit is the byte
      h = Step(h, c);
      ++p;
      continue;
    }
    // Decode one UTF-8 sequence; a malformed byte counts as U+FFFD, as a
    // lenient UTF-8 to UTF-16 conversion would give.
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF && cont(1)) {
      cp = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
      std::uint32_t v = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) { cp = v; len = 3; }
    } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      std::uint32_t v = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                        (p[3] & 0x3Fu);
      if (v >= 0x10000 && v <= 0x10FFFF) { cp = v; len = 4; }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      h = Step(h, 0xD800 + (cp >> 10));
      h = Step(h, 0xDC00 + (cp & 0x3FF));
    } else {
      h = Step(h, cp);
    }
    p += len;
  }
  return h;
}

}  // namespace Zelvo
