/*
 * Turns a number and a .NET-style format string into text. ToString picks one of three writers:
 * General for an empty format, Standard for a letter with digits, Custom for placeholder patterns;
 * a refusal in the latter two falls back to General. Floating values are first reduced to decimal
 * digits plus a scale, so rounding and layout work on characters instead of binary fractions.
 * Format cuts a composite string into items and sends each value through ToString. The one state
 * kept between calls is the mutex-guarded set of formats already logged.
 */
#include "framework/core/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "engine/app/log.h"

namespace Zelvo {

namespace {

// A number as its significant digits: value = 0.d1d2d3... × 10^scale, with
// no leading zeros. No digits is zero.
struct Digits {
  std::string digits;
  // 1234.5 is "12345" with scale 4, 0.05 is "5" with scale -1.
  int scale = 0;
  bool negative = false;
};

// Refusals are logged once per format, so a label redrawn every frame does
// not fill the log.
void Refuse(std::string_view format, std::string_view why) {
  static std::mutex mutex;
  // Entries stay for the life of the process, and the reason is not part of the key: a format
  // refused again for another reason stays silent.
  static std::set<std::string, std::less<>> told;
  std::lock_guard lock(mutex);
  if (told.contains(format)) return;
  told.emplace(format);
  engine::Log::Warning("NumberFormat: \"" + std::string(format) + "\" " + std::string(why) +
                       "; the number is written in its default form");
}

Digits IntegerDigits(std::int64_t value) {
  Digits d;
  d.negative = value < 0;
  // The magnitude of the smallest value does not fit a signed 64-bit integer.
  std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  while (magnitude > 0) {
    d.digits.insert(d.digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  }
  // Taken before the trailing zeros go, since they still count as places: 500 gives scale 3 and
  // then shrinks to "5". Zero leaves no digits and scale 0.
  d.scale = static_cast<int>(d.digits.size());
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The value correctly rounded to `precision` significant digits.
Digits RealDigits(double value, int precision) {
  Digits d;
  d.negative = std::signbit(value);
  if (value == 0) return d;
  char text[64];
  // %e writes one digit before the point, hence precision - 1 after it. 1234.5f at 7 digits
  // becomes "1.234500e+03", read back as "1234500" with scale 3 + 1 = 4.
  std::snprintf(text, sizeof text, "%.*e", precision - 1, std::fabs(value));
  // "d.ddddde+XX"
  const char* p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  d.scale = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

int PrecisionOf(FormatArg::Kind kind) { return kind == FormatArg::Kind::Single ? 7 : 15; }

Digits DigitsOf(const FormatArg& value) {
  return value.kind() == FormatArg::Kind::Integer ? IntegerDigits(value.integer())
                                                  : RealDigits(value.real(), PrecisionOf(value.kind()));
}

// Keeps `pos` digits, the next one rounding half away from zero; drops
// trailing zeros. A value that rounds to nothing is zero, without a sign.
void Round(Digits& d, int pos) {
  // `i` ends as the number of digits kept. A negative `pos` matches no digit, so nothing rounds
  // up: 0.004 at one decimal has pos -1 and becomes zero.
  int i = 0;
  const int size = static_cast<int>(d.digits.size());
  while (i < pos && i < size) ++i;
  // Nines before the rounding digit would turn into trailing zeros, so the carry drops them and
  // raises the digit in front.
  if (i == pos && i < size && d.digits[static_cast<std::size_t>(i)] >= '5') {
    while (i > 0 && d.digits[static_cast<std::size_t>(i - 1)] == '9') --i;
    if (i > 0) {
      ++d.digits[static_cast<std::size_t>(i - 1)];
    } else {
      // The carry ran past the first digit: 99.995 at two decimals is "99995" with scale 2 and
      // becomes "1" with scale 3, which is 100.
      ++d.scale;
      d.digits = "1";
      i = 1;
    }
  } else {
    while (i > 0 && d.digits[static_cast<std::size_t>(i - 1)] == '0') --i;
  }
  d.digits.resize(static_cast<std::size_t>(std::max(i, 0)));
  if (d.digits.empty()) {
    d.scale = 0;
    d.negative = false;
  }
}

bool IsNaNOrInfinite(const FormatArg& value) {
  return value.kind() != FormatArg::Kind::Integer && !std::isfinite(value.real());
}

std::string NaNOrInfinite(double value) {
  // Tested first because NaN < 0 is false and would come out as "Infinity".
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// .NET's general format ("G") at the type's own precision.
std::string General(const FormatArg& value) {
  if (value.kind() == FormatArg::Kind::Integer) return std::to_string(value.integer());
  if (IsNaNOrInfinite(value)) return NaNOrInfinite(value.real());
  const int precision = PrecisionOf(value.kind());
  Digits d = RealDigits(value.real(), precision);
  // RealDigits has already rounded to this precision; what this call adds is taking the sign off
  // minus zero.
  Round(d, precision);
  std::string out = d.negative ? "-" : "";
  int digPos = d.scale;
  bool scientific = false;
  // Scale 7 is the last plain one for a float and 15 for a double; at the small end 0.0001 (scale
  // -3) stays plain and 0.00001 (scale -4) becomes 1E-05.
  if (digPos > precision || digPos < -3) {
    digPos = 1;
    scientific = true;
  }
  std::size_t next = 0;
  auto digit = [&] { return next < d.digits.size() ? d.digits[next++] : '0'; };
  if (digPos > 0) {
    do out += digit();
    while (--digPos > 0);
  } else {
    out += '0';
  }
  if (next < d.digits.size() || digPos < 0) {
    out += '.';
    for (; digPos < 0; ++digPos) out += '0';
    while (next < d.digits.size()) out += d.digits[next++];
  }
  if (scientific) {
    const int exponent = d.scale - 1;
    char text[16];
    std::snprintf(text, sizeof text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += text;
  }
  return out;
}

// A standard format is a letter with at most two digits after it.
bool IsStandard(std::string_view format) {
  if (format.empty() || format.size() > 3) return false;
  const char c = format[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  for (std::size_t i = 1; i < format.size(); ++i)
    if (format[i] < '0' || format[i] > '9') return false;
  return true;
}

std::string Standard(const FormatArg& value, std::string_view format) {
  const char letter = format[0];
  if ((letter != 'X' && letter != 'x') || value.kind() != FormatArg::Kind::Integer) {
    Refuse(format, value.kind() == FormatArg::Kind::Integer || (letter != 'X' && letter != 'x')
                       ? "is a standard format this helper does not write"
                       : "is a hexadecimal format, for whole numbers only");
    return General(value);
  }
  const int width = format.size() > 1 ? std::atoi(std::string(format.substr(1)).c_str()) : 0;
  // Negative values become two's complement: -1 is cut to FFFFFFFF by the mask below, while
  // -2147483649 lies outside 32 bits and keeps all 16 digits.
  std::uint64_t bits = static_cast<std::uint64_t>(value.integer());
  // A value that fits 32 bits is written as the 32-bit integer it would be.
  if (value.integer() >= INT32_MIN && value.integer() <= INT32_MAX) bits &= 0xFFFFFFFFull;
  const char* alphabet = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // A do-while, so that zero still writes one digit.
  do {
    out.insert(out.begin(), alphabet[bits & 0xF]);
    bits >>= 4;
  } while (bits);
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<std::size_t>(width) - out.size(), '0');
  return out;
}

// Where section n (0, 1 or 2) of a custom format starts; the first section
// stands in for one that is missing or empty.
std::size_t FindSection(std::string_view format, int section) {
  if (section == 0) return 0;
  std::size_t src = 0;
  while (src < format.size()) {
    const char ch = format[src++];
    if (ch == '\'' || ch == '"') {
      while (src < format.size() && format[src++] != ch) {
      }
    } else if (ch == '\\') {
      if (src < format.size()) ++src;
    } else if (ch == ';') {
      // At zero, src stands just behind the ';' that opens the wanted section. Returning 0 for an
      // empty or missing one lets Custom see, by section == 0, that the first section is in use
      // and owes the minus sign.
      if (--section != 0) continue;
      if (src < format.size() && format[src] != ';') return src;
      return 0;
    }
  }
  return 0;
}

// What a custom section needs known before it writes.
struct Section {
  // For "#0.0#": digitCount 4, decimalPos 2 (placeholders before the point), firstDigit 1 (index
  // of the first '0'), lastDigit 3 (placeholders up to and including the last '0').
  int digitCount = 0;
  int decimalPos = -1;
  int firstDigit = 0x7FFFFFFF;
  int lastDigit = 0;
  bool unsupported = false;
};

Section Scan(std::string_view format, std::size_t start) {
  Section s;
  for (std::size_t src = start; src < format.size();) {
    const char ch = format[src++];
    if (ch == ';') break;
    switch (ch) {
      case '#':
        ++s.digitCount;
        break;
      case '0':
        if (s.firstDigit == 0x7FFFFFFF) s.firstDigit = s.digitCount;
        ++s.digitCount;
        s.lastDigit = s.digitCount;
        break;
      case '.':
        if (s.decimalPos < 0) s.decimalPos = s.digitCount;
        break;
      case ',':
      case '%':
        s.unsupported = true;
        break;
      case 'E':
      case 'e': {
        std::size_t at = src;
        if (at < format.size() && (format[at] == '+' || format[at] == '-')) ++at;
        // An E counts as an exponent when a '0' follows, with or without a sign between; the 'e'
        // in "0 items" is plain text.
        if (at < format.size() && format[at] == '0') s.unsupported = true;
        break;
      }
      case '\'':
      case '"':
        while (src < format.size() && format[src++] != ch) {
        }
        break;
      case '\\':
        if (src < format.size()) ++src;
        break;
      default:
        // U+2030, the per-mille sign, in UTF-8.
        if (static_cast<unsigned char>(ch) == 0xE2 && format.substr(src, 2) == "\x80\xB0") s.unsupported = true;
        break;
    }
  }
  if (s.decimalPos < 0) s.decimalPos = s.digitCount;
  return s;
}

std::string Custom(const FormatArg& value, std::string_view format) {
  if (IsNaNOrInfinite(value)) return NaNOrInfinite(value.real());
  Digits d = DigitsOf(value);
  std::size_t section = FindSection(format, d.digits.empty() ? 2 : d.negative ? 1 : 0);
  Section s;
  // The section was chosen from the unrounded value; the loop corrects the choice when rounding
  // leaves nothing. The second pass finds no digits and so cannot repeat.
  for (;;) {
    s = Scan(format, section);
    if (s.unsupported) {
      Refuse(format, "uses a separator, percent, per-mille or exponent sign, which this helper does not write");
      return General(value);
    }
    if (!d.digits.empty()) {
      // Keeps the integer digits plus the decimals of this section: -2.345 with "0.##" has scale 1
      // and 3 - 1 decimals, so 3 digits, "235".
      Round(d, d.scale + s.digitCount - s.decimalPos);
      if (d.digits.empty()) {
        const std::size_t zero = FindSection(format, 2);
        if (zero != section) {
          section = zero;
          continue;
        }
      }
    } else {
      d.scale = 0;
      d.negative = false;
    }
    break;
  }
  // From here places are measured from the point: 1 is the units, 0 the tenths, -1 the hundredths.
  // "0.00" gives firstDigit 1 and lastDigit -2: leading zeros are written from place firstDigit
  // down, trailing ones while digPos is above lastDigit.
  int firstDigit = s.firstDigit < s.decimalPos ? s.decimalPos - s.firstDigit : 0;
  int lastDigit = s.lastDigit > s.decimalPos ? s.decimalPos - s.lastDigit : 0;
  int digPos = std::max(d.scale, s.decimalPos);
  // Positive: integer digits with no placeholder of their own (125 with "00" gives 1). Negative:
  // leading places the value does not fill (7 with "00" gives -1).
  int adjust = d.scale - s.decimalPos;
  std::size_t next = 0;
  auto more = [&] { return next < d.digits.size(); };

  std::string out;
  if (d.negative && section == 0) out += '-';
  bool decimalWritten = false;
  for (std::size_t src = section; src < format.size();) {
    const char ch = format[src++];
    if (ch == ';') break;
    if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      // Integer digits beyond the placeholders come before the first one.
      for (; adjust > 0; --adjust, --digPos) out += more() ? d.digits[next++] : '0';
    }
    switch (ch) {
      case '#':
      case '0': {
        char c = 0;
        if (adjust < 0) {
          ++adjust;
          c = digPos <= firstDigit ? '0' : 0;
        } else {
          c = more() ? d.digits[next++] : digPos > lastDigit ? '0' : 0;
        }
        if (c) out += c;
        --digPos;
        break;
      }
      case '.':
        if (digPos != 0 || decimalWritten) break;
        // A point needs a '0' behind it or digits still to come, so 3 with "0.##" is "3".
        if (lastDigit < 0 || (s.decimalPos < s.digitCount && more())) {
          out += '.';
          decimalWritten = true;
        }
        break;
      case '\'':
      case '"':
        while (src < format.size() && format[src] != ch) out += format[src++];
        if (src < format.size()) ++src;
        break;
      case '\\':
        if (src < format.size()) out += format[src++];
        break;
      default:
        out += ch;
        break;
    }
  }
  return out;
}

}  // namespace

std::string NumberFormat::ToString(FormatArg value, std::string_view format) {
  if (format.empty()) return General(value);
  if (IsStandard(format)) return Standard(value, format);
  return Custom(value, format);
}

std::string NumberFormat::Format(std::string_view composite, std::initializer_list<FormatArg> values) {
  // Drops what has been built so far: a bad composite comes back whole, not half filled.
  auto bad = [&](std::string_view why) {
    Refuse(composite, why);
    return std::string(composite);
  };
  std::string out;
  for (std::size_t i = 0; i < composite.size();) {
    const char c = composite[i];
    if (c == '}') {
      if (i + 1 < composite.size() && composite[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      return bad("has a '}' that closes nothing");
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < composite.size() && composite[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    const std::size_t close = composite.find('}', i);
    if (close == std::string_view::npos) return bad("has a '{' that is never closed");
    std::string_view item = composite.substr(i + 1, close - i - 1);
    i = close + 1;
    std::string_view format;
    // The format is cut off before the comma is looked for, so the comma in "{0:#,##0}" belongs to
    // the format and is not read as an alignment.
    if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
      format = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    int alignment = 0;
    if (const std::size_t comma = item.find(','); comma != std::string_view::npos) {
      char* end = nullptr;
      const std::string text(item.substr(comma + 1));
      alignment = static_cast<int>(std::strtol(text.c_str(), &end, 10));
      if (text.empty() || *end) return bad("has an alignment that is no whole number");
      item = item.substr(0, comma);
    }
    if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos || item.size() > 3)
      return bad("has an item that names no value by its number");
    const std::size_t index = static_cast<std::size_t>(std::atoi(std::string(item).c_str()));
    if (index >= values.size()) return bad("names a value it was not given");
    std::string text = ToString(values.begin()[index], format);
    const std::size_t width = static_cast<std::size_t>(std::abs(alignment));
    // Alignment is a minimum width; longer text is not cut. A positive one pads on the left, a
    // negative one on the right.
    if (text.size() < width) {
      if (alignment > 0)
        text.insert(0, width - text.size(), ' ');
      else
        text.append(width - text.size(), ' ');
    }
    out += text;
  }
  return out;
}

}  // namespace Zelvo
