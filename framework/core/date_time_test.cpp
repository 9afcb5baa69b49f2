/*
 * Checks DateTime and TimeSpan against fixed expected values: calendar fields, Unix times, zone
 * conversion, XML text and saturating arithmetic. The tests share a fixture that installs a manual
 * clock, because local conversions read the zone from the global engine clock. Tests that need
 * another zone change it on that clock before calling the code, and one swaps in the system clock
 * to use real zone data. Table-driven tests print the failing text, or compare it, so a broken row
 * can be found.
 */
#include "framework/core/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/time/time.h"

namespace Zelvo {
namespace {

// Pins the zone to 120 minutes ahead of UTC before each test. The clock is global, so TearDown has
// to replace it or the setting would leak into later tests. The pointer is kept so that a test can
// move the time or the zone midway.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_ = std::make_shared<engine::ManualClock>(0, 120); engine::Time::SetClock(clock_); }
  void TearDown() override { engine::Time::SetClock(nullptr); }
  std::shared_ptr<engine::ManualClock> clock_;
};

// Dereferences the optional unchecked, so the parts must form a valid date.
DateTime At(int y, int mo, int d, int h, int mi, int s, DateTimeKind k = DateTimeKind::Unspecified) {
  return *DateTime::FromParts(y, mo, d, h, mi, s, 0, k);
}

TEST_F(DateTimeTest, TicksCountFromYearOne) {
  EXPECT_EQ(At(1970, 1, 1, 0, 0, 0).Ticks(), DateTime::UnixEpochTicks);
  // The last millisecond starts 9999 ticks before the end of the range, as one millisecond is
  // 10000 ticks.
  EXPECT_EQ((*DateTime::FromParts(9999, 12, 31, 23, 59, 59, 999)).Ticks() + 9999, DateTime::MaxTicks);
  DateTime t = At(2024, 2, 29, 13, 45, 30);
  EXPECT_EQ(t.Year(), 2024);
  EXPECT_EQ(t.Month(), 2);
  EXPECT_EQ(t.Day(), 29);
  EXPECT_EQ(t.Hour(), 13);
  EXPECT_EQ(t.Minute(), 45);
  EXPECT_EQ(t.Second(), 30);
  // 31 days of January plus 29.
  EXPECT_EQ(t.DayOfYear(), 60);
  EXPECT_EQ(t.GetDayOfWeek(), DayOfWeek::Thursday);
  // Tick 0 is a Monday, which is why GetDayOfWeek adds 1 to the day number before taking it modulo
  // 7.
  EXPECT_EQ(DateTime().GetDayOfWeek(), DayOfWeek::Monday);
  // Century years are leap years only when divisible by 400, so 1900 fails and 2000 passes. Year 0
  // lies before the range.
  EXPECT_FALSE(DateTime::FromParts(2023, 2, 29));
  EXPECT_FALSE(DateTime::FromParts(1900, 2, 29));
  EXPECT_TRUE(DateTime::FromParts(2000, 2, 29));
  EXPECT_FALSE(DateTime::FromParts(0, 1, 1));
}

TEST_F(DateTimeTest, UnixMillisecondsAndSeconds) {
  DateTime t = DateTime::FromUnixMilliseconds(1'700'000'000'123);
  EXPECT_EQ(t.Kind(), DateTimeKind::Utc);
  EXPECT_EQ(t.ToUnixMilliseconds(), 1'700'000'000'123);
  // The 123 milliseconds are dropped by the division.
  EXPECT_EQ(t.ToUnixSeconds(), 1'700'000'000);
  EXPECT_EQ(t.ToXmlString(), "2023-11-14T22:13:20.123Z");
  // Before 1970 the division rounds down.
  EXPECT_EQ(DateTime(DateTime::UnixEpochTicks - 1, DateTimeKind::Utc).ToUnixMilliseconds(), -1);
  // One tick before the epoch belongs to second -1; truncation would report 0.
  EXPECT_EQ(DateTime(DateTime::UnixEpochTicks - 1, DateTimeKind::Utc).ToUnixSeconds(), -1);
  EXPECT_EQ(At(1, 1, 1, 0, 1, 5).SecondsSinceYearOne(), 65);
  EXPECT_EQ(DateTime::FromSecondsSinceYearOne(65).Minute(), 1);
  // Far ends saturate.
  EXPECT_EQ(DateTime::FromUnixMilliseconds(INT64_MAX).Ticks() / 10000, DateTime::MaxTicks / 10000);
  // The lower end is exact because the epoch lies a whole number of milliseconds after year one.
  // The upper check above divides by 10000 since the last partial millisecond cannot be reached
  // from a millisecond count.
  EXPECT_EQ(DateTime::FromUnixMilliseconds(INT64_MIN).Ticks(), 0);
}

TEST_F(DateTimeTest, LocalTimesFollowTheDeviceZone) {
  DateTime utc = DateTime::FromUnixMilliseconds(0);
  DateTime local = utc.ToLocalTime();
  EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  EXPECT_EQ(local.Hour(), 2);
  // Equality covers the kind too, so this also proves that the result is marked UTC.
  EXPECT_EQ(local.ToUniversalTime(), utc);
  EXPECT_EQ(local.ToUnixMilliseconds(), 0);
  // Unspecified is read as local by ToUniversalTime, as UTC by ToLocalTime.
  DateTime plain(utc.Ticks());
  // Midnight read as local time at +02:00 is 22:00 UTC on the day before.
  EXPECT_EQ(plain.ToUniversalTime().Hour(), 22);
  EXPECT_EQ(plain.ToLocalTime().Hour(), 2);
  // 86'400'000 ms is exactly one day, so UTC is at midnight again and the local clock shows 02:00.
  clock_->SetUtcNowUnixMs(86'400'000);
  EXPECT_EQ(DateTime::UtcNow(), DateTime::FromUnixMilliseconds(86'400'000));
  EXPECT_EQ(DateTime::Now().Hour(), 2);
  EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
}

TEST_F(DateTimeTest, FormatsEachKind) {
  DateTime base = At(2024, 3, 5, 7, 8, 9);
  // extraTicks is added to base to form the fraction: 1230000 ticks are 0.123 s. The offset shows
  // up in the text only for the local kind. A local time at offset zero must print +00:00 and not
  // Z, or it would be read back as UTC.
  struct Case {
    std::int64_t extraTicks;
    DateTimeKind kind;
    int offsetMinutes;
    const char* text;
  } cases[] = {
      {0, DateTimeKind::Unspecified, 0, "2024-03-05T07:08:09"},
      {0, DateTimeKind::Utc, 0, "2024-03-05T07:08:09Z"},
      {1, DateTimeKind::Utc, 0, "2024-03-05T07:08:09.0000001Z"},
      {1230000, DateTimeKind::Unspecified, 0, "2024-03-05T07:08:09.123"},
      {9999999, DateTimeKind::Utc, 0, "2024-03-05T07:08:09.9999999Z"},
      {0, DateTimeKind::Local, 120, "2024-03-05T07:08:09+02:00"},
      {5000000, DateTimeKind::Local, -330, "2024-03-05T07:08:09.5-05:30"},
      {0, DateTimeKind::Local, 0, "2024-03-05T07:08:09+00:00"},
  };
  for (const Case& c : cases) {
    // Set before formatting, because ToXmlString asks the clock for the offset when it runs.
    clock_->SetLocalOffsetMinutes(c.offsetMinutes);
    EXPECT_EQ(DateTime(base.Ticks() + c.extraTicks, c.kind).ToXmlString(), c.text);
  }
}

TEST_F(DateTimeTest, ParsesTheStoredForms) {
  clock_->SetLocalOffsetMinutes(60);
  DateTime base = At(2024, 3, 5, 7, 8, 9);
  // The ticks are those of the resulting clock face. In the last row 07:08:09-02:30 is 09:38:09
  // UTC and 10:38:09 at +01:00, which is 3 hours 30 minutes after base.
  struct Case {
    const char* text;
    std::int64_t ticks;
    DateTimeKind kind;
  } cases[] = {
      {"2024-03-05T07:08:09", base.Ticks(), DateTimeKind::Unspecified},
      {" 2024-03-05T07:08:09Z\n", base.Ticks(), DateTimeKind::Utc},
      {"2024-03-05T07:08:09.1Z", base.Ticks() + 1000000, DateTimeKind::Utc},
      {"2024-03-05T07:08:09.1234567", base.Ticks() + 1234567, DateTimeKind::Unspecified},
      {"2024-03-05T07:08:09.123456789Z", base.Ticks() + 1234567, DateTimeKind::Utc},
      // An offset is converted to the device's local time (+01:00 here).
      {"2024-03-05T07:08:09+01:00", base.Ticks(), DateTimeKind::Local},
      {"2024-03-05T07:08:09-02:30", base.Ticks() + 3 * TimeSpan::TicksPerHour + 30 * TimeSpan::TicksPerMinute,
       DateTimeKind::Local},
  };
  for (const Case& c : cases) {
    auto parsed = DateTime::ParseXml(c.text);
    // Stops the test here on failure, as the lines below dereference the result.
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->Ticks(), c.ticks) << c.text;
    EXPECT_EQ(parsed->Kind(), c.kind) << c.text;
  }
}

TEST_F(DateTimeTest, RejectsMalformedDates) {
  // The strings break different rules: a missing time, a space in place of T, fields out of range,
  // a point without digits, text left over, and a short or too large offset. "0000" has the right
  // shape but is refused by FromParts; "10000" fails because a fifth digit stands where the dash
  // belongs. The full-width digits are not ASCII bytes.
  for (const char* text :
       {"", "2024-03-05", "2024-03-05 07:08:09", "2024-13-05T07:08:09", "2024-03-32T07:08:09",
        "2024-03-05T24:00:00", "2024-03-05T07:60:09", "2024-03-05T07:08:60", "2024-03-05T07:08:09.",
        "2024-03-05T07:08:09ZZ", "2024-03-05T07:08:09+1:00", "2024-03-05T07:08:09+15:00",
        "0000-01-01T00:00:00", "10000-01-01T00:00:00", "2024-03-05T07:08:09+01:00x",
        "２０２４-03-05T07:08:09"}) {
    EXPECT_FALSE(DateTime::ParseXml(text)) << text;
  }
}

// A time with an offset whose instant, or whose local clock face, falls
// outside the range is clamped as a .NET reader does, never refused: the
// game writes such dates itself (the first and last dates in a zone east or
// west of UTC) and must read its own record back.
TEST_F(DateTimeTest, DatesWithAnOffsetAtTheEndsOfTheRangeAreClamped) {
  const std::int64_t hour = TimeSpan::TicksPerHour;
  // zoneMinutes is the device's offset, which may differ from the one in the text. For 03:00+14:00
  // read at +09:00 the instant is 11 hours before the range; adding 9 hours still leaves -2, so
  // the result is MinTicks. For 10:00+09:00 the instant is 01:00 UTC and the result is exactly 10
  // hours.
  struct Case {
    int zoneMinutes;
    const char* text;
    std::int64_t ticks;
  } cases[] = {
      // The instant is before the range: read on the local clock face.
      {9 * 60, "0001-01-01T00:00:00+09:00", DateTime::MinTicks},
      {0, "0001-01-01T00:00:00+01:00", DateTime::MinTicks},
      {9 * 60, "0001-01-01T03:00:00+14:00", DateTime::MinTicks},
      // The instant is after the range.
      {-5 * 60, "9999-12-31T23:59:59.9999999-05:00", DateTime::MaxTicks},
      {0, "9999-12-31T23:59:59-01:00", DateTime::MaxTicks},
      // The instant is in range, its local clock face is not.
      {9 * 60, "9999-12-31T20:00:00+00:00", DateTime::MaxTicks},
      {-5 * 60, "0001-01-01T02:00:00+00:00", DateTime::MinTicks},
      // Near the ends but inside: exact.
      {9 * 60, "0001-01-01T10:00:00+09:00", 10 * hour},
  };
  for (const Case& c : cases) {
    clock_->SetLocalOffsetMinutes(c.zoneMinutes);
    auto parsed = DateTime::ParseXml(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->Ticks(), c.ticks) << c.text;
    EXPECT_EQ(parsed->Kind(), DateTimeKind::Local) << c.text;
  }
  // The first and the last local dates round-trip in zones on either side.
  for (int zone : {9 * 60, -5 * 60, 14 * 60, -12 * 60}) {
    clock_->SetLocalOffsetMinutes(zone);
    // The kind is Local so that an offset gets written. East of UTC the first date, and west of it
    // the last, has an instant outside the range, yet must come back on the same tick.
    for (DateTime d : {DateTime(DateTime::MinTicks, DateTimeKind::Local), DateTime(DateTime::MaxTicks, DateTimeKind::Local)}) {
      const auto back = DateTime::ParseXml(d.ToXmlString());
      ASSERT_TRUE(back) << d.ToXmlString();
      EXPECT_EQ(*back, d) << d.ToXmlString();
    }
  }
}

// Before 1920 Kathmandu kept +05:41:16. A .NET writer cuts the seconds off
// the distance from the zone's standard offset (+05:45), so it writes and
// reads +05:42; the record must agree with it both ways.
TEST_F(DateTimeTest, AZoneOffsetWithSecondsIsTheMinutesADotNetWriterGives) {
  // Switches the process to a named time zone for the life of the object. The destructor restores
  // it even when an ASSERT leaves the test early.
  struct Zone {
    std::optional<std::string> before;
    explicit Zone(const char* name) {
      // Copied into a string, since setenv may invalidate the pointer from getenv. The optional
      // keeps an unset TZ apart from an empty one.
      if (const char* tz = std::getenv("TZ")) before = tz;
      setenv("TZ", name, 1);
      // The C library has to be told to read TZ again.
      tzset();
    }
    ~Zone() {
      if (before)
        setenv("TZ", before->c_str(), 1);
      else
        unsetenv("TZ");
      tzset();
    }
  } zone("Asia/Kathmandu");
  // The manual clock has one offset for every instant, so historical offsets need the real one.
  engine::Time::SetClock(nullptr);  // the system clock, in that zone

  const DateTime local = At(1900, 1, 1, 0, 0, 0, DateTimeKind::Local);
  EXPECT_EQ(local.ToXmlString(), "1900-01-01T00:00:00+05:42");
  const std::optional<DateTime> read = DateTime::ParseXml("1900-01-01T00:00:00+05:42");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, local);
  // Midnight minus 5:42 is 18:18 on the day before.
  EXPECT_EQ(read->ToUniversalTime(), At(1899, 12, 31, 18, 18, 0, DateTimeKind::Utc));
  EXPECT_EQ(At(1900, 1, 1, 0, 0, 0, DateTimeKind::Utc).ToLocalTime().ToXmlString(), "1900-01-01T05:42:00+05:42");
  // Whole-minute offsets are as they were.
  EXPECT_EQ(At(1950, 6, 1, 12, 0, 0, DateTimeKind::Local).ToXmlString(), "1950-06-01T12:00:00+05:30");
  EXPECT_EQ(At(2024, 6, 1, 12, 0, 0, DateTimeKind::Local).ToXmlString(), "2024-06-01T12:00:00+05:45");
}

