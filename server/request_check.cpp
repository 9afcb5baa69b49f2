/*
 * Walks a parsed JSON request depth-first and gives the first reason found to refuse it, or
 * nothing. CheckRequestShape starts the walk at depth 0, and a false return unwinds the recursion
 * at once. Object keys are held to the same text checks as string values.
 */
#include "server/request_check.h"

#include <cstdint>

#include "server/server_limits.h"

namespace server {

namespace {

using nlohmann::json;

struct Walk {
  // Running total of string and key bytes, plus one for each other value or container: {"a":[1,2]}
  // comes to 1 + 2 + 1 + 1 = 5.
  std::size_t bytes = 0;
  std::optional<std::string_view> refused;

  bool Text(const std::string& text) {
    bytes += text.size();
    // Size goes first, so a text that is both too long and malformed is reported as "TOO_LARGE"
    // without being scanned.
    if (text.size() > limits::kMaxTextBytes || bytes > limits::kMaxRequestBytes) refused = "TOO_LARGE";
    else if (!IsValidUtf8(text)) refused = "INVALID_UTF8";
    return !refused;
  }

  bool Value(const json& value, int depth) {
    // Tested before descending, which bounds the recursion; a value exactly at the limit still
    // passes.
    if (depth > limits::kMaxRequestDepth) {
      refused = "TOO_DEEP";
      return false;
    }
    if (value.is_string()) return Text(value.get_ref<const std::string&>());
    if (value.is_object()) {
      for (const auto& [key, item] : value.items())
        if (!Text(key) || !Value(item, depth + 1)) return false;
    } else if (value.is_array()) {
      for (const auto& item : value)
        if (!Value(item, depth + 1)) return false;
    }
    // Each value counts at least one byte, as in its text.
    if (++bytes > limits::kMaxRequestBytes) refused = "TOO_LARGE";
    return !refused;
  }
};

}  // namespace

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t extra;
    std::uint32_t cp;
    // C0 and C1 could only start overlong forms, so they fall through to the refusal, and two-byte
    // forms need no range check later.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The bytes left include the lead byte: E7 8A leaves 2 where 3 are needed, and is refused
    // before p[2] is read.
    if (static_cast<std::size_t>(end - p) <= extra) return false;
    for (std::size_t i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E7 8A AC goes 0x7, 0x1CA, 0x72AC.
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += extra + 1;
  }
  return true;
}

std::optional<std::string_view> CheckRequestShape(const json& request) {
  Walk walk;
  walk.Value(request, 0);
  return walk.refused;
}

}  // namespace server
