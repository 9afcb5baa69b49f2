/*
 * Builds label texts by copying the input once from left to right, adding a character after each
 * '<' or swapping names for values.
 */
#include "framework/core/rich_text.h"

namespace Zelvo {

std::string EscapeRichText(std::string_view text) {
  constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '<') out += kZeroWidthSpace;
  }
  return out;
}

std::string FillPlaceholders(std::string_view text, std::initializer_list<Placeholder> values) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const Placeholder* match = nullptr;
    // An empty name would match without moving forward and loop forever. Near the end substr is
    // cut short, so a longer name cannot match.
    for (const Placeholder& p : values)
      if (!p.name.empty() && text.substr(at, p.name.size()) == p.name) {
        match = &p;
        break;
      }
    if (match) {
      out += match->value;
      at += match->name.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace Zelvo
