/*
 * Checks the name rule through CheckName alone, so the decoder and the trimming are exercised by
 * the names fed in. A table pairs typed bytes with the expected problem and trimmed name, and a
 * second test builds the longest name in bytes to tie the code point limit to the byte limit.
 */
#include "wire/player_name.h"

#include <gtest/gtest.h>

#include <string>

namespace wire {
namespace {

TEST(PlayerNameTest, ANameIsTrimmedAndHeldToTheRule) {
  // A hex escape takes in every hex digit after it, so a new row with a letter from a to f right
  // behind one needs its literal split in two.
  const struct {
    std::string typed;
    NameProblem problem;
    std::string name;
  } cases[] = {
      {"Luna", NameProblem::kNone, "Luna"},
      {"  Ann \t", NameProblem::kNone, "Ann"},
      {"Mary Jane", NameProblem::kNone, "Mary Jane"},          // inner spaces stay
      {"\xC2\xA0Pip\xE3\x80\x80", NameProblem::kNone, "Pip"},  // no-break and ideographic spaces trimmed
      {"Ni\xC3\xB1o", NameProblem::kNone, "Ni\xC3\xB1o"},
      {"\xF0\x9F\x90\xB6 Rex", NameProblem::kNone, "\xF0\x9F\x90\xB6 Rex"},  // a dog face and a name
      {std::string(16, 'a'), NameProblem::kNone, std::string(16, 'a')},
      {"", NameProblem::kEmpty, ""},
      {"   ", NameProblem::kEmpty, ""},
      {std::string(17, 'a'), NameProblem::kTooLong, ""},
      {"Lu\nna", NameProblem::kControlCharacter, ""},
      {"Lu\x7Fna", NameProblem::kControlCharacter, ""},
      {"Lu\xC2\x85na", NameProblem::kControlCharacter, ""},  // C1 control
      {"<b>Rex", NameProblem::kAngleBracket, ""},
      {"Rex>", NameProblem::kAngleBracket, ""},
      {"\xC3", NameProblem::kInvalidUtf8, ""},                  // cut sequence
      {"\xC0\xAF", NameProblem::kInvalidUtf8, ""},              // overlong "/"
      {"\xED\xA0\x80", NameProblem::kInvalidUtf8, ""},          // a surrogate
      {"\xF4\x90\x80\x80", NameProblem::kInvalidUtf8, ""},      // past U+10FFFF
      {"\xFFRex", NameProblem::kInvalidUtf8, ""},
  };
  for (const auto& c : cases) {
    const CheckedName checked = CheckName(c.typed);
    // The typed text is printed on failure, as it is what tells the rows apart.
    EXPECT_EQ(checked.problem, c.problem) << c.typed;
    EXPECT_EQ(checked.name, c.name) << c.typed;
    EXPECT_EQ(checked.ok(), c.problem == NameProblem::kNone) << c.typed;
  }
}

TEST(PlayerNameTest, SixteenCodePointsOfFourBytesFitTheByteLimit) {
  std::string longest;
  // Sixteen rounds of four bytes make 64, exactly kMaxNameBytes.
  for (std::size_t i = 0; i < kMaxNameCodePoints; ++i) longest += "\xF0\x9F\x90\xB6";
  EXPECT_EQ(longest.size(), kMaxNameBytes);
  EXPECT_TRUE(CheckName(longest).ok());
  // One more makes 17 code points in 68 bytes, which is refused for its count of code points, as
  // CheckName does not look at the byte limit.
  EXPECT_EQ(CheckName(longest + "\xF0\x9F\x90\xB6").problem, NameProblem::kTooLong);
  // Trimmed spaces do not count.
  EXPECT_TRUE(CheckName("  " + longest + "  ").ok());
}

}  // namespace
}  // namespace wire
