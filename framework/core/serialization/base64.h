#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, one line).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvo::Serialization {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Strict decode: nullopt unless the text, with ASCII white space skipped as
// the platform's decoder does, is whole four-character groups of the
// alphabet with padding only at the end.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace Zelvo::Serialization
