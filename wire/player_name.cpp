/*
 * Decodes the typed bytes into code points, trims white space from both ends and tests what is
 * left. The order of the steps decides which problem is named when a name has several: ill-formed
 * UTF-8 anywhere comes first, then nothing left after trimming, then the first control character
 * or angle bracket, and length last. Each code point keeps its byte offsets, so the accepted name
 * is cut from the original bytes and not encoded again.
 */
#include "wire/player_name.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wire {

namespace {

// The next code point at bytes[at], advancing at; nothing for an ill-formed
// sequence (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> NextCodePoint(std::string_view bytes, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  char32_t cp = 0, least = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // The caller keeps at below bytes.size(), so the subtraction cannot wrap. A sequence cut short
  // by the end of the input stops here, before a byte past the end is read.
  if (bytes.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 B1 starts as 3 and becomes (3 << 6) | 0x31 = 0xF1.
    cp = (cp << 6) | (next & 0x3F);
  }
  // C0 AF decodes to 0x2F, below the 0x80 a two-byte form must reach, so it is refused.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += length;
  return cp;
}

bool IsSpace(char32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// C0, DEL, C1 and the line and paragraph separators.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

CheckedName CheckName(std::string_view typed) {
  struct Point {
    char32_t cp;
    std::size_t begin, end;
  };
  std::vector<Point> points;
  for (std::size_t at = 0; at < typed.size();) {
    const std::size_t begin = at;
    const auto cp = NextCodePoint(typed, at);
    if (!cp) return {{}, NameProblem::kInvalidUtf8};
    points.push_back({*cp, begin, at});
  }
  // Trimming precedes the control check because tab and newline count as both: at the ends they
  // are dropped, inside they are a fault.
  std::size_t first = 0, last = points.size();
  while (first < last && IsSpace(points[first].cp)) ++first;
  while (last > first && IsSpace(points[last - 1].cp)) --last;
  if (first == last) return {{}, NameProblem::kEmpty};
  for (std::size_t i = first; i < last; ++i) {
    if (IsControl(points[i].cp)) return {{}, NameProblem::kControlCharacter};
    if (points[i].cp == '<' || points[i].cp == '>') return {{}, NameProblem::kAngleBracket};
  }
  if (last - first > kMaxNameCodePoints) return {{}, NameProblem::kTooLong};
  return {std::string(typed.substr(points[first].begin, points[last - 1].end - points[first].begin)),
          NameProblem::kNone};
}

std::string_view NameProblemText(NameProblem problem) {
  switch (problem) {
    case NameProblem::kNone: return "";
    case NameProblem::kEmpty: return "EMPTY";
    case NameProblem::kTooLong: return "TOO_LONG";
    case NameProblem::kInvalidUtf8: return "INVALID_UTF8";
    case NameProblem::kControlCharacter: return "CONTROL_CHARACTER";
    case NameProblem::kAngleBracket: return "ANGLE_BRACKET";
  }
  return "";
}

}  // namespace wire
