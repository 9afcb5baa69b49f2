/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Utf8ToUtf16 takes code points from
 * DecodeUtf8 and splits those above the basic plane; Utf16ToUtf8 joins the pairs again and writes
 * through AppendUtf8. Lone surrogates pass both ways, while malformed bytes turn into U+FFFD and
 * cannot be recovered.
 */
#include "framework/core/text_encoding.h"

namespace Zelvo {

// The caller must ensure pos < s.size(), because the first byte is read unchecked.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos, bool allowSurrogates) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const std::size_t left = s.size() - pos;
  const unsigned c = p[0];
  if (c < 0x80) {
    ++pos;
    return c;
  }
  auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  // Lead bytes C0 and C1 could only start overlong forms of ASCII, so the range begins at C2.
  if (c >= 0xC2 && c <= 0xDF && cont(1)) {
    pos += 2;
    return ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  }
  if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    char32_t v = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if (v >= 0x800 && (allowSurrogates || v < 0xD800 || v > 0xDFFF)) {
      pos += 3;
      return v;
    }
  } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    char32_t v = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                 (p[3] & 0x3Fu);
    if (v >= 0x10000 && v <= 0x10FFFF) {
      pos += 4;
      return v;
    }
  }
  // Advancing one byte retries the rest: a truncated E2 82 gives two U+FFFD.
  ++pos;
  return 0xFFFD;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string Utf8ToUtf16(std::string_view utf8) { return Utf8ToUtf16(utf8, -1); }

std::u16string Utf8ToUtf16(std::string_view utf8, std::ptrdiff_t limit) {
  std::u16string out;
  // The byte count is a sufficient cap, since no sequence yields more code units than it has
  // bytes.
  const std::size_t cap = limit < 0 ? utf8.size() : static_cast<std::size_t>(limit);
  out.reserve(cap < utf8.size() ? cap : utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size() && out.size() < cap) {
    char32_t cp = DecodeUtf8(utf8, pos, true);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      // The limit may cut a pair. U+1F436 becomes D83D DC36, but only D83D with one unit left.
      if (out.size() < cap) out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t u = utf16[i];
    // An unpaired half skips this step and is written as three bytes.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, u);
  }
  return out;
}

}  // namespace Zelvo
