#include "framework/core/text_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "framework/core/string_helper.h"

namespace Zelvo {
namespace {

TEST(StringHelperHash, KnownValues) {
  EXPECT_EQ(StringHelper::Hash(""), 3074457345618258791ull);
  EXPECT_EQ(StringHelper::Hash("abc"), 0x48B0FCD76AD04747ull);
  EXPECT_EQ(StringHelper::Hash("TUTORIAL_026"), 15185570877742751556ull);
  EXPECT_NE(StringHelper::Hash("Count"), StringHelper::Hash("count"));
}

TEST(StringHelperHash, HashesUtf16CodeUnits) {
  // "é" is one UTF-16 unit 0xE9; U+1F436 is the surrogate pair D83D DC36.
  auto step = [](std::uint64_t h, std::uint64_t c) { return (h + c) * StringHelper::kHashFactor; };
  EXPECT_EQ(StringHelper::Hash("\xC3\xA9"), step(StringHelper::kHashSeed, 0xE9));
  EXPECT_EQ(StringHelper::Hash("\xF0\x9F\x90\xB6"),
            step(step(StringHelper::kHashSeed, 0xD83D), 0xDC36));
  // A stray continuation byte counts as one replacement character.
  EXPECT_EQ(StringHelper::Hash("\x80"), step(StringHelper::kHashSeed, 0xFFFD));
}

// The compiler's hash keys names known at compile time; it must agree bit
// for bit with the run-time one, malformed text included.
static_assert(ConstexprTextHash("") == 3074457345618258791ull);
static_assert(ConstexprTextHash("abc") == 0x48B0FCD76AD04747ull);

TEST(StringHelperHash, CompileTimeHashAgreesWithRunTime) {
  const std::string_view texts[] = {
      "", "a", "abc", "abcd", "abcde", "OnNetTransformUpdated", "TUTORIAL_026",
      "\xC3\xA9t\xC3\xA9",              // two-byte characters between ASCII
      "\xE2\x82\xAC 10",                 // three bytes
      "dog \xF0\x9F\x90\xB6!",          // four bytes: a surrogate pair
      "\x80", "\xC3", "ab\xE2\x82",      // stray continuation, cut-off sequences
      "\xC0\xAF", "\xED\xA0\x80",       // overlong, encoded surrogate
      "\xF4\x90\x80\x80", "\xFF\xFE",  // beyond U+10FFFF, never-valid bytes
  };
  for (std::string_view t : texts) EXPECT_EQ(ConstexprTextHash(t), StringHelper::Hash(t)) << t;

  // Random bytes, biased towards the high half so most sequences are odd.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 24), byte(0, 255), high(0x80, 0xFF);
  for (int round = 0; round < 2000; ++round) {
    std::string t;
    for (int i = length(random); i > 0; --i) t += static_cast<char>(i % 3 ? high(random) : byte(random));
    ASSERT_EQ(ConstexprTextHash(t), StringHelper::Hash(t)) << "round " << round;
  }
}

}  // namespace
}  // namespace Zelvo
