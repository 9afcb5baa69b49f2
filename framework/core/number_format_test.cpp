/*
 * Checks number formatting against fixed expected strings. Three tests feed tables of value,
 * format and text through ExpectAll into NumberFormat::ToString; the other two work mainly with
 * whole composites through NumberFormat::Format. The last one also watches the log and depends on
 * state that outlives a test: a refused format is logged once per process, so a format it counts
 * must not have been refused earlier.
 */
#include "framework/core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace Zelvo {
namespace {

// The type of the literal picks the kind through FormatArg's implicit constructors: 7 is an
// integer, 1.005 a double, 1.005f a float.
struct Case {
  FormatArg value;
  const char* format;
  const char* text;
};

void ExpectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const char* kind = c.value.kind() == FormatArg::Kind::Integer ? "integer"
                       : c.value.kind() == FormatArg::Kind::Single ? "float"
                                                                    : "double";
    EXPECT_EQ(NumberFormat::ToString(c.value, c.format), c.text)
        << kind << " " << (c.value.kind() == FormatArg::Kind::Integer ? static_cast<double>(c.value.integer()) : c.value.real())
        << " with \"" << c.format << "\"";
  }
}

// The examples of .NET's documentation of the custom numeric formats.
TEST(NumberFormat, TheDocumentedExamplesOfTheDigitPlaceholders) {
  // "#.##" on 0.45678 gives ".46": the value has scale 0, the single place before the point stays
  // unfilled, and '#' writes nothing there. In "[##-##-##]" the characters between placeholders
  // are copied as the digits run on.
  ExpectAll({
      {1234.5678, "00000", "01235"},
      {0.45678, "0.00", "0.46"},
      {123.0, "00000", "00123"},
      {1.2, "0.00", "1.20"},
      {1.2, "00.00", "01.20"},
      {0.56, "0.0", "0.6"},
      {34.5, "00", "35"},
      {1234.5678, "#####", "1235"},
      {0.45678, "#.##", ".46"},
      {1.2, "#.##", "1.2"},
      {123, "#####", "123"},
      {123456, "[##-##-##]", "[12-34-56]"},
      {1234567890, "#", "1234567890"},
      {1234567890, "(###) ###-####", "(123) 456-7890"},
      {0, "##", ""},
      {1234, "##;(##)", "1234"},
      {-1234, "##;(##)", "(1234)"},
      {0, "##;(##);**Zero**", "**Zero**"},
      {0.0, "##;(##);**Zero**", "**Zero**"},
  });
}

// Every format the screens use, with .NET's rounding: half away from zero
// on the float's 7 or the double's 15 significant digits.
TEST(NumberFormat, TheScreensFormatsRoundHalfAwayFromZero) {
  // -0.96f in the sign format keeps one digit; the 6 carries over the 9, leaving "1" with scale 1,
  // and with no decimals left the point goes as well: " -1". 0.123449f is cut at its third
  // decimal, 3, so later digits have no say.
  ExpectAll({
      // "{0:0.##}": prices, skill parameters, the results' shares.
      {500.0f, "0.##", "500"},
      {0.5f, "0.##", "0.5"},
      {2.25, "0.##", "2.25"},
      {0.125, "0.##", "0.13"},
      {1.005, "0.##", "1.01"},   // binary 1.00499999999999989..., 15 digits 1.00500000000000
      {1.005f, "0.##", "1.01"},  // binary 1.00499999523..., 7 digits 1.005000
      {0.123449f, "0.##", "0.12"},
      {99.995, "0.##", "100"},
      {-0.001, "0.##", "0"},
      {-2.345, "0.##", "-2.35"},
      {12.345f * 100.0f, "0.##", "1234.5"},
      // "{0:+0.#; -0.#}": upgrade improvements; the second section writes its own minus.
      {1.25, "+0.#; -0.#", "+1.3"},
      {-1.25, "+0.#; -0.#", " -1.3"},
      {0.0, "+0.#; -0.#", "+0"},
      {0.04, "+0.#; -0.#", "+0"},
      {-0.04, "+0.#; -0.#", "+0"},  // rounds to zero: the first section, no sign
      {3.0f, "+0.#; -0.#", "+3"},
      {-0.96f, "+0.#; -0.#", " -1"},
      // "{0:00}": clock and countdown parts, negative past the end.
      {7, "00", "07"},
      {45, "00", "45"},
      {125, "00", "125"},
      {0, "00", "00"},
      {-5, "00", "-05"},
      {2.5f, "0", "3"},
      {-2.5, "0", "-3"},
      // "{0:0}": stats.
      {612.49f, "0", "612"},
      {612.5f, "0", "613"},
      {0.4f, "0", "0"},
      // "X2": colour channels as hexadecimal.
      {255, "X2", "FF"},
      {10, "X2", "0A"},
      {0, "X2", "00"},
      {4096, "x2", "1000"},
      {-1, "X", "FFFFFFFF"},
  });
}

