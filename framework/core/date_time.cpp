/*
 * Converts between a single tick count and calendar fields, Unix times and XML text. Calendar work
 * goes through day numbers counted from 1970, shifted by kDaysTo1970 to the year-one origin of the
 * ticks. Conversions between UTC and local time ask the engine clock for the zone offset at call
 * time, so the same local value can give another result after the zone changes. Results are built
 * through the clamping constructor or through Add, which keeps them inside the supported range.
 */
#include "framework/core/date_time.h"

#include <cmath>
#include <limits>

#include "engine/time/time.h"

namespace Zelvo {

namespace {
constexpr std::int64_t kDaysTo1970 = 719'162;  // 0001-01-01 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day is its last day: 2024-02-29 belongs to counting
  // year 2023.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to land in the era below.
  // An era is 400 years, or 146097 days.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 here and February month 11. The 153 stands for the days of five months in the
  // 31, 30, 31, 30, 31 pattern. February 29 gives (153 * 11 + 2) / 5 + 28 = 365, the last
  // zero-based day.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 itself gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// Inverse of DaysFromCivil, with the same March-based years and eras.
constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted in the preceding year, so they get one year back.
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// DateTime ticks are never negative, so plain division already rounds down to the day.
Civil CivilOf(std::int64_t ticks) { return CivilFromDays(ticks / TimeSpan::TicksPerDay - kDaysTo1970); }

// Rounds to the nearest tick, halves away from zero. NaN gives an empty span. The limits are
// tested before the cast because converting a double outside the 64-bit range is undefined.
TimeSpan FromDouble(double value, std::int64_t scale) {
  double t = std::round(value * static_cast<double>(scale));
  if (std::isnan(t)) return TimeSpan();
  if (t < -9.2e18) return TimeSpan(std::numeric_limits<std::int64_t>::min());
  if (t > 9.2e18) return TimeSpan(std::numeric_limits<std::int64_t>::max());
  return TimeSpan(static_cast<std::int64_t>(t));
}

// Rounds toward minus infinity, where / rounds toward zero: -1 by 10000 gives -1, not 0. Instants
// before 1970 depend on this.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

TimeSpan TimeSpan::FromDays(double d) { return FromDouble(d, TicksPerDay); }
TimeSpan TimeSpan::FromHours(double h) { return FromDouble(h, TicksPerHour); }
TimeSpan TimeSpan::FromMinutes(double m) { return FromDouble(m, TicksPerMinute); }
TimeSpan TimeSpan::FromSeconds(double s) { return FromDouble(s, TicksPerSecond); }
TimeSpan TimeSpan::FromMilliseconds(double ms) { return FromDouble(ms, TicksPerMillisecond); }

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index; callers get 0 days for a month that does not exist.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute,
                                            int second, int millisecond, DateTimeKind kind) {
  // Month is tested before DaysInMonth is asked for its length. Hour 24 and second 60 are refused,
  // not carried over.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    return std::nullopt;
  std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                      kDaysTo1970;
  return DateTime(days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                      minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
                      millisecond * TimeSpan::TicksPerMillisecond,
                  kind);
}

int DateTime::Year() const { return CivilOf(ticks_).year; }
int DateTime::Month() const { return CivilOf(ticks_).month; }
int DateTime::Day() const { return CivilOf(ticks_).day; }

int DateTime::DayOfYear() const {
  Civil c = CivilOf(ticks_);
  // Day number minus that of January 1, counted from 1: 2024-02-29 is 31 + 29 = 60.
  return static_cast<int>(ticks_ / TimeSpan::TicksPerDay - kDaysTo1970 - DaysFromCivil(c.year, 1, 1)) + 1;
}

DateTime DateTime::Add(TimeSpan span) const {
  std::int64_t s = span.Ticks();
  // Compared by subtraction, because ticks_ + s could overflow before the constructor had a chance
  // to clamp it.
  if (s > 0 && ticks_ > MaxTicks - s) return DateTime(MaxTicks, kind_);
  if (s < 0 && ticks_ < MinTicks - s) return DateTime(MinTicks, kind_);
  return DateTime(ticks_ + s, kind_);
}

TimeSpan DateTime::LocalOffsetAtUtc(std::int64_t utcTicks) {
  // Rounded down so that an instant just before the epoch keeps its own millisecond.
  std::int64_t ms = FloorDiv(utcTicks - UnixEpochTicks, TimeSpan::TicksPerMillisecond);
  return TimeSpan(engine::Time::Clock().LocalOffsetMinutes(ms) * TimeSpan::TicksPerMinute);
}

TimeSpan DateTime::LocalOffsetAtLocal(std::int64_t localTicks) {
  // The offset whose UTC instant maps back to this clock face; near a zone
  // change the second guess settles on the offset in force after it.
  TimeSpan guess = LocalOffsetAtUtc(localTicks);
  // The first query treats the clock face as UTC and so is off by the offset itself. For 12:00 at
  // +02:00 it asks about 12:00 UTC, and this one about 10:00 UTC, the real instant.
  TimeSpan second = LocalOffsetAtUtc(localTicks - guess.Ticks());
  return second;
}

DateTime DateTime::UtcNow() { return FromUnixMilliseconds(engine::Time::UtcNowUnixMs()); }

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

DateTime DateTime::FromUnixMilliseconds(std::int64_t ms) {
  constexpr std::int64_t kMinMs = -UnixEpochTicks / TimeSpan::TicksPerMillisecond;
  constexpr std::int64_t kMaxMs = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
  // Clamped before the multiplication, which could overflow otherwise. The upper limit is a whole
  // millisecond, so the latest result ends in .999 and not on MaxTicks.
  if (ms < kMinMs) ms = kMinMs;
  if (ms > kMaxMs) ms = kMaxMs;
  return DateTime(UnixEpochTicks + ms * TimeSpan::TicksPerMillisecond, DateTimeKind::Utc);
}

std::int64_t DateTime::ToUnixMilliseconds() const {
  return FloorDiv(ToUniversalTime().ticks_ - UnixEpochTicks, TimeSpan::TicksPerMillisecond);
}

std::int64_t DateTime::ToUnixSeconds() const {
  return FloorDiv(ToUniversalTime().ticks_ - UnixEpochTicks, TimeSpan::TicksPerSecond);
}

DateTime DateTime::ToUniversalTime() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  // The face is relabelled as UTC and then moved back by the offset; Add stops it at the ends of
  // the range.
  return DateTime(ticks_, DateTimeKind::Utc).Add(-LocalOffsetAtLocal(ticks_));
}

DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  return DateTime(ticks_, DateTimeKind::Local).Add(LocalOffsetAtUtc(ticks_));
}

std::string DateTime::ToXmlString() const {
  // Formatted in place, then one string: this runs for every date of a
  // record at every save.
  char buf[40];
  // The longest text is 19 characters of date and time, 8 of fraction and 6 of offset, 33 in
  // total, within the buffer.
  char* p = buf;
  // Writes exactly two digits, so v must be 0 to 99; the year is therefore written in two halves.
  auto two = [&p](int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    p += 2;
  };
  Civil c = CivilOf(ticks_);
  two(c.year / 100);
  two(c.year % 100);
  *p++ = '-';
  two(c.month);
  *p++ = '-';
  two(c.day);
  *p++ = 'T';
  two(Hour());
  *p++ = ':';
  two(Minute());
  *p++ = ':';
  two(Second());
  if (int fraction = static_cast<int>(ticks_ % TimeSpan::TicksPerSecond)) {
    char digits[7];
    // Filled from the right so leading zeros survive: 1 tick becomes 0000001. The fraction is not
    // zero here, which guarantees that the trimming loop below stops.
    for (int i = 6; i >= 0; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    int n = 7;
    while (digits[n - 1] == '0') --n;
    *p++ = '.';
    for (int i = 0; i < n; ++i) *p++ = digits[i];
  }
  if (kind_ == DateTimeKind::Utc) {
    *p++ = 'Z';
  } else if (kind_ == DateTimeKind::Local) {
    std::int64_t minutes = LocalOffsetAtLocal(ticks_).Ticks() / TimeSpan::TicksPerMinute;
    *p++ = minutes < 0 ? '-' : '+';
    // The sign is already written; / and % would otherwise carry it into both parts. -330 becomes
    // 330 and prints as 05:30.
    if (minutes < 0) minutes = -minutes;
    two(static_cast<int>(minutes / 60 % 100));
    *p++ = ':';
    two(static_cast<int>(minutes % 60));
  }
  return std::string(buf, p);
}

std::optional<DateTime> DateTime::ParseXml(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);

  std::size_t pos = 0;
  // Moves pos only when the full count of ASCII digits is there.
  auto digits = [&](int count, int& out) {
    if (pos + static_cast<std::size_t>(count) > text.size()) return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
      char ch = text[pos + static_cast<std::size_t>(i)];
      if (ch < '0' || ch > '9') return false;
      v = v * 10 + (ch - '0');
    }
    pos += static_cast<std::size_t>(count);
    out = v;
    return true;
  };
  // A mismatch leaves pos alone, so this also serves to test for optional parts.
  auto literal = [&](char ch) {
    if (pos >= text.size() || text[pos] != ch) return false;
    ++pos;
    return true;
  };

  int year, month, day, hour, minute, second;
  if (!(digits(4, year) && literal('-') && digits(2, month) && literal('-') && digits(2, day) &&
        literal('T') && digits(2, hour) && literal(':') && digits(2, minute) && literal(':') &&
        digits(2, second)))
    return std::nullopt;
  auto base = FromParts(year, month, day, hour, minute, second);
  if (!base) return std::nullopt;

  std::int64_t fraction = 0;
  if (literal('.')) {
    int count = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the seventh are read but dropped, as a tick is the smallest unit. Short
      // fractions are scaled up below: ".1" becomes 1000000 ticks.
      if (count < 7) fraction = fraction * 10 + (text[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    for (int i = count; i < 7; ++i) fraction *= 10;
  }
  std::int64_t ticks = base->ticks_ + fraction;

  if (pos == text.size()) return DateTime(ticks, DateTimeKind::Unspecified);
  if (literal('Z')) {
    if (pos != text.size()) return std::nullopt;
    return DateTime(ticks, DateTimeKind::Utc);
  }
  // Text is left at this point, since the end was handled above and a failed literal does not move
  // pos.
  char sign = text[pos];
  if (sign != '+' && sign != '-') return std::nullopt;
  ++pos;
  int offH, offM;
  if (!(digits(2, offH) && literal(':') && digits(2, offM)) || pos != text.size() || offH > 14 ||
      offM > 59 || (offH == 14 && offM != 0))
    return std::nullopt;
  std::int64_t offset = (offH * 60 + offM) * TimeSpan::TicksPerMinute * (sign == '-' ? -1 : 1);
  // As a .NET reader does: an instant a few hours outside the range still
  // takes the device's offset, and the result is clamped to the range. The
  // first and last local dates of a zone off UTC are written like this, so
  // refusing them would cost the whole record.
  const std::int64_t utc = ticks - offset;
  // Only the clock query uses the clamped instant; the sum uses the unclamped one. With the device
  // at +09:00, "0001-01-01T00:00:00+09:00" is 9 hours before the range, and adding 9 hours returns
  // exactly tick 0. Clamping first would give 09:00.
  return DateTime(utc + LocalOffsetAtUtc(Clamp(utc)).Ticks(), DateTimeKind::Local);
}

}  // namespace Zelvo
