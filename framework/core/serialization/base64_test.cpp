#include "framework/core/serialization/base64.h"

#include <gtest/gtest.h>

namespace Zelvo::Serialization {
namespace {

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

}  // namespace
}  // namespace Zelvo::Serialization