TEST(NumberFormat, TheDefaultFormIsDotNetsGeneralFormat) {
  // The rows sit on both sides of the switch to E notation: for a double 1e15 has scale 16 and
  // 123456789012345 scale 15, 0.00001 scale -4 and 0.0001 scale -3. The infinity row carries a
  // custom format, because Custom tests for it before reading the pattern.
  ExpectAll({
      {500, "", "500"},
      {-42, "", "-42"},
      {500.0f, "", "500"},
      {0.1f, "", "0.1"},
      {1.0f / 3.0f, "", "0.3333333"},
      {1.0 / 3.0, "", "0.333333333333333"},
      {123456789.0f, "", "1.234568E+08"},
      {1e15, "", "1E+15"},
      {123456789012345.0, "", "123456789012345"},
      {0.0001, "", "0.0001"},
      {0.00001, "", "1E-05"},
      {-0.0, "", "0"},
      {std::numeric_limits<double>::quiet_NaN(), "", "NaN"},
      {-std::numeric_limits<float>::infinity(), "0.##", "-Infinity"},
  });
}

TEST(NumberFormat, CompositeFormatsFillEachItem) {
  EXPECT_EQ(NumberFormat::Format("{0}h {1}min", {5, 7}), "5h 7min");
  EXPECT_EQ(NumberFormat::Format("{0}h", {30}), "30h");
  EXPECT_EQ(NumberFormat::Format("{0}/{1}", {2, 3}), "2/3");
  EXPECT_EQ(NumberFormat::Format("+{0:0}", {41.6f}), "+42");
  EXPECT_EQ(NumberFormat::Format("{0:00}:{1:00}:{2:00}", {3, 7, 45}), "03:07:45");
  // The '%' stands outside the braces and is copied; unquoted inside an item's format it would be
  // refused.
  EXPECT_EQ(NumberFormat::Format("{0:0.##}%", {21.05f}), "21.05%");
  EXPECT_EQ(NumberFormat::Format("{1} then {0}", {1, 2}), "2 then 1");
  // Read from the left: "{{" is a brace, "{0}" the item, "}}" a brace.
  EXPECT_EQ(NumberFormat::Format("{{{0}}}", {9}), "{9}");
  EXPECT_EQ(NumberFormat::Format("[{0,4}|{0,-4}]", {7}), "[   7|7   ]");
  EXPECT_EQ(NumberFormat::Format("no items", {}), "no items");
}

TEST(NumberFormat, WhatItDoesNotWriteIsLoggedOnceAndWrittenPlainly) {
  engine::LogCapture log;
  // The value is a double, so "X2" is refused as well. Rows with a usable item fall back to
  // "1234.5"; rows whose braces or index fail return the composite unchanged.
  const struct {
    const char* composite;
    const char* text;
  } cases[] = {
      {"{0:#,##0}", "1234.5"},     // thousands separator
      {"{0:0%}", "1234.5"},        // percent
      {"{0:0.0E+0}", "1234.5"},    // exponent
      {"{0:F2}", "1234.5"},        // another standard format
      {"{0:X2}", "1234.5"},        // hexadecimal of a fraction
      {"{1}", "{1}"},              // no such value: the composite as it stands
      {"{0", "{0"},
      {"0}", "0}"},
      {"{x}", "{x}"},
  };
  for (const auto& c : cases) {
    // Cleared per row so that each row has to produce its own single warning.
    log.Clear();
    EXPECT_EQ(NumberFormat::Format(c.composite, {1234.5}), c.text) << c.composite;
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u) << c.composite;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "NumberFormat:")) << c.composite;
  }
  // The first row's format again: the text still falls back, without a second warning.
  log.Clear();
  EXPECT_EQ(NumberFormat::Format("{0:#,##0}", {1234.5}), "1234.5");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << "told once per format";
  // Quoted and escaped characters are literal, not specifiers.
  EXPECT_EQ(NumberFormat::ToString(5, "0'%,'"), "5%,");
  EXPECT_EQ(NumberFormat::ToString(5, "0\\%"), "5%");
  EXPECT_EQ(NumberFormat::ToString(5, "0 items"), "5 items");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace Zelvo