TEST_F(DateTimeTest, ArithmeticSaturatesAndKeepsKind) {
  DateTime t = At(2024, 1, 31, 12, 0, 0, DateTimeKind::Utc);
  EXPECT_EQ(t.AddDays(1).Month(), 2);
  EXPECT_EQ(t.AddHours(-12).Hour(), 0);
  // 1.5 seconds become 15,000,000 ticks, so the half second is kept.
  EXPECT_EQ(t.AddSeconds(1.5).Millisecond(), 500);
  EXPECT_EQ(t.AddDays(1).Kind(), DateTimeKind::Utc);
  EXPECT_EQ(DateTime::MaxValue().AddDays(1).Ticks(), DateTime::MaxTicks);
  EXPECT_EQ(DateTime::MinValue().AddDays(-1).Ticks(), 0);
  // From 00:30 on the 1st to 05:00 on the 3rd is 2 days, 4 hours and 30 minutes, or 48 + 4.5 =
  // 52.5 hours.
  TimeSpan span = At(2024, 1, 3, 5, 0, 0) - At(2024, 1, 1, 0, 30, 0);
  EXPECT_EQ(span.Days(), 2);
  EXPECT_EQ(span.Hours(), 4);
  EXPECT_EQ(span.Minutes(), 30);
  EXPECT_DOUBLE_EQ(span.TotalHours(), 52.5);
  // Components truncate toward zero and keep the sign: -90 minutes % 60 is -30.
  EXPECT_EQ(TimeSpan::FromHours(-1.5).Minutes(), -30);
}

TEST_F(DateTimeTest, EqualityIncludesKindOrderingDoesNot) {
  DateTime utc(1000, DateTimeKind::Utc);
  DateTime local(1000, DateTimeKind::Local);
  EXPECT_NE(utc, local);
  // Neither is less than the other although they are unequal, hence the weak ordering.
  EXPECT_FALSE(utc < local);
  EXPECT_FALSE(local < utc);
  EXPECT_LT(utc, DateTime(1001));
}

}  // namespace
}  // namespace Zelvo
