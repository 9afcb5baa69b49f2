#pragma once
// Random ids and tokens: hex text of bytes from the system's secure source.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace server {

// 2 * bytes hex digits; the caller has started libsodium.
inline std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  hex.pop_back();
  return hex;
}

// A seed for a pseudo-random generator from the same source.
inline std::uint64_t RandomSeed() {
  std::uint64_t seed;
  randombytes_buf(&seed, sizeof seed);
  return seed;
}

}  // namespace server
