/*
 * Checks how backend time replies set the manager's running clock, using scripted GET_TIME
 * answers. Get_ServerTime overwrites that clock and reports UTC, while Get_Time converts for the
 * caller and leaves the clock unset. The tests also cover bad replies, which keep the old clock
 * running, and actions queued until a first reading arrives.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/time/time.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/testing/online_test_support.h"

namespace Net::testing {
namespace {

using Zelvo::DateTime;
using Zelvo::DateTimeKind;

class ServerTimeTest : public ScriptedFixture {
 protected:
  static Json TimeReply(Json time) { return Json{{"scriptData", {{"time", time}}}}; }
  Zelvo::Callback<DateTime> Keep() {
    // An unset seen_ means the callback has not run, which is how a dropped reading is told from a
    // reported one.
    return Zelvo::Callback<DateTime>([this](const DateTime& t) { seen_ = t; });
  }
  std::optional<DateTime> seen_;
};

TEST_F(ServerTimeTest, ReadingsAreMillisecondsSinceTheUnixEpoch) {
  struct Case {
    std::int64_t ms;
    DateTime expected;
  } cases[] = {
      {0, *DateTime::FromParts(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)},
      {1000, *DateTime::FromParts(1970, 1, 1, 0, 0, 1, 0, DateTimeKind::Utc)},
      {1'551'696'451'250, *DateTime::FromParts(2019, 3, 4, 10, 47, 31, 250, DateTimeKind::Utc)},
  };
  for (const auto& c : cases) {
    manager_->Get_ServerTime(Keep());
    EXPECT_EQ(LastSent()["eventKey"], "GET_TIME");
    EXPECT_EQ(Attributes(LastSent()), Json::object());
    AnswerOk(TimeReply(c.ms));
    EXPECT_EQ(manager_->ServerTimeNow(), c.expected);
    EXPECT_EQ(manager_->ServerTimeNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(seen_, c.expected);
    EXPECT_TRUE(manager_->HasServerTime());
  }
}

TEST_F(ServerTimeTest, LocalTimeForTheCallerOnly) {
  engine::Time::SetClock(std::make_shared<engine::ManualClock>(0, 120));  // UTC+2
  manager_->Get_Time(Keep());
  AnswerOk(TimeReply(1'551'696'451'250));
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->Kind(), DateTimeKind::Local);
  // 10:47 UTC plus the 120 minutes set on the manual clock gives 12:47.
  EXPECT_EQ(seen_->Hour(), 12);
  EXPECT_EQ(seen_->Minute(), 47);
  EXPECT_FALSE(manager_->HasServerTime());
  // Year 1 shows the running clock still unset.
  EXPECT_EQ(manager_->ServerTimeNow().Year(), 1);
  manager_->Get_Time();
  AnswerOk(TimeReply(5));
  EXPECT_FALSE(manager_->HasServerTime());
}

TEST_F(ServerTimeTest, RefusedOrMalformedReadingsLeaveTheClockRunning) {
  SetServerTime(1'551'696'451'250);
  const DateTime read = manager_->ServerTimeNow();
  // A refusal, an empty reply, text, a fraction, and a scriptData that is not an object: none may
  // yield a time.
  for (const Json& reply : {Json{{"error", {{"time", "UNAVAILABLE"}}}}, Json::object(), TimeReply("soon"),
                            TimeReply(1.5), Json{{"scriptData", "time"}}}) {
    SCOPED_TRACE(reply.dump());
    seen_.reset();
    manager_->Get_ServerTime(Keep());
    Answer(reply);
    EXPECT_FALSE(seen_);  // a caller waiting on the callback is not told
    // The clock must have moved on by less than a second, so it neither stopped nor jumped.
    EXPECT_GT(manager_->ServerTimeNow(), read);
    EXPECT_LT((manager_->ServerTimeNow() - read).TotalSeconds(), 1.0);
  }
}

TEST_F(ServerTimeTest, EveryReadingOverwritesTheCopy) {
  SetServerTime(2'000'000);
  SetServerTime(1'000'000);  // even one that goes back
  EXPECT_EQ(manager_->ServerTimeNow(), DateTime::FromUnixMilliseconds(1'000'000));
}

TEST_F(ServerTimeTest, WhenServerTimeKnownRunsAtOnceOrAfterTheReading) {
  int ran = 0;
  manager_->WhenServerTimeKnown(Zelvo::Callback<>([&] { ++ran; }));
  manager_->WhenServerTimeKnown(Zelvo::Callback<>([&] { ++ran; }));
  EXPECT_EQ(ran, 0);
  ASSERT_EQ(SentCount(), 1u);  // one reading asked for both
  AnswerOk(TimeReply(1000));
  EXPECT_EQ(ran, 2);
  // The time is known by now, so the action runs inside the call and sends no request.
  manager_->WhenServerTimeKnown(Zelvo::Callback<>([&] { ++ran; }));
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(SentCount(), 1u);
}

}  // namespace
}  // namespace Net::testing
