#pragma once
// Text forms of the codec's scalar values, as the XML Schema types read
// them: white space around a value is allowed on reading.

#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace Zelvo::Xml {

std::string_view TrimXmlSpace(std::string_view text);

// Shortest text that reads back to the same value, "." as decimal point,
// exponents as "E+20", and "INF", "-INF", "NaN". `buffer` holds 32 chars.
std::string_view FormatFloat(float value, char* buffer);
std::string_view FormatDouble(double value, char* buffer);

// Exponents may be written "E" or "e"; a leading "+" is allowed; numbers
// beyond the range become infinities, as the platform's parser gives them.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

std::optional<bool> ParseBool(std::string_view text);

enum class IntegerParse { Ok, Malformed, OutOfRange };

// Plain decimal with an optional sign.
template <class T>
IntegerParse ParseInteger(std::string_view text, T& out) {
  static_assert(std::is_integral_v<T>);
  text = TrimXmlSpace(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return IntegerParse::Malformed;
  }
  if (text.empty()) return IntegerParse::Malformed;
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec == std::errc::result_out_of_range) {
    // from_chars stops at the end of the digits even when they overflow.
    return end == text.data() + text.size() ? IntegerParse::OutOfRange : IntegerParse::Malformed;
  }
  if (ec != std::errc() || end != text.data() + text.size()) return IntegerParse::Malformed;
  out = value;
  return IntegerParse::Ok;
}

}  // namespace Zelvo::Xml
