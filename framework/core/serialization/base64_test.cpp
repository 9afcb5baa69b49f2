/*
 * Checks Base64Encode and Base64Decode against each other and against outside references. Short
 * texts are compared with fixed vectors. Long ones are compared with ReferenceEncode, an encoder
 * written without blocks, so that an error shared by the encoder and the decoder cannot cancel
 * itself out. The random bytes come from a fixed seed, so a failure repeats on the next run.
 */
#include "framework/core/serialization/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Zelvo::Serialization {
namespace {

// Turns a failed decode into a visible marker, so that a failure cannot pass for an empty text,
// which is a valid result for "".
std::string Decoded(std::string_view text) {
  auto bytes = Base64Decode(text);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<failed>");
}

TEST(Base64, EncodesRfc4648Vectors) {
  const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                            {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}, {"\xEF\xBB\xBF", "77u/"}};
  for (auto& c : cases) {
    std::string_view plain = c[0];
    EXPECT_EQ(Base64Encode({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}), c[1]);
    EXPECT_EQ(Decoded(c[1]), plain);
  }
}

TEST(Base64, SkipsWhiteSpaceLikeThePlatformDecoder) {
  EXPECT_EQ(Decoded(" Zm9v\r\nYmFy\t"), "foobar");
  EXPECT_EQ(Decoded("Zm8 ="), "fo");
}

TEST(Base64, RejectsBadAlphabetLengthAndPadding) {
  for (const char* text : {"Zm9", "Zm9vY", "Zm9v*mFy", "Zg=", "Z===", "====", "Zg==Zg==", "Zm=v",
                           "<?xml", "Zm9v-_==", "Zg==x"}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}


// Long texts go through the block loops (sixteen characters at a time); a
// plain per-group encoder and the short tests above are the reference.
std::string ReferenceEncode(const std::vector<std::uint8_t>& in) {
  // One group at a time: "foo" is 0x666F6F, whose top six bits are 25, the index of 'Z'.
  static constexpr char kA[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out += {kA[v >> 18], kA[(v >> 12) & 63], kA[(v >> 6) & 63], kA[v & 63]};
  }
  if (in.size() - i == 1) out += {kA[in[i] >> 2], kA[(in[i] & 3) << 4], '=', '='};
  if (in.size() - i == 2)
    out += {kA[in[i] >> 2], kA[((in[i] & 3) << 4) | (in[i + 1] >> 4)], kA[(in[i + 1] & 15) << 2], '='};
  return out;
}

TEST(Base64, LongTextsOfEveryLengthRoundTripAndABadCharacterAnywhereFails) {
  std::mt19937 random(11);
  for (std::size_t length = 0; length < 200; ++length) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::string text = Base64Encode(bytes);
    ASSERT_EQ(text, ReferenceEncode(bytes)) << length;
    ASSERT_EQ(Base64Decode(text), bytes) << length;
    // A step of 7 shares no factor with 4 or 16, so over a long text the damage reaches every
    // position within a group and within a block.
    for (std::size_t at = 0; at < text.size(); at += 7) {
      for (char bad : {'-', '_', '*', '\x80', '\0'}) {
        std::string damaged = text;
        damaged[at] = bad;
        EXPECT_FALSE(Base64Decode(damaged)) << length << " at " << at;
      }
    }
    if (text.size() > 20) {
      std::string spaced = text;
      // Index 17 lies one character into the second block of sixteen and inside a group, so the
      // white space interrupts both.
      spaced.insert(17, "\r\n ");
      EXPECT_EQ(Base64Decode(spaced), bytes) << length;
    }
  }
}

}  // namespace
}  // namespace Zelvo::Serialization
