#pragma once
// Numbers as the screens write them: composite formats such as
// "{0}h {1}min" whose items may carry a number format, "{0:0.##}",
// "{0:+0.#; -0.#}", "{0:00}", "+{0:0}", and the hexadecimal "X2".
//
// The custom formats follow .NET's rules, the invariant culture:
// - "0" is a digit always written, "#" a digit written only when it is
//   significant, "." the decimal point (written only when a digit follows
//   it, or a "0" asks for one); every other character is copied as it
//   stands, text in quotes and a character after '\' as well.
// - The value is rounded to the last placeholder, half away from zero (0.125
//   with "0.##" is 0.13, -2.5 with "0" is -3), after a float has been taken
//   to 7 significant digits and a double to 15, so 1.005 with "0.##" is
//   1.01 although its binary value lies below 1.005.
// - Sections: "positive;negative;zero". With two, the first serves positive
//   values and zero, the second negative ones and writes no minus sign of
//   its own ("+0.#; -0.#" writes -1.25 as " -1.3"); a value that rounds to
//   zero is written by the zero's section ("+0" for -0.04) and never as -0.
// - An empty format writes integers in decimal and floating values as .NET's
//   general format does ("G": 7 significant digits for a float, 15 for a
//   double, E+XX beyond them).
// - "X" and "x" with an optional number of digits write an integer in
//   hexadecimal, upper or lower case, zero-padded (a negative 32-bit value
//   as its two's complement).
//
// Only these: a format with a thousands separator, a percent or per-mille
// sign, an exponent or any other standard letter is refused with one log
// line and the number is written in its default form; so is a composite
// format whose braces do not pair or that names a value it was not given.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace Zelvo {

// One value to format: an integer, a float or a double, as given.
class FormatArg {
 public:
  enum class Kind { Integer, Single, Double };

  template <class T>
    requires std::is_integral_v<T>
  FormatArg(T value) : kind_(Kind::Integer), integer_(static_cast<std::int64_t>(value)) {}  // NOLINT: implicit on purpose
  FormatArg(float value) : kind_(Kind::Single), real_(value) {}                           // NOLINT
  FormatArg(double value) : kind_(Kind::Double), real_(value) {}                          // NOLINT

  Kind kind() const { return kind_; }
  std::int64_t integer() const { return integer_; }
  double real() const { return real_; }

 private:
  Kind kind_;
  std::int64_t integer_ = 0;
  double real_ = 0;
};

struct NumberFormat {
  // The value in one number format ("0.##", "X2"; empty: the default form).
  static std::string ToString(FormatArg value, std::string_view format = {});
  // The composite format with each "{index[,alignment][:format]}" replaced
  // by that value; "{{" and "}}" are literal braces.
  static std::string Format(std::string_view composite, std::initializer_list<FormatArg> values);
};

}  // namespace Zelvo
