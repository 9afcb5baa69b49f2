#pragma once
// Texts for the labels' rich text (engine::Text keeps its markup: "<b>",
// "<color=#RRGGBBAA>" and their closing tags): a player's text shown as
// written, and templates whose placeholders receive such texts.

#include <initializer_list>
#include <string>
#include <string_view>

namespace Zelvo {

// The text with a zero-width space (U+200B) after every '<'. A tag is a '<'
// followed at once by its name or '/', so no tag opens or closes inside the
// escaped text and no placeholder is found in it, while it shows exactly as
// written: the space has no width.
std::string EscapeRichText(std::string_view text);

struct Placeholder {
  std::string_view name;  // as it stands in the template, "<winneruser>"
  std::string_view value;
};

// The template with each placeholder replaced by its value in one pass from
// left to right; what a value holds is never read as a placeholder again. At
// a place where several names match, the first one given wins.
std::string FillPlaceholders(std::string_view text, std::initializer_list<Placeholder> values);

}  // namespace Zelvo
