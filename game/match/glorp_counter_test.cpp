#include "game/match/glorp_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr engine::Color kOrange{1, 140 / 255.0f, 26 / 255.0f, 1};
constexpr engine::Color kBlue{38 / 255.0f, 115 / 255.0f, 1, 1};

TEST(GlorpCounterTest, EachTeamCountsThePixelsOfItsExactColour) {
  const engine::Color between{0.5f, 0.5f, 0.5f, 1};  // 127.5 / 255: no pixel holds it
  const GlorpCounter::TeamWords words = GlorpCounter::WordsOf({kOrange, kBlue, between, kOrange});
  EXPECT_TRUE(words.any[0]);
  EXPECT_TRUE(words.any[1]);
  EXPECT_FALSE(words.any[2]);
  EXPECT_FALSE(words.any[3]);  // the same colour as team 0: counted once, for team 0
  const std::uint32_t orange = engine::Color32::From(kOrange).Word(), blue = engine::Color32::From(kBlue).Word();
  // Lengths around the four-word blocks, so the tail is counted too.
  for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 17u}) {
    std::vector<std::uint32_t> pixels(n, 0);
    int o = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (i % 3 == 0) pixels[i] = orange, ++o;
      if (i % 3 == 1) pixels[i] = blue, ++b;
    }
    std::array<int, 4> counts{};
    GlorpCounter::CountPixels(pixels, words, counts);
    EXPECT_EQ(counts[0], o) << n;
    EXPECT_EQ(counts[1], b) << n;
    EXPECT_EQ(counts[2], 0) << n;
    EXPECT_EQ(counts[3], 0) << n;
  }
}

}  // namespace
