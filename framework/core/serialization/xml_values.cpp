/*
 * Turns the codec's scalar values into text and back. Formatting returns a view that may point
 * into the caller's buffer, so the text must be used while that buffer lives. Parsing trims XML
 * white space first, accepts a number only if the whole remaining text belongs to it, and reports
 * failure as an empty optional.
 */
#include "framework/core/serialization/xml_values.h"

#include <cmath>
#include <limits>

namespace Zelvo::Xml {

namespace {
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

template <class T>
std::string_view FormatReal(T value, char* buffer) {
  // to_chars would spell these in lower case, so the XML spellings are returned first, as views of
  // literals that leave the buffer untouched.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  auto [end, ec] = std::to_chars(buffer, buffer + 32, value);
  (void)ec;  // 32 chars always hold the shortest form
  for (char* p = buffer; p != end; ++p)
    if (*p == 'e') *p = 'E';
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

// Roughly the decimal exponent of a well-formed number: above zero for a
// number of one or more, at most zero for a fraction. Saturates.
long DecimalMagnitude(std::string_view t) {
  long magnitude = 0;
  bool seenNonZero = false, afterPoint = false;
  std::size_t i = 0;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    char c = t[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!seenNonZero) {
      if (c != '0') {
        seenNonZero = true;
        if (!afterPoint) magnitude = 1;
      } else if (afterPoint) {
        // Zeros between the point and the first other digit lower the result: 0.001 gives -2,
        // while 123.4 gives 3.
        --magnitude;
      }
    } else if (!afterPoint && magnitude < 100000) {
      ++magnitude;
    }
  }
  if (i < t.size()) {
    long exponent = 0;
    bool negative = false;
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) negative = t[j++] == '-';
    // Once past the cap, further digits are skipped, so a very long exponent cannot overflow.
    for (; j < t.size(); ++j)
      if (exponent < 100000) exponent = exponent * 10 + (t[j] - '0');
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

template <class T>
std::optional<T> ParseReal(std::string_view text) {
  text = TrimXmlSpace(text);
  if (text == "INF" || text == "Infinity" || text == "+INF" || text == "+Infinity")
    return std::numeric_limits<T>::infinity();
  if (text == "-INF" || text == "-Infinity") return -std::numeric_limits<T>::infinity();
  if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only digits, one point and an exponent: from_chars would also take
  // "inf", "nan" and hexadecimal forms, which XML does not write.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general);
  // Tested before the range error, so trailing characters make even an overflowing number
  // malformed.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike and leaves the value unset. The magnitude
    // tells them apart: 1e400 gives 1 + 400 = 401 and becomes infinity, 1e-400 gives 1 - 400 =
    // -399 and becomes zero.
    value = DecimalMagnitude(text) > 0 ? std::numeric_limits<T>::infinity() : T(0);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // The sign was cut off before parsing, so it is applied last, to infinities and zeros too.
  return negative ? -value : value;
}
}  // namespace

std::string_view TrimXmlSpace(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view FormatFloat(float value, char* buffer) { return FormatReal(value, buffer); }
std::string_view FormatDouble(double value, char* buffer) { return FormatReal(value, buffer); }

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

std::optional<bool> ParseBool(std::string_view text) {
  // Case matters here: "True" is refused.
  text = TrimXmlSpace(text);
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

}  // namespace Zelvo::Xml
