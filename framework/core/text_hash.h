#pragma once
// The 64-bit text hash that keys the event bus and the localisation tables,
// kept apart from the rest of StringHelper so the bus stays light to include.

#include <cstdint>
#include <string_view>

namespace Zelvo {

inline constexpr std::uint64_t kTextHashSeed = 0x2AAAAAAAAAAAAB67ull;
inline constexpr std::uint64_t kTextHashFactor = 0x2AAAAAAAAAAAAB6Full;

// Hashes the UTF-16 code units of a UTF-8 text (characters beyond the basic
// plane as surrogate pairs), so keys match those made from UTF-16 text:
// h = seed; for each unit c: h = (h + c) * factor, modulo 2^64.
std::uint64_t TextHash(std::string_view utf8);

}  // namespace Zelvo
