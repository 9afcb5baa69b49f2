#include "framework/core/text_hash.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Zelvo
