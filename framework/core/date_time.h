#pragma once
// Calendar times of the game: 100-ns ticks since 0001-01-01 00:00:00 with a
// kind (unspecified, UTC, local), and spans between them. Local times use
// the device clock's zone offset (engine::Time::Clock()), so tests can pin
// both "now" and the zone.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zelvo {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

class TimeSpan {
 public:
  static constexpr std::int64_t TicksPerMillisecond = 10'000;
  static constexpr std::int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
  static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
  constexpr TimeSpan(int hours, int minutes, int seconds)
      : ticks_(hours * TicksPerHour + minutes * TicksPerMinute + seconds * TicksPerSecond) {}

  // Fractional inputs are rounded to the nearest tick.
  static TimeSpan FromDays(double days);
  static TimeSpan FromHours(double hours);
  static TimeSpan FromMinutes(double minutes);
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMilliseconds(double milliseconds);

  constexpr std::int64_t Ticks() const { return ticks_; }
  // Whole components, fractions dropped (toward zero).
  constexpr int Days() const { return static_cast<int>(ticks_ / TicksPerDay); }
  constexpr int Hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
  constexpr int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
  constexpr int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
  constexpr int Milliseconds() const { return static_cast<int>(ticks_ / TicksPerMillisecond % 1000); }
  constexpr double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
  constexpr double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
  constexpr double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
  constexpr double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
  constexpr double TotalMilliseconds() const {
    return static_cast<double>(ticks_) / TicksPerMillisecond;
  }

  constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
  constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
  constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
  constexpr auto operator<=>(const TimeSpan&) const = default;

 private:
  std::int64_t ticks_ = 0;
};

enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
 public:
  static constexpr std::int64_t MinTicks = 0;
  // 9999-12-31 23:59:59.9999999
  static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;
  // Ticks of 1970-01-01 00:00:00.
  static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

  // 0001-01-01 00:00:00, unspecified kind.
  constexpr DateTime() = default;
  // Ticks outside [MinTicks, MaxTicks] are clamped to the range.
  constexpr explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
      : ticks_(Clamp(ticks)), kind_(kind) {}
  // An invalid calendar date gives nullopt.
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0,
                                           int minute = 0, int second = 0, int millisecond = 0,
                                           DateTimeKind kind = DateTimeKind::Unspecified);

  static DateTime MinValue() { return DateTime(MinTicks); }
  static DateTime MaxValue() { return DateTime(MaxTicks); }

  // Now by the device clock, in UTC or in the device's zone.
  static DateTime UtcNow();
  static DateTime Now();

  // A UTC time from milliseconds since 1970-01-01 UTC.
  static DateTime FromUnixMilliseconds(std::int64_t ms);
  // Milliseconds since 1970-01-01 UTC, rounded down; a local or unspecified
  // time is read as local first (as ToUniversalTime does).
  std::int64_t ToUnixMilliseconds() const;
  static DateTime FromUnixSeconds(std::int64_t seconds) { return FromUnixMilliseconds(seconds * 1000); }
  std::int64_t ToUnixSeconds() const;

  // Whole seconds since 0001-01-01 00:00:00 on this time's own clock face.
  std::int64_t SecondsSinceYearOne() const { return ticks_ / TimeSpan::TicksPerSecond; }
  static DateTime FromSecondsSinceYearOne(std::int64_t seconds,
                                          DateTimeKind kind = DateTimeKind::Unspecified) {
    return DateTime(seconds > MaxTicks / TimeSpan::TicksPerSecond ? MaxTicks
                                                                  : seconds * TimeSpan::TicksPerSecond,
                    kind);
  }

  // UTC stays, local and unspecified are read as local.
  DateTime ToUniversalTime() const;
  // Local stays, UTC and unspecified are read as UTC.
  DateTime ToLocalTime() const;
  // The same clock face with another kind.
  constexpr DateTime WithKind(DateTimeKind kind) const { return DateTime(ticks_, kind); }

  // Offset of the device's zone from UTC at a UTC instant, and at a local
  // clock face (the offset in force at that local time).
  static TimeSpan LocalOffsetAtUtc(std::int64_t utcTicks);
  static TimeSpan LocalOffsetAtLocal(std::int64_t localTicks);

  constexpr std::int64_t Ticks() const { return ticks_; }
  constexpr DateTimeKind Kind() const { return kind_; }
  int Year() const;
  int Month() const;
  int Day() const;
  constexpr int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
  constexpr int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
  constexpr int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
  constexpr int Millisecond() const {
    return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000);
  }
  DayOfWeek GetDayOfWeek() const {
    return static_cast<DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
  }
  int DayOfYear() const;
  // Midnight of the same day, same kind.
  constexpr DateTime Date() const {
    return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_);
  }
  constexpr TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  // Arithmetic saturates at the ends of the range and keeps the kind.
  DateTime Add(TimeSpan span) const;
  DateTime AddTicks(std::int64_t ticks) const { return Add(TimeSpan(ticks)); }
  DateTime AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
  DateTime AddSeconds(double s) const { return Add(TimeSpan::FromSeconds(s)); }
  DateTime AddMinutes(double m) const { return Add(TimeSpan::FromMinutes(m)); }
  DateTime AddHours(double h) const { return Add(TimeSpan::FromHours(h)); }
  DateTime AddDays(double d) const { return Add(TimeSpan::FromDays(d)); }
  DateTime operator+(TimeSpan span) const { return Add(span); }
  DateTime operator-(TimeSpan span) const { return Add(-span); }
  // Difference of the clock faces; kinds are not reconciled.
  constexpr TimeSpan operator-(DateTime o) const { return TimeSpan(ticks_ - o.ticks_); }

  // Equal means same ticks and same kind; ordering looks at the ticks only,
  // so a UTC and a local time with one clock face are equivalent, not equal.
  constexpr bool operator==(const DateTime&) const = default;
  constexpr std::weak_ordering operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

  // The stored text form: "yyyy-MM-ddTHH:mm:ss.FFFFFFF" followed by "zzz"
  // (the local offset, "+02:00") for a local time, "Z" for UTC and nothing
  // for the unspecified kind; trailing zeros of the fraction are dropped,
  // the point too when no digit is left.
  std::string ToXmlString() const;
  // Reads that form with 0 to 7 fraction digits (further digits are cut)
  // and "Z" (UTC), an offset (converted to local time) or no suffix
  // (unspecified); white space around it is allowed. A time with an offset
  // is clamped to the range after conversion. nullopt when malformed.
  static std::optional<DateTime> ParseXml(std::string_view text);

 private:
  static constexpr std::int64_t Clamp(std::int64_t t) {
    return t < MinTicks ? MinTicks : t > MaxTicks ? MaxTicks : t;
  }
  std::int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace Zelvo
