#pragma once
// The 64-bit text hash that keys the event bus and the localisation tables,
// kept apart from the rest of StringHelper so the bus stays light to include.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zelvo {

inline constexpr std::uint64_t kTextHashSeed = 0x2AAAAAAAAAAAAB67ull;
inline constexpr std::uint64_t kTextHashFactor = 0x2AAAAAAAAAAAAB6Full;

// Hashes the UTF-16 code units of a UTF-8 text (characters beyond the basic
// plane as surrogate pairs), so keys match those made from UTF-16 text:
// h = seed; for each unit c: h = (h + c) * factor, modulo 2^64.
std::uint64_t TextHash(std::string_view utf8);

namespace text_hash_detail {

constexpr std::uint64_t Step(std::uint64_t h, std::uint32_t unit) { return (h + unit) * kTextHashFactor; }

// Folds the character that starts at s[i] into h and returns its length in
// bytes. A malformed byte counts as U+FFFD, as a lenient UTF-8 to UTF-16
// conversion would give.
constexpr std::size_t HashCharacter(std::uint64_t& h, std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) -> std::uint32_t { return static_cast<unsigned char>(s[i + k]); };
  auto cont = [&](std::size_t k) { return i + k < s.size() && (byte(k) & 0xC0) == 0x80; };
  const std::uint32_t c = byte(0);
  if (c < 0x80) {  // ASCII: the code unit is the byte
    h = Step(h, c);
    return 1;
  }
  std::uint32_t cp = 0xFFFD;
  std::size_t len = 1;
  if (c >= 0xC2 && c <= 0xDF && cont(1)) {
    cp = ((c & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    std::uint32_t v = ((c & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) { cp = v; len = 3; }
  } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    std::uint32_t v = ((c & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
                      (byte(3) & 0x3Fu);
    if (v >= 0x10000 && v <= 0x10FFFF) { cp = v; len = 4; }
  }
  if (cp >= 0x10000) {
    cp -= 0x10000;
    h = Step(h, 0xD800 + (cp >> 10));
    h = Step(h, 0xDC00 + (cp & 0x3FF));
  } else {
    h = Step(h, cp);
  }
  return len;
}

}  // namespace text_hash_detail

// The same hash, usable by the compiler: an event name known at compile time
// gets its key without any work at run time.
constexpr std::uint64_t ConstexprTextHash(std::string_view utf8) {
  std::uint64_t h = kTextHashSeed;
  for (std::size_t i = 0; i < utf8.size();) i += text_hash_detail::HashCharacter(h, utf8, i);
  return h;
}

}  // namespace Zelvo
