#pragma once
// Text helpers of the framework: the 64-bit text hash that keys the event bus
// and the localisation tables.

#include <cstdint>
#include <string_view>

namespace Zelvo {

struct StringHelper {
  static constexpr std::uint64_t kHashSeed = 0x2AAAAAAAAAAAAB67ull;
  static constexpr std::uint64_t kHashFactor = 0x2AAAAAAAAAAAAB6Full;

  // Hashes the UTF-16 code units of a UTF-8 text (characters beyond the
  // basic plane as surrogate pairs), so keys match those made from UTF-16.
  static std::uint64_t Hash(std::string_view utf8);
};

}  // namespace Zelvo
