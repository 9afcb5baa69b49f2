/*
 * Runs both text functions over tables of inputs and expected results. The escape cases cover
 * complete tags, a placeholder name, a lone '<', doubled ones and characters of several bytes; the
 * fill cases cover repeated, missing and broken names, and values that look like placeholders
 * themselves.
 */
#include "framework/core/rich_text.h"

#include <gtest/gtest.h>

namespace Zelvo {
namespace {

// U+200B ZERO WIDTH SPACE: what the escape puts after each '<'.
constexpr const char* kZw = "\xE2\x80\x8B";

TEST(RichText, AnEscapedTextOpensNoTagAndShowsAsWritten) {
  const struct {
    const char* text;
    // The expected texts start from a std::string because kZw is a pointer, and two pointers
    // cannot be joined with +.
    std::string escaped;
  } cases[] = {
      {"Rex", "Rex"},
      {"", ""},
      {"<b>Rex</b>", std::string("<") + kZw + "b>Rex<" + kZw + "/b>"},
      {"<color=#FF0000FF>Evil</color></b>", std::string("<") + kZw + "color=#FF0000FF>Evil<" + kZw + "/color><" + kZw + "/b>"},
      {"<defeatedusers>", std::string("<") + kZw + "defeatedusers>"},
      {"a < b > c", std::string("a <") + kZw + " b > c"},
      {"<<", std::string("<") + kZw + "<" + kZw},
      {"Niño 🐶", "Niño 🐶"},
  };
  // Besides the exact result, each '<' is checked for the three UTF-8 bytes of the zero-width
  // space behind it, so "<<" needs the space twice.
  for (const auto& c : cases) {
    const std::string escaped = EscapeRichText(c.text);
    EXPECT_EQ(escaped, c.escaped) << c.text;
    // No '<' is followed by anything a tag could start with.
    for (std::size_t at = escaped.find('<'); at != std::string::npos; at = escaped.find('<', at + 1))
      EXPECT_EQ(escaped.compare(at + 1, 3, kZw), 0) << c.text;
  }
}

TEST(RichText, PlaceholdersAreFilledInOnePass) {
  const struct {
    const char* text;
    const char* winner;
    const char* losers;
    const char* filled;
  } cases[] = {
      {"<winneruser> scared <defeatedusers>!", "Ann", "Bob", "Ann scared Bob!"},
      {"<defeatedusers> and <defeatedusers>", "Ann", "Bob", "Bob and Bob"},
      {"no placeholder", "Ann", "Bob", "no placeholder"},
      {"<winneruser>", "", "Bob", ""},
      {"<winneruse <winneruser>>", "Ann", "Bob", "<winneruse Ann>"},
      // What a value holds is never read again as a placeholder.
      {"<winneruser> scared <defeatedusers>!", "<defeatedusers>", "Bob", "<defeatedusers> scared Bob!"},
      {"<winneruser> scared <defeatedusers>!", "Ann", "<winneruser>", "Ann scared <winneruser>!"},
      {"<winneruser>", "<winner<winneruser>user>", "Bob", "<winner<winneruser>user>"},
  };
  // Both names are passed for every case, so a template that uses one or none also shows that
  // unused values leave no trace. In the broken-name case the first '<' matches nothing and is
  // copied, and the scan goes on to the full name inside.
  for (const auto& c : cases)
    EXPECT_EQ(FillPlaceholders(c.text, {{"<winneruser>", c.winner}, {"<defeatedusers>", c.losers}}), c.filled)
        << c.text << " / " << c.winner << " / " << c.losers;
}

}  // namespace
}  // namespace Zelvo
