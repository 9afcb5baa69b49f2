/*
 * Pins exact results of the byte, escaping, wrapping and parsing helpers, then replays stored-data
 * inputs from disk through the ExerciseLoad pass that the fuzz target also runs. The parser tests
 * open an engine::LogCapture before their first call, because they check the logged text as well
 * as the returned value. The corpus test judges a file by its name: a valid_ prefix demands a
 * successful load, while other files may load or be rejected. A record that does not survive its
 * second trip aborts the whole process inside ExerciseLoad instead of failing one assertion.
 */
#include "framework/core/string_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/testing/load_exercise.h"

namespace Zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(StringHelperGetBytes, TakesUtf16CodeUnitsLowByteFirst) {
  // The count is an upper limit without padding: 3 units of a two-unit text give 4 bytes, 3 units
  // of "ABCD" give 6.
  EXPECT_EQ(StringHelper::GetBytes("AB", 3), (Bytes{0x41, 0, 0x42, 0}));
  EXPECT_EQ(StringHelper::GetBytes("ABCD", 3).size(), 6u);
  EXPECT_EQ(StringHelper::GetBytes("ABCD", 0).size(), 8u);
  EXPECT_EQ(StringHelper::GetBytes("ABCD", -1).size(), 8u);
  EXPECT_EQ(StringHelper::GetBytes("\xC3\xA9", -1), (Bytes{0xE9, 0}));
  // A character beyond the basic plane is two code units.
  EXPECT_EQ(StringHelper::GetBytes("\xF0\x9F\x90\xB6", 1), (Bytes{0x3D, 0xD8}));
}

TEST(StringHelperUri, EscapesWithTheTables) {
  struct Case {
    const char* plain;
    const char* escaped;
  } cases[] = {
      {"a b%", "a%20b%25"},
      {"\xC3\xA9", "%E9"},                // é
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},   // the euro sign has no entry
      {"-._~", "-._~"},
      {"{x}", "%7Bx%7D"},
      {"\xC5\xBD\xC5\xBE\xC5\xB8", "%8E%9E%9F"},  // Ž ž Ÿ
      {"\xC3\x97\xC3\xB7", "\xC3\x97\xC3\xB7"},   // × ÷ have no entry
      {"Az09", "Az09"},
  };
  // Both directions run on each row, so a new row must be reversible.
  for (const Case& c : cases) {
    EXPECT_EQ(StringHelper::EscapeUriData(c.plain), c.escaped) << c.plain;
    EXPECT_EQ(StringHelper::UnEscapeUriData(c.escaped), c.plain) << c.escaped;
  }
  EXPECT_EQ(StringHelper::UnEscapeUriData("%2f"), "%2f");
  EXPECT_EQ(StringHelper::UnEscapeUriData("%2D%2"), "%2D%2");
  // Unescaping is a single pass: the "%" that comes out of "%25" does not join the "25" behind it
  // into a new escape.
  EXPECT_EQ(StringHelper::UnEscapeUriData("%2525"), "%25");
  EXPECT_EQ(StringHelper::URLCharsDecoded().size(), 106u);
  EXPECT_EQ(StringHelper::URLCharsEncoded()[0], "%20");
}

TEST(StringHelperFormatText, WrapsAtBlanks) {
  // A blank follows each word and a break is itself a blank plus newline, hence two blanks at the
  // line end: "aa bb " is 6 units long, then come " \n" and "cc ".
  EXPECT_EQ(StringHelper::FormatText("aa bb cc", 6), "aa bb  \ncc ");
  EXPECT_EQ(StringHelper::FormatText("", 5), " ");
  EXPECT_EQ(StringHelper::FormatText("a  b", 10), "a  b ");
  // A word longer than a line still ends up on one line of its own.
  EXPECT_EQ(StringHelper::FormatText("abcdefgh ij", 3), " \nabcdefgh  \nij ");
  EXPECT_EQ(StringHelper::FormatText("ab", 0), " \nab ");
}

TEST(StringHelperFindStringInArray, ComparesOrdinally) {
  std::vector<std::string> words{"one", "Two"};
  EXPECT_TRUE(StringHelper::FindStringInArray("Two", words));
  EXPECT_FALSE(StringHelper::FindStringInArray("two", words));
  EXPECT_FALSE(StringHelper::FindStringInArray("x", {}));
}

