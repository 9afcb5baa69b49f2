#pragma once
// The compressed form of stored documents: one gzip member (RFC 1952).

#include <cstdint>
#include <span>
#include <vector>

namespace Zelvo::Serialization {

// Inflated documents larger than this are refused, so a small hostile input
// cannot claim unbounded memory.
inline constexpr std::size_t kMaxInflatedBytes = 64u << 20;

std::vector<std::uint8_t> GzipCompress(std::span<const std::uint8_t> bytes);
// Throws SerializationError on a damaged or oversized stream.
std::vector<std::uint8_t> GzipDecompress(std::span<const std::uint8_t> bytes);

// Whether the bytes open a gzip member of the deflate method (1F 8B 08).
inline bool HasGzipMarker(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0x1F && b[1] == 0x8B && b[2] == 0x08;
}

}  // namespace Zelvo::Serialization