TEST(StringHelperParsers, TolerateBadInputWithALogLine) {
  engine::LogCapture log;
  // Without a caller's default, a missing text gives the largest int, not 0.
  EXPECT_EQ(StringHelper::ToInt(std::nullopt), 2147483647);
  EXPECT_EQ(StringHelper::ToInt(" -42 "), -42);
  EXPECT_EQ(StringHelper::ToInt("x", 7), 7);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error cannot convert \"x\" to int "));
  // A number too large for int gives the default rather than a wrapped or clamped value, and its
  // log line has its own wording.
  EXPECT_EQ(StringHelper::ToInt("99999999999", 3), 3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "out of range"));

  EXPECT_FALSE(StringHelper::ToBool(std::nullopt));
  EXPECT_TRUE(StringHelper::ToBool(" TRUE "));
  EXPECT_FALSE(StringHelper::ToBool("False", true));
  // The true here is the default, not a reading of "1", as the error line below shows.
  EXPECT_TRUE(StringHelper::ToBool("1", true));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error cannot convert \"1\" to bool "));

  // NaN is unequal to itself, so the result needs isnan rather than an equality check.
  EXPECT_TRUE(std::isnan(StringHelper::ToFloat("abc")));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error cannot convert \"abc\" to float "));
  EXPECT_FLOAT_EQ(StringHelper::ToFloat("1.5"), 1.5f);
  NumberFormatInfo comma{','};
  EXPECT_FLOAT_EQ(StringHelper::ToFloat("1,5", std::nullopt, &comma), 1.5f);
  // With a comma as separator the point is no longer accepted, so the default 2.0 comes back.
  EXPECT_FLOAT_EQ(StringHelper::ToFloat("1.5", 2.0f, &comma), 2.0f);
}

TEST(StringHelperParsers, Vectors) {
  engine::LogCapture log;
  EXPECT_EQ(StringHelper::ToVector2("(1,2)"), engine::Vector2(1, 2));
  // Parentheses are optional and parts beyond the third are dropped.
  EXPECT_EQ(StringHelper::ToVector3("1,2,3,4"), engine::Vector3(1, 2, 3));
  // This spelling is rejected and gives the zero vector, while blanks after the commas alone, as
  // in the later case, are accepted.
  EXPECT_EQ(StringHelper::ToVector3(" ( 1 , 2.5 , -3 ) "), engine::Vector3(0, 0, 0));
  EXPECT_TRUE(log.Contains("to Vector3 "));
  EXPECT_EQ(StringHelper::ToVector3("(1, 2.5, -3)"), engine::Vector3(1, 2.5f, -3));
  EXPECT_EQ(StringHelper::ToVector2(std::nullopt, engine::Vector2(4, 4)), engine::Vector2(4, 4));
  // A missing vector text is logged even when the caller supplies a default.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error cannot convert null to Vector2 "));
  // Too few parts: logged, and the default comes back.
  EXPECT_EQ(StringHelper::ToVector3("1,2", engine::Vector3(9, 9, 9)), engine::Vector3(9, 9, 9));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error cannot convert \"1,2\" to Vector3 "));
  EXPECT_EQ(StringHelper::ToVector2("a,b"), engine::Vector2());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error cannot convert \"a,b\" to Vector2 "));
}

// Replays the fuzz target's corpus of hostile inputs: each one either loads
// and round-trips or fails with SerializationError; none crashes or hangs.
TEST(StringHelperLoad, SurvivesTheFuzzCorpus) {
  // The macro must be a string literal, since it is joined to the path at compile time. A missing
  // directory makes the iterator throw, which fails the test.
  const std::filesystem::path dir = GLORP_SOURCE_DIR "/framework/core/testdata/string_helper_load_corpus";
  int files = 0, loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Binary mode keeps line-end bytes as stored on every platform.
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    bool ok = Samples::ExerciseLoad(text);
    bool expectOk = entry.path().filename().string().rfind("valid_", 0) == 0;
    if (expectOk) {
      EXPECT_TRUE(ok) << entry.path();
    }
    ++files;
    loaded += ok;
  }
  // An empty directory would otherwise pass without testing anything.
  EXPECT_GT(files, 0);
  EXPECT_GE(loaded, 3);
}

}  // namespace
}  // namespace Zelvo
