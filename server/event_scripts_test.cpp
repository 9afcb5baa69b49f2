/*
 * Runs event scripts end to end against a backend fixture: a test logs a device in, funds the
 * account, sends events, and reads the account back to compare. The helpers Ok and Refused send an
 * event and expect success or an error, while RefusedUnchanged also checks that the account reads
 * the same before and after. Tests that depend on time move the fixture's clock first, since
 * shelter slots, feelings and gifts are judged by the backend's clock. Some tests write to the
 * database directly to reach states near a limit, then start the backend and log in again.
 */
#include "server/event_scripts.h"

#include "server/dog_feelings.h"
#include "server/server_limits.h"
#include "server/testing/backend_test_support.h"

namespace server::testing {
namespace {

// Binds the fixture to one logged-in account: the helpers below pass token_ along, so a test names
// just the event and its attributes. A test that restarts the backend must assign token_ again
// before using them.
class EventScripts : public BackendFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, because logging in needs the backend it prepares.
    BackendFixture::SetUp();
    token_ = DeviceLogin();
  }
  // This Ok hides the base class's function of the same name, so the base has to be named in the
  // call. Details below does the same.
  json Ok(const std::string& key, json attrs = json::object()) { return BackendFixture::Ok(token_, key, attrs); }
  // EXPECT_TRUE does not stop the test, so a reply without an error yields an empty object here
  // and the caller's own check on the error key fails as well, rather than reading a missing
  // value.
  json Refused(const std::string& key, json attrs = json::object()) {
    json reply = Event(token_, key, attrs);
    EXPECT_TRUE(reply.contains("error")) << key << " " << attrs.dump();
    return reply.value("error", json::object());
  }
  json Details() { return BackendFixture::Details(token_); }
  // Fund takes bones, then coins, then cards by name; this helper and the two after it each fill
  // one of those and leave the others at zero or empty.
  void Bones(std::int64_t amount) { Fund(token_, amount); }
  void Coins(std::int64_t amount) { Fund(token_, 0, amount); }
  void Cards(const std::string& name, std::int64_t amount) { Fund(token_, 0, 0, {{name, amount}}); }
  void UnlockDog(int id) { Adopt(token_, id); }
  // The dog's feelings stored as 0, 0, 0 `hoursAgo` whole hours before the backend's clock.
  void HappyNow(int id, int hoursAgo = 0) {
    // Integer division rounds the clock down to a whole hour. The stored time can therefore lie up
    // to an hour earlier than hoursAgo suggests, but the count of whole hours passed stays exact.
    const std::int64_t hour = server::feelings::SecondsSinceYearOne(clock_->NowMs()) / 3600 * 3600;
    Ok("UPDATE_DOG_FEELINGS",
       {{"DOG_ID", id}, {"LOVE", 0}, {"JOY", 0}, {"DISCIPLINE", 0}, {"TIME", hour - hoursAgo * 3600}});
  }
  // A happy dog's level-1 gift before the gift tutorial: everything doubled.
  static constexpr const char* kHappyFirstBox =
      R"({"dogID":1, "timeGift":500, "softcoins":24, "hardcoins":2, "dogcards":[{"dogCardID":"DOG_0001", )"
      R"("dogCardAmount":4}], "skillcards":[{"skillCardID":"SKILL_0007", "skillCardAmount":2}]})";
  // Refused, and the account reads back exactly as before.
  void RefusedUnchanged(const std::string& key, json attrs, const std::string& errorKey) {
    // The snapshot is taken before the event and compared as a whole, so a change to a field the
    // test does not mention, or a half-applied cost, shows up too.
    const json before = Details();
    json errors = Refused(key, attrs);
    EXPECT_TRUE(errors.contains(errorKey)) << key << ": " << errors.dump();
    EXPECT_EQ(Details(), before) << key << " changed the account";
  }
  // The server clock at a UTC date and time.
  void SetClock(int year, int month, int day, int hour, int minute) {
    // Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so a leap
    // day falls at its very end and needs no special case: 2024-02-29 belongs to year 2023 as day
    // 365, counting from 0. For 1970-01-01 the sum is 4 * 146097 + 369 * 365 + 92 - 3 + 306 =
    // 719468, and subtracting 719468 gives 0.
    auto days = [](std::int64_t y, std::int64_t m, std::int64_t d) {
      y -= m <= 2;
      const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
      const std::int64_t yoe = y - era * 400;
      const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
      return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    };
    // Days, hours and minutes are added up in minutes and then turned into milliseconds; seconds
    // are zero. The day count is 64-bit, which keeps the whole product 64-bit.
    clock_->SetMs((days(year, month, day) * 24 * 60 + hour * 60 + minute) * 60000);
  }
  // Records the current slot's rotation with these shop offers.
  void Rotate(int year, int month, int day, int slot, int dogCard, int skillCard) {
    // The date has to be reported before the offers, since offers without a recorded slot are
    // refused. The backend also refuses a slot other than its current one, so a test calls
    // SetClock with a matching time beforehand.
    Ok("REFRESH_DOGSHELTER_DATE", {{"YEAR", year}, {"MONTH", month}, {"DAY", day}, {"QUARTER", slot}});
    Ok("REFRESH_DOGSHELTER_DOGID", {{"DOG_ID", 2},
                                    {"REFRESH_SHOP_DOGCARD_ID", dogCard},
                                    {"REFRESH_SHOP_DOGCARD_BOUGHT", 0},
                                    {"REFRESH_SHOP_SKILLCARD_ID", skillCard},
                                    {"REFRESH_SHOP_SKILLCARD_BOUGHT", 0}});
  }

  std::string token_;
};

// A nonzero number such as 7 is stored as true, and a later 0 turns one flag off without touching
// the other.
TEST_F(EventScripts, LoginFlagsAreSetFromTheValue) {
  Ok("ACCOUNT_LOGIN_DATA", {{"LOGIN_TYPE", "LOGIN_GY"}, {"LOGIN_VALUE", 1}});
  Ok("ACCOUNT_LOGIN_DATA", {{"LOGIN_TYPE", "LOGIN_UP"}, {"LOGIN_VALUE", 7}});
  EXPECT_EQ(Details()["scriptData"]["LOGIN_GY"], true);
  Ok("ACCOUNT_LOGIN_DATA", {{"LOGIN_TYPE", "LOGIN_GY"}, {"LOGIN_VALUE", 0}});
  const json data = Details()["scriptData"];
  EXPECT_EQ(data["LOGIN_GY"], false);
  EXPECT_EQ(data["LOGIN_UP"], true);
}

TEST_F(EventScripts, LoginFlagOutsideTheThreeIsRefused) {
  // Otherwise a client could overwrite any key of its record.
  RefusedUnchanged("ACCOUNT_LOGIN_DATA", {{"LOGIN_TYPE", "DOGS"}, {"LOGIN_VALUE", 1}}, "LOGIN_TYPE");
  // TUTORIAL_GIFT is a real key of the script data, written by TUTORIAL_COMPLETED. Setting it
  // through the login event would skip that script.
  RefusedUnchanged("ACCOUNT_LOGIN_DATA", {{"LOGIN_TYPE", "TUTORIAL_GIFT"}, {"LOGIN_VALUE", 1}}, "LOGIN_TYPE");
}

TEST_F(EventScripts, UnlockDogWritesEveryFieldTheReaderNeeds) {
  Ok("UNLOCK_DOG", {{"DOG_ID", 2}, {"DOG_NAME", "Bolt"}, {"DOG_SEX", "F"}});
  const json dog = Dog(Details(), 2);
  // Comparing the whole entry also catches an extra field. The parentheses around the json value
  // keep the commas inside its braces from splitting the macro's arguments.
  EXPECT_EQ(dog, (json{{"id", 2}, {"unlocked", true}, {"level", 1}, {"name", "Bolt"}, {"sex", "F"}}));
}

// The dog reaches level 2 for 2 cards and 100 bones, and is then unlocked a second time. If that
// unlock wrote a fresh entry, the level would fall back to 1 and the paid upgrade would be lost.
TEST_F(EventScripts, UnlockDogNeverLowersALevel) {
  UnlockDog(0);
  Cards("DOG_0000", 2);
  Bones(100);
  Ok("UPGRADE_DOG", {{"DOG_ID", 0}, {"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}});
  UnlockDog(0);
  EXPECT_EQ(Dog(Details(), 0)["level"], 2);
}

TEST_F(EventScripts, BadAttributesAreRefusedWithTheirName) {
  struct Case {
    const char* key;
    json attrs;
    const char* errorKey;
    const char* reason;
  } cases[] = {
      {"UNLOCK_DOG", {{"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}}, "DOG_ID", "REQUIRED"},
      {"UNLOCK_DOG", {{"DOG_ID", "1"}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}}, "DOG_ID", "INVALID"},
      {"UNLOCK_DOG", {{"DOG_ID", 1.5}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}}, "DOG_ID", "INVALID"},
      {"UNLOCK_DOG", {{"DOG_ID", 4}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}}, "DOG_ID", "UNKNOWN"},
      {"UNLOCK_DOG", {{"DOG_ID", -1}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}}, "DOG_ID", "UNKNOWN"},
      {"UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", 5}, {"DOG_SEX", "M"}}, "DOG_NAME", "INVALID"},
      {"UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "X"}}, "DOG_SEX", "INVALID"},
      {"UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", "<b>Rex"}, {"DOG_SEX", "M"}}, "DOG_NAME", "ANGLE_BRACKET"},
      {"UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", "   "}, {"DOG_SEX", "M"}}, "DOG_NAME", "EMPTY"},
      {"UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", std::string(17, 'a')}, {"DOG_SEX", "M"}}, "DOG_NAME", "TOO_LONG"},
      {"CHANGE_DOG_NAME", {{"DOG_ID", 0}, {"DOG_NAME", ""}, {"DOG_SEX", "F"}}, "DOG_NAME", "EMPTY"},
      {"CHANGE_DOG_NAME", {{"DOG_ID", 0}, {"DOG_NAME", "Lu\nna"}, {"DOG_SEX", "F"}}, "DOG_NAME", "CONTROL_CHARACTER"},
      {"CHANGE_DOG_NAME", {{"DOG_ID", 0}, {"DOG_NAME", "Rex>"}, {"DOG_SEX", "F"}}, "DOG_NAME", "ANGLE_BRACKET"},
      {"UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 5}, {"TIME", 1}}, "ACTIVITY", "INVALID"},
      {"UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 0}, {"TIME", -1}}, "TIME", "INVALID"},
      {"UNLOCK_CARD", {{"CARD_ID", 2}}, "CARD_ID", "UNKNOWN"},
      {"UPDATE_LAST_MATCHES", {{"NEW_MATCH_POSITION", 0}}, "NEW_MATCH_POSITION", "INVALID"},
      {"UPDATE_LAST_MATCHES", {{"NEW_MATCH_POSITION", 5}}, "NEW_MATCH_POSITION", "INVALID"},
      {"REFRESH_DOGSHELTER_DATE", {{"YEAR", 2023}, {"MONTH", 2}, {"DAY", 29}, {"QUARTER", 0}}, "DAY", "INVALID"},
      {"REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 13}, {"DAY", 1}, {"QUARTER", 0}}, "DAY", "INVALID"},
      {"REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 1}, {"DAY", 1}, {"QUARTER", 8}}, "QUARTER", "INVALID"},
      {"REFRESH_DOGSHELTER_DOGID",
       {{"DOG_ID", 1}, {"REFRESH_SHOP_DOGCARD_ID", 1}, {"REFRESH_SHOP_DOGCARD_BOUGHT", 0},
        {"REFRESH_SHOP_SKILLCARD_ID", 3}, {"REFRESH_SHOP_SKILLCARD_BOUGHT", 0}},
       "REFRESH_SHOP_SKILLCARD_ID", "UNKNOWN"},
      {"GRANT_CARD", {{"CARD_NAME", "DOG_0009"}, {"AMOUNT", 1}}, "CARD_NAME", "UNKNOWN"},
      {"GRANT_CARD", {{"CARD_NAME", "XP"}, {"AMOUNT", 1}}, "CARD_NAME", "UNKNOWN"},
  };
  // Each row pairs an event with the attribute it must blame and the reason given. The ids 4 and
  // -1 are well-formed numbers, so they are UNKNOWN, while the text "1" and the fraction 1.5 are
  // INVALID. The name of 17 letters is one over the limit of sixteen characters. 2023-02-29 and
  // month 13 are both reported under DAY.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.attrs.dump());
    const json before = Details();
    const json errors = Refused(c.key, c.attrs);
    // The default "" makes value return a std::string, so the comparison with the row's reason is
    // by content and a missing key shows up as an empty text.
    EXPECT_EQ(errors.value(c.errorKey, ""), c.reason) << errors.dump();
    EXPECT_EQ(Details(), before);
  }
}

TEST_F(EventScripts, UnknownEventKeyIsRefused) {
  // The key itself is what is refused, so the error stands under eventKey and not under an
  // attribute.
  EXPECT_EQ(Refused("GRANT_EVERYTHING").value("eventKey", ""), "UNKNOWN");
}

TEST_F(EventScripts, NameTimersFeelingsAndVictoriesAreStoredOnTheEntry) {
  UnlockDog(1);
  Ok("CHANGE_DOG_NAME", {{"DOG_ID", 1}, {"DOG_NAME", "Luna"}, {"DOG_SEX", "F"}});
  const char* keys[] = {"time_food", "time_water", "time_wash", "time_exercise", "time_gift"};
  // The five times differ, 1000 to 1004, so a timer stored under another activity's key would be
  // noticed below.
  for (int activity = 0; activity < 5; ++activity)
    Ok("UPDATE_DOG_TIMER", {{"DOG_ID", 1}, {"ACTIVITY", activity}, {"TIME", 1000 + activity}});
  // Feelings may be negative. The time is counted in seconds since year one and does not fit in 32
  // bits, so it also shows that the value survives storage at full width.
  Ok("UPDATE_DOG_FEELINGS", {{"DOG_ID", 1}, {"LOVE", 99}, {"JOY", 0}, {"DISCIPLINE", -5}, {"TIME", 63000000000}});
  Ok("ADD_VICTORY", {{"DOG_ID", 1}});
  Ok("ADD_VICTORY", {{"DOG_ID", 1}});

  const json dog = Dog(Details(), 1);
  EXPECT_EQ(dog["name"], "Luna");
  EXPECT_EQ(dog["sex"], "F");
  for (int activity = 0; activity < 5; ++activity) EXPECT_EQ(dog[keys[activity]], 1000 + activity);
  EXPECT_EQ(dog["feelings"],
            (json{{"love", 99}, {"joy", 0}, {"discipline", -5}, {"timeLastRefresh", 63000000000}}));
  EXPECT_EQ(dog["victories"], 2);
}

// A timer report for a dog the account does not own succeeds, but the entry it creates stays
// locked at level 1. Code that reads the list must therefore check unlocked and not take an
// entry's presence for ownership.
TEST_F(EventScripts, WritesToADogNotYetUnlockedMakeALockedEntry) {
  Ok("UPDATE_DOG_TIMER", {{"DOG_ID", 3}, {"ACTIVITY", 0}, {"TIME", 5}});
  const json dog = Dog(Details(), 3);
  EXPECT_EQ(dog["unlocked"], false);
  EXPECT_EQ(dog["level"], 1);
  EXPECT_EQ(dog["time_food"], 5);
}

TEST_F(EventScripts, UnlockCardAddsAnUnlockedLevelOneEntryOnce) {
  Ok("UNLOCK_CARD", {{"CARD_ID", 1}});
  Ok("UNLOCK_CARD", {{"CARD_ID", 7}});
  // Repeats the first unlock: the list must still hold two entries, in the order in which they
  // were first unlocked.
  Ok("UNLOCK_CARD", {{"CARD_ID", 1}});
  const json cards = Details()["scriptData"]["CARDS"]["cards"];
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], (json{{"id", 1}, {"unlocked", true}, {"level", 1}}));
  EXPECT_EQ(cards[1], (json{{"id", 7}, {"unlocked", true}, {"level", 1}}));
}

// Tutorial 1 is accepted without leaving the gift flag; 4 sets it, and the economy scripts read it
// from there.
TEST_F(EventScripts, OnlyTutorialFourMarksTheGift) {
  Ok("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 1}});
  EXPECT_FALSE(Details()["scriptData"].contains("TUTORIAL_GIFT"));
  Ok("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 4}});
  EXPECT_EQ(Details()["scriptData"]["TUTORIAL_GIFT"], true);
}

// The reports arrive as 6, 1, 6, 2 and are stored as 1, 2, 6, so neither the order of arrival nor
// a repeat is visible in the record.
TEST_F(EventScripts, EveryReportedTutorialIsKeptOnceInOrder) {
  Ok("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 6}});
  Ok("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 1}});
  Ok("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 6}});
  Ok("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 2}});
  EXPECT_EQ(Details()["scriptData"]["TUTORIALS"], (json{1, 2, 6}));
  EXPECT_FALSE(Details()["scriptData"].contains("TUTORIAL_GIFT"));
}

TEST_F(EventScripts, AnUnknownTutorialIdIsRefusedAndKeepsNothing) {
  // Covers the gaps between the known ids (3 and 5), a value past each end, and a known id sent as
  // text or as a fraction.
  for (json id : {json(0), json(3), json(5), json(7), json(-1), json("6"), json(6.5)})
    RefusedUnchanged("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", id}}, "TUTORIAL_ID");
}

TEST_F(EventScripts, DeveloperGrantsOnATestAccountStayWithinTheirLimits) {
  // The grants below need an account marked as a test account, and the mark is set through the
  // service, not through an event.
  ASSERT_TRUE(service_->SetTestAccount(UserOf(token_), true));
  struct Case {
    const char* key;
    std::int64_t allowed, tooMuch;
    const char* currency;
  } cases[] = {
      {"GRANT_SOFTCOIN", limits::kMaxSoftCoinGrant, limits::kMaxSoftCoinGrant + 1, "currency3"},
      {"GRANT_HARDCOIN", limits::kMaxHardCoinGrant, limits::kMaxHardCoinGrant + 1, "currency4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Read afresh for each row, because the check is on the growth of the balance and not on its
    // total. The limit holds for a single grant: the allowed amount passes and one more is
    // refused.
    const std::int64_t before = Details()[c.currency];
    Ok(c.key, {{"AMOUNT", c.allowed}});
    EXPECT_EQ(Details()[c.currency], before + c.allowed);
    RefusedUnchanged(c.key, {{"AMOUNT", c.tooMuch}}, "AMOUNT");
  }
}

TEST_F(EventScripts, RatingMayFallBelowZeroButBalancesMayNot) {
  ASSERT_TRUE(service_->BookMatchStart("match-1", UserOf(token_)));
  // Booking the start of a match takes the rating, currency2, down to -18. It is not clamped at
  // zero, whereas the negative grants below are refused before they can move a balance.
  EXPECT_EQ(Details()["currency2"], -18);
  Bones(10);
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", -1}}, "AMOUNT");
  RefusedUnchanged("GRANT_HARDCOIN", {{"AMOUNT", -1}}, "AMOUNT");
  RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "SKILL_0001"}, {"AMOUNT", -1}}, "AMOUNT");
  EXPECT_EQ(Details()["currency3"], 10);
}

// Seven results are booked, each under its own match id and followed by the client's report of the
// same place. From 1, 2, 3, 4, 1, 2, 3 the two oldest drop out, leaving 3, 4, 1, 2, 3 with the
// newest last.
TEST_F(EventScripts, LastMatchesKeepTheLatestFive) {
  int match = 0;
  for (int place : {1, 2, 3, 4, 1, 2, 3}) {
    ASSERT_TRUE(service_->BookMatchResult("m" + std::to_string(match++), UserOf(token_), place, 0));
    Ok("UPDATE_LAST_MATCHES", {{"NEW_MATCH_POSITION", place}});
  }
  EXPECT_EQ(Details()["scriptData"]["LAST_MATCHES"], (json{3, 4, 1, 2, 3}));
}

TEST_F(EventScripts, ShelterDateAndOffersAreStoredUnderTheirKeys) {
  // A day has eight slots of three hours, numbered from 0, so 21:30 lies in slot 7, the last one.
  // The date is a leap day, which the date check must accept in 2024.
  SetClock(2024, 2, 29, 21, 30);
  Ok("REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 2}, {"DAY", 29}, {"QUARTER", 7}});
  Ok("REFRESH_DOGSHELTER_DOGID", {{"DOG_ID", 2},
                                  {"REFRESH_SHOP_DOGCARD_ID", 1},
                                  {"REFRESH_SHOP_DOGCARD_BOUGHT", 0},
                                  {"REFRESH_SHOP_SKILLCARD_ID", 7},
                                  {"REFRESH_SHOP_SKILLCARD_BOUGHT", 0}});
  const json data = Details()["scriptData"];
  EXPECT_EQ(data["REFRESH_DOGSHELTER_YEAR"], 2024);
  EXPECT_EQ(data["REFRESH_DOGSHELTER_MONTH"], 2);
  EXPECT_EQ(data["REFRESH_DOGSHELTER_DAY"], 29);
  EXPECT_EQ(data["REFRESH_DOGSHELTER_QUARTER"], 7);
  EXPECT_EQ(data["REFRESH_DOGSHELTER_DOGID"], 2);
  EXPECT_EQ(data["REFRESH_SHOP_DOGCARD_ID"], 1);
  EXPECT_EQ(data["REFRESH_SHOP_DOGCARD_BOUGHT"], 0);
  EXPECT_EQ(data["REFRESH_SHOP_SKILLCARD_ID"], 7);
  EXPECT_EQ(data["REFRESH_SHOP_SKILLCARD_BOUGHT"], 0);
}

TEST_F(EventScripts, OnlyTheServersCurrentSlotIsRecordedAndItsOffersOnce) {
  // One minute before the end of slot 0, so the reports below can try the slot before and the slot
  // after the current one, and a small step of the clock reaches the next.
  SetClock(2024, 3, 1, 2, 59);  // slot 0 of the day
  const json offers = {{"DOG_ID", 1},
                       {"REFRESH_SHOP_DOGCARD_ID", 1},
                       {"REFRESH_SHOP_DOGCARD_BOUGHT", 0},
                       {"REFRESH_SHOP_SKILLCARD_ID", 7},
                       {"REFRESH_SHOP_SKILLCARD_BOUGHT", 0}};
  RefusedUnchanged("REFRESH_DOGSHELTER_DOGID", offers, "DOG_ID");  // no slot recorded yet
  RefusedUnchanged("REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 3}, {"DAY", 1}, {"QUARTER", 1}}, "QUARTER");
  // The slot just before the current one, across the month's end: late reports are refused as well
  // as early ones.
  RefusedUnchanged("REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 2}, {"DAY", 29}, {"QUARTER", 7}}, "QUARTER");
  Ok("REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 3}, {"DAY", 1}, {"QUARTER", 0}});
  // The same slot a second time. Accepting it would reopen the slot and let its offers be reported
  // again.
  RefusedUnchanged("REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 3}, {"DAY", 1}, {"QUARTER", 0}}, "QUARTER");
  json reset = offers;
  reset["REFRESH_SHOP_DOGCARD_BOUGHT"] = 1;
  // Offers must start unsold: a bought counter of 1 is refused under its own name, and the slot
  // stays open for the correct report that follows.
  RefusedUnchanged("REFRESH_DOGSHELTER_DOGID", reset, "REFRESH_SHOP_DOGCARD_BOUGHT");
  Ok("REFRESH_DOGSHELTER_DOGID", offers);
  // A second report in the same slot would set the bought counters back to 0.
  RefusedUnchanged("REFRESH_DOGSHELTER_DOGID", offers, "DOG_ID");
  clock_->AdvanceMs(60000);  // 03:00: slot 1
  Ok("REFRESH_DOGSHELTER_DATE", {{"YEAR", 2024}, {"MONTH", 3}, {"DAY", 1}, {"QUARTER", 1}});
  Ok("REFRESH_DOGSHELTER_DOGID", offers);
}

TEST_F(EventScripts, GetTimeReturnsTheServerClock) {
  clock_->SetMs(1234567);
  // The whole returned object is compared, so the script must give back the time and nothing else.
  // The value is in milliseconds, as 1000 more of them show below.
  EXPECT_EQ(Ok("GET_TIME")["scriptData"], (json{{"time", 1234567}}));
  clock_->AdvanceMs(1000);
  EXPECT_EQ(Ok("GET_TIME")["scriptData"]["time"], 1235567);
}

// The prices fit 6 coins per 100 bones, rounded up: 17 bones come to 1.02 and cost 2 coins, 16
// come to 0.96 and cost 1. The amounts sent must match the price exactly. Of the 10 coins 6 and
// then 1 are spent, so 3 are left when 700 bones at the correct price of 42 are refused for lack
// of HARDCOIN.
TEST_F(EventScripts, ConvertGivesBonesForCoinsAtTheGamesRate) {
  Coins(10);
  Ok("CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 100}, {"AMOUNT_HARD", 6}});
  const json details = Details();
  EXPECT_EQ(details["currency3"], 100);
  EXPECT_EQ(details["currency4"], 4);
  // 17 bones cost 2 coins: neither less nor more is the price.
  RefusedUnchanged("CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 17}, {"AMOUNT_HARD", 1}}, "AMOUNT_HARD");
  RefusedUnchanged("CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 17}, {"AMOUNT_HARD", 3}}, "AMOUNT_HARD");
  Ok("CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 16}, {"AMOUNT_HARD", 1}});
  // Short of coins: neither balance moves.
  RefusedUnchanged("CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 700}, {"AMOUNT_HARD", 42}}, "HARDCOIN");
  RefusedUnchanged("CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 0}, {"AMOUNT_HARD", 0}}, "AMOUNT_SOFT");
}

TEST_F(EventScripts, GrantCardAddsToTheNamedCurrencyOnATestAccount) {
  ASSERT_TRUE(service_->SetTestAccount(UserOf(token_), true));
  Ok("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", 3}});
  Ok("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", limits::kMaxCardGrant}});
  // Grants add up: the limit applies to one event, so the total of 3 and a full grant may exceed
  // it.
  EXPECT_EQ(Details()["currencies"]["DOG_0001"], 3 + limits::kMaxCardGrant);
  RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", limits::kMaxCardGrant + 1}}, "AMOUNT");
}

// The first upgrade costs 2 cards and 100 bones, so 5 cards leave 3 and 250 bones leave 150.
TEST_F(EventScripts, UpgradeDogTakesTheCostAndRaisesOneLevel) {
  UnlockDog(1);
  Cards("DOG_0001", 5);
  Bones(250);
  Ok("UPGRADE_DOG", {{"DOG_ID", 1}, {"CARD_NAME", "DOG_0001"}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}});
  const json details = Details();
  EXPECT_EQ(Dog(details, 1)["level"], 2);
  EXPECT_EQ(details["currencies"]["DOG_0001"], 3);
  EXPECT_EQ(details["currency3"], 150);
}

// One card and 150 bones are held, so the bones cover the first upgrade but the cards do not. The
// first six events fail on what they ask for, and their error names an attribute. The last one
// asks for the right price and fails on the balance, so its error names the missing currency,
// DOG_0001.
TEST_F(EventScripts, UpgradeRefusalsLeaveCardsAndBonesAlone) {
  UnlockDog(1);
  Cards("DOG_0001", 1);
  Bones(150);
  auto attrs = [](int dog, const char* name, int cards, int bones) {
    return json{{"DOG_ID", dog}, {"CARD_NAME", name}, {"CARD_AMOUNT", cards}, {"SOFTCOIN_AMOUNT", bones}};
  };
  RefusedUnchanged("UPGRADE_DOG", attrs(0, "DOG_0000", 2, 100), "DOG_ID");           // not unlocked
  RefusedUnchanged("UPGRADE_DOG", attrs(1, "DOG_0002", 2, 100), "CARD_NAME");        // another dog's card
  RefusedUnchanged("UPGRADE_DOG", attrs(1, "DOG_0001", 1, 100), "CARD_AMOUNT");      // below the table
  RefusedUnchanged("UPGRADE_DOG", attrs(1, "DOG_0001", 3, 100), "CARD_AMOUNT");      // above the table
  RefusedUnchanged("UPGRADE_DOG", attrs(1, "DOG_0001", 2, 99), "SOFTCOIN_AMOUNT");   // below the table
  RefusedUnchanged("UPGRADE_DOG", attrs(1, "DOG_0001", 2, 200), "SOFTCOIN_AMOUNT");  // above the table
  // One card short: the bones taken with it come back.
  RefusedUnchanged("UPGRADE_DOG", attrs(1, "DOG_0001", 2, 100), "DOG_0001");
}

TEST_F(EventScripts, UpgradeStopsAtTheLastLevel) {
  UnlockDog(0);
  for (int level = 1; level < limits::kMaxLevel; ++level) {
    // The entry at level - 1 is the price of going from level to level + 1. The account is given
    // just that amount, so nothing carries over and a wrong price in the table lookup would make
    // the upgrade fail.
    const auto cards = limits::kNextLevelCards[level - 1];
    const auto bones = limits::kNextLevelBones[level - 1];
    Cards("DOG_0000", cards);
    Bones(bones);
    Ok("UPGRADE_DOG", {{"DOG_ID", 0}, {"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", cards}, {"SOFTCOIN_AMOUNT", bones}});
  }
  EXPECT_EQ(Dog(Details(), 0)["level"], limits::kMaxLevel);
  // Plenty of both, so that the refusal comes from the last level and not from a lack of funds.
  Cards("DOG_0000", 5000);
  Bones(5000);
  RefusedUnchanged("UPGRADE_DOG",
                   {{"DOG_ID", 0}, {"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", 5000}, {"SOFTCOIN_AMOUNT", 5000}},
                   "DOG_ID");
}

// Cards can be held before the skill is unlocked, but they cannot be spent on it until then. The
// same attributes that are refused first succeed after UNLOCK_CARD, which shows that the lock
// alone stood in the way, and the exact price then leaves both balances at 0.
TEST_F(EventScripts, UpgradeCardNeedsAnUnlockedCardAndItsOwnName) {
  Cards("SKILL_0007", 2);
  Bones(100);
  const json attrs = {{"CARD_ID", 7}, {"CARD_NAME", "SKILL_0007"}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}};
  RefusedUnchanged("UPGRADE_CARD", attrs, "CARD_ID");
  Ok("UNLOCK_CARD", {{"CARD_ID", 7}});
  RefusedUnchanged("UPGRADE_CARD",
                   {{"CARD_ID", 7}, {"CARD_NAME", "SKILL_0001"}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}},
                   "CARD_NAME");
  Ok("UPGRADE_CARD", attrs);
  const json details = Details();
  EXPECT_EQ(Card(details, 7)["level"], 2);
  EXPECT_EQ(details["currencies"]["SKILL_0007"], 0);
  EXPECT_EQ(details["currency3"], 0);
}

// Skill cards have a lower top than the price table, which goes on past level 10. The loop pays
// nine upgrades from level 1.
TEST_F(EventScripts, ASkillCardStopsAtLevelTen) {
  Ok("UNLOCK_CARD", {{"CARD_ID", 1}});
  for (int level = 1; level < 10; ++level) {
    const auto cards = limits::kNextLevelCards[level - 1];
    const auto bones = limits::kNextLevelBones[level - 1];
    Fund(token_, bones, 0, {{"SKILL_0001", cards}});
    Ok("UPGRADE_CARD", {{"CARD_ID", 1}, {"CARD_NAME", "SKILL_0001"}, {"CARD_AMOUNT", cards}, {"SOFTCOIN_AMOUNT", bones}});
  }
  EXPECT_EQ(Card(Details(), 1)["level"], 10);
  // Index 9 is the price from level 10 to 11. The account holds it in full and the event asks for
  // it exactly, so the refusal under CARD_ID can only come from the level cap.
  Fund(token_, limits::kNextLevelBones[9], 0, {{"SKILL_0001", limits::kNextLevelCards[9]}});
  RefusedUnchanged("UPGRADE_CARD",
                   {{"CARD_ID", 1},
                    {"CARD_NAME", "SKILL_0001"},
                    {"CARD_AMOUNT", limits::kNextLevelCards[9]},
                    {"SOFTCOIN_AMOUNT", limits::kNextLevelBones[9]}},
                   "CARD_ID");
}

TEST_F(EventScripts, BuyCardSellsTheOffersPackOncePerSlot) {
  UnlockDog(2);
  // 10:00 lies in slot 3, which is the slot Rotate reports next; with another slot the report
  // itself would be refused.
  SetClock(2024, 3, 1, 10, 0);
  Rotate(2024, 3, 1, 3, 2, 7);
  Bones(1000);
  auto buy = [](const char* name, int cards, int bones, int type) {
    return json{{"CARD_NAME", name}, {"CARD_AMOUNT", cards}, {"SOFTCOIN_AMOUNT", bones}, {"CARD_TYPE", type}};
  };
  // A level-1 dog needs 2 cards for its next level: the pack is 1 card for 200 bones.
  RefusedUnchanged("BUY_CARD", buy("DOG_0002", 4, 800, 0), "CARD_AMOUNT");
  RefusedUnchanged("BUY_CARD", buy("DOG_0002", 1, 199, 0), "SOFTCOIN_AMOUNT");
  RefusedUnchanged("BUY_CARD", buy("DOG_0001", 1, 200, 0), "CARD_NAME");   // not the offer
  RefusedUnchanged("BUY_CARD", buy("DOG_0002", 1, 200, 1), "CARD_NAME");   // not a skill card
  Ok("BUY_CARD", buy("DOG_0002", 1, 200, 0));
  json details = Details();
  // Three packs of 200 bones are sold in this test: 1000 falls to 800 here, to 600 with the skill
  // card, and to 400 in the next slot. The refused attempts cost nothing.
  EXPECT_EQ(details["currency3"], 800);
  EXPECT_EQ(details["currencies"]["DOG_0002"], 1);
  EXPECT_EQ(details["scriptData"]["REFRESH_SHOP_DOGCARD_BOUGHT"], 1);
  RefusedUnchanged("BUY_CARD", buy("DOG_0002", 1, 200, 0), "CARD_TYPE");  // sold out for this slot
  // The two offers are counted apart, so selling out the dog card does not block the skill card.
  Ok("BUY_CARD", buy("SKILL_0007", 1, 200, 1));
  EXPECT_EQ(Details()["scriptData"]["REFRESH_SHOP_SKILLCARD_BOUGHT"], 1);
  // The next slot offers the cards again.
  SetClock(2024, 3, 1, 12, 0);
  // Midday is the start of slot 4. Reporting its offers sets the bought counters back to 0, which
  // is what lets the same card be sold again.
  Rotate(2024, 3, 1, 4, 2, 7);
  Ok("BUY_CARD", buy("DOG_0002", 1, 200, 0));
  EXPECT_EQ(Details()["currency3"], 400);
}

TEST_F(EventScripts, BuyCardNeedsTheOfferedDogOrALevelThatOpensTheSkill) {
  SetClock(2024, 3, 1, 10, 0);
  Rotate(2024, 3, 1, 3, 3, 0);
  // Enough for either pack, so that a refusal is about the card and not about the price.
  Bones(1000);
  RefusedUnchanged("BUY_CARD", {{"CARD_NAME", "DOG_0003"}, {"CARD_AMOUNT", 1}, {"SOFTCOIN_AMOUNT", 200}, {"CARD_TYPE", 0}},
                   "CARD_NAME");  // dog 3 not adopted
  RefusedUnchanged("BUY_CARD", {{"CARD_NAME", "SKILL_0000"}, {"CARD_AMOUNT", 1}, {"SOFTCOIN_AMOUNT", 200}, {"CARD_TYPE", 1}},
                   "CARD_NAME");  // opens at player level 20
}

// The gift needs three victories and a happy dog for the doubled amounts. Accepting the box
// credits what it lists, marks the gift tutorial as done, moves time_gift to the box's timeGift
// and sets the victories back to 0, so that the next gift has to be earned again.
TEST_F(EventScripts, LootboxCreditsItsContentsAndResetsTheDogsGift) {
  UnlockDog(1);
  for (int i = 0; i < 3; ++i) Ok("ADD_VICTORY", {{"DOG_ID", 1}});  // the gift tutorial's victories
  // A happy dog's level-1 gift before the gift tutorial: everything doubled.
  HappyNow(1);
  EXPECT_FALSE(Details()["scriptData"].value("TUTORIAL_GIFT", false));
  Ok("GRANT_LOOTBOX", {{"JSON", kHappyFirstBox}});
  const json details = Details();
  EXPECT_TRUE(details["scriptData"].value("TUTORIAL_GIFT", false)) << "the first box is the gift tutorial's";
  EXPECT_EQ(details["currency3"], 24);
  EXPECT_EQ(details["currency4"], 2);
  EXPECT_EQ(details["currencies"]["DOG_0001"], 4);
  EXPECT_EQ(details["currencies"]["SKILL_0007"], 2);
  EXPECT_EQ(Dog(details, 1)["time_gift"], 500);
  EXPECT_EQ(Dog(details, 1)["victories"], 0);
}

TEST_F(EventScripts, OnlyADogHappyByTheFeelingsTheBackendHoldsGivesADoubledGift) {
  UnlockDog(1);
  for (int i = 0; i < 3; ++i) Ok("ADD_VICTORY", {{"DOG_ID", 1}});
  // Each feeling falls a point an hour: after 20 hours (-20, -20, -20) is no longer happy.
  HappyNow(1, 20);
  RefusedUnchanged("GRANT_LOOTBOX", {{"JSON", kHappyFirstBox}}, "JSON");
  // High love with an old time does not help: the time is in seconds since year one, so 1 lies
  // almost two thousand years back. The report is stored, yet the gift is still refused.
  Ok("UPDATE_DOG_FEELINGS", {{"DOG_ID", 1}, {"LOVE", 90}, {"JOY", 0}, {"DISCIPLINE", 0}, {"TIME", 1}});
  RefusedUnchanged("GRANT_LOOTBOX", {{"JSON", kHappyFirstBox}}, "JSON");
  // After 19 hours it still is.
  HappyNow(1, 19);
  // The earlier refusals used up neither the victories nor the gift, so the same box is accepted
  // once the stored feelings are recent enough.
  Ok("GRANT_LOOTBOX", {{"JSON", kHappyFirstBox}});
}

TEST_F(EventScripts, LootboxBeyondTheGiftTablesIsRefusedWhole) {
  UnlockDog(1);
  for (int i = 0; i < 3; ++i) Ok("ADD_VICTORY", {{"DOG_ID", 1}});
  // With the gift tutorial already done, the box is held to the ordinary level-1 amounts and not
  // to those of the first gift.
  Ok("TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 4}});
  // Builds a box in which one argument at a time can be made wrong. The event carries it as text,
  // so the inner object is dumped to a string and parsed again by the script.
  auto box = [](int dog, int bones, int coins, const char* dogCard, int dogCards, const char* skill, int skillCards) {
    return json{{"JSON", json{{"dogID", dog},
                              {"timeGift", 500},
                              {"softcoins", bones},
                              {"hardcoins", coins},
                              {"dogcards", json::array({{{"dogCardID", dogCard}, {"dogCardAmount", dogCards}}})},
                              {"skillcards", json::array({{{"skillCardID", skill}, {"skillCardAmount", skillCards}}})}}
                             .dump()}};
  };
  // Level 1: bones 10..14, one coin, one dog card, one skill card (doubled for a happy dog).
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 15, 1, "DOG_0001", 1, "SKILL_0001", 1), "JSON");
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 9, 1, "DOG_0001", 1, "SKILL_0001", 1), "JSON");
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 10, 2, "DOG_0001", 1, "SKILL_0001", 1), "JSON");  // doubled coins alone
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 10, 1, "DOG_0001", 2, "SKILL_0001", 1), "JSON");
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 10, 1, "DOG_0002", 1, "SKILL_0001", 1), "JSON");  // a dog not owned
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 10, 1, "DOG_0001", 1, "SKILL_0000", 1), "JSON");  // opens at level 20
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 10, 1, "DOG_0001", 1, "DOG_0002", 1), "JSON");    // not a skill card
  RefusedUnchanged("GRANT_LOOTBOX", box(2, 10, 1, "DOG_0001", 1, "SKILL_0001", 1), "JSON");  // dog not unlocked
  RefusedUnchanged("GRANT_LOOTBOX", {{"JSON", "{not json"}}, "JSON");
  RefusedUnchanged("GRANT_LOOTBOX", {{"JSON", R"({"dogID":1})"}}, "JSON");
  // 14 is the upper end of the bones allowed. That this box passes also shows that the refused
  // ones above did not use up the gift.
  Ok("GRANT_LOOTBOX", box(1, 14, 1, "DOG_0001", 1, "SKILL_0001", 1));
  // Three more first places the relay reported: due again, but only on a later server day.
  for (int i = 0; i < 3; ++i) {
    // Each win gets its own match id, so the three are booked as separate matches before the
    // client reports the victories.
    ASSERT_TRUE(service_->BookMatchResult("win-" + std::to_string(i), UserOf(token_), 1, 0));
    Ok("ADD_VICTORY", {{"DOG_ID", 1}});
  }
  RefusedUnchanged("GRANT_LOOTBOX", box(1, 14, 1, "DOG_0001", 1, "SKILL_0001", 1), "JSON");
  // Moves the clock a full day on. The victories are unchanged since the refusal above, so the
  // date was what held the gift back.
  clock_->AdvanceMs(24LL * 60 * 60 * 1000);
  Ok("GRANT_LOOTBOX", box(1, 10, 1, "DOG_0001", 1, "SKILL_0007", 1));
}

TEST_F(EventScripts, AmountsAreRangeCheckedBeforeAnyArithmetic) {
  Bones(100);
  Coins(100);
  // The ends of the 64-bit range are where careless arithmetic breaks: negating the smallest value
  // overflows, and adding to the largest does too. The list also holds an unsigned 64-bit maximum,
  // which would turn into -1 if it were converted to a signed number without a check.
  const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  const std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* key;
    json attrs;
    const char* errorKey;
  } cases[] = {
      {"GRANT_SOFTCOIN", {{"AMOUNT", min64}}, "AMOUNT"},
      {"GRANT_SOFTCOIN", {{"AMOUNT", min64 + 1}}, "AMOUNT"},
      {"GRANT_SOFTCOIN", {{"AMOUNT", limits::kMinClientInt - 1}}, "AMOUNT"},
      {"GRANT_SOFTCOIN", {{"AMOUNT", std::numeric_limits<std::uint64_t>::max()}}, "AMOUNT"},
      {"GRANT_HARDCOIN", {{"AMOUNT", min64}}, "AMOUNT"},
      {"GRANT_ELO", {{"AMOUNT", min64}}, "AMOUNT"},
      {"GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", min64}}, "AMOUNT"},
      {"BUY_CARD", {{"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", 1}, {"SOFTCOIN_AMOUNT", max64}, {"CARD_TYPE", 0}},
       "SOFTCOIN_AMOUNT"},
      {"CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 1}, {"AMOUNT_HARD", max64}}, "AMOUNT_HARD"},
      {"UPGRADE_DOG", {{"DOG_ID", 0}, {"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", max64}, {"SOFTCOIN_AMOUNT", 100}},
       "CARD_AMOUNT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.attrs.dump());
    RefusedUnchanged(c.key, c.attrs, c.errorKey);
  }
  // Both balances are checked against the funded 100 once more, after the whole series.
  EXPECT_EQ(Details()["currency3"], 100);
  EXPECT_EQ(Details()["currency4"], 100);
}

TEST_F(EventScripts, CountersTheClientReadsAs32BitStayInThatRange) {
  // The low 32 bits of 2^32 are zero, so a client that cut the number down would read it as 0, the
  // very value a fresh offer must have. No slot has been recorded in this test, yet the error
  // names the counter.
  const std::int64_t past = std::int64_t{1} << 32;
  auto offers = [](std::int64_t dogCardsBought, std::int64_t skillCardsBought) {
    return json{{"DOG_ID", 1},
                {"REFRESH_SHOP_DOGCARD_ID", 1},
                {"REFRESH_SHOP_DOGCARD_BOUGHT", dogCardsBought},
                {"REFRESH_SHOP_SKILLCARD_ID", 0},
                {"REFRESH_SHOP_SKILLCARD_BOUGHT", skillCardsBought}};
  };
  RefusedUnchanged("REFRESH_DOGSHELTER_DOGID", offers(past, 0), "REFRESH_SHOP_DOGCARD_BOUGHT");
  RefusedUnchanged("REFRESH_DOGSHELTER_DOGID", offers(0, past), "REFRESH_SHOP_SKILLCARD_BOUGHT");
}

TEST_F(EventScripts, CardCountsAndVictoriesStopAtThe32BitTop) {
  // Unlocking first creates the entry that the path dogs[0] in the SQL below refers to.
  UnlockDog(0);
  const std::string top = std::to_string(limits::kMaxClientInt);
  // Puts the card count and the victories at the limit directly in the database, since earning
  // them through events would take far too long. The same statement marks the account as a test
  // account for the grant below.
  ExecSql("UPDATE accounts SET test_account = 1, currencies = '{\"DOG_0000\":" + top +
          "}', script_data = json_set(script_data, '$.DOGS.dogs[0].victories', " + top + ")");
  // Starts the backend again on the edited database and logs the device in, so the tests below
  // work with the values just written.
  Start();
  token_ = DeviceLogin();
  RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "DOG_0000"}, {"AMOUNT", 1}}, "DOG_0000");
  RefusedUnchanged("ADD_VICTORY", {{"DOG_ID", 0}}, "DOG_ID");
  Fund(token_, 100);
  // A count at the limit can still be spent: the upgrade takes 2 cards and succeeds, while adding
  // a single one was refused.
  Ok("UPGRADE_DOG", {{"DOG_ID", 0}, {"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}});
  EXPECT_EQ(Details()["currencies"]["DOG_0000"], limits::kMaxClientInt - 2);
}

TEST_F(EventScripts, TextAttributesHaveAMaximumLength) {
  // The longest name: sixteen code points of four bytes.
  std::string longest;
  while (longest.size() < limits::kMaxDogNameBytes) longest += "\xF0\x9F\x90\xB6";
  // One byte over the limit. It is plain ASCII, so it has far more characters than the longest
  // name above, which fills the same number of bytes with sixteen.
  const std::string tooLong(limits::kMaxDogNameBytes + 1, 'a');
  Ok("UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", longest}, {"DOG_SEX", "M"}});
  EXPECT_EQ(Dog(Details(), 0)["name"], longest);
  RefusedUnchanged("UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", tooLong}, {"DOG_SEX", "M"}}, "DOG_NAME");
  RefusedUnchanged("CHANGE_DOG_NAME", {{"DOG_ID", 0}, {"DOG_NAME", tooLong}, {"DOG_SEX", "F"}}, "DOG_NAME");
  // Spaces alone are not valid JSON either, but here the text is one byte longer than a box may
  // be.
  RefusedUnchanged("GRANT_LOOTBOX", {{"JSON", std::string(limits::kMaxLootboxBytes + 1, ' ')}}, "JSON");
  // Texts the script does not read are held to the general limit.
  RefusedUnchanged("GET_TIME", {{"NOTE", std::string(limits::kMaxTextBytes + 1, 'n')}}, "request");
}

// An empty name is accepted by UNLOCK_DOG but refused by CHANGE_DOG_NAME, and a name of nothing
// but spaces is refused by UNLOCK_DOG too.
TEST_F(EventScripts, AnUnlockMayLeaveTheNameEmptyAndNamesAreTrimmed) {
  // The shelter unlocks a dog unnamed; the ceremony names it afterwards.
  Ok("UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", ""}, {"DOG_SEX", "U"}});
  EXPECT_EQ(Dog(Details(), 0)["name"], "");
  EXPECT_EQ(Dog(Details(), 0)["unlocked"], true);
  // The leading tab is a control character, which would be refused inside a name; at the edge it
  // is trimmed away and the name is accepted.
  Ok("CHANGE_DOG_NAME", {{"DOG_ID", 0}, {"DOG_NAME", "\tNiña "}, {"DOG_SEX", "F"}});
  EXPECT_EQ(Dog(Details(), 0)["name"], "Niña");
  // Unlocking a dog that is already unlocked still replaces its name.
  Ok("UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "  Luna "}, {"DOG_SEX", "F"}});
  EXPECT_EQ(Dog(Details(), 0)["name"], "Luna");
}

TEST_F(EventScripts, AnAccountsStoredRecordIsCapped) {
  // A record just under the cap: the next change that grows it is refused.
  const std::size_t room = 16;
  // The fixed text is 15 bytes: 13 for the FILLER object around its value and 2 for a further pair
  // of braces. Taking these and the 16 bytes of room off the cap gives the filler's length. A
  // dog's entry needs far more than 16 bytes, so the unlock below cannot fit.
  const std::string filler(limits::kMaxRecordBytes - std::string("{}{\"FILLER\":\"\"}").size() - room, 'f');
  ExecSql("UPDATE accounts SET script_data = '{\"FILLER\":\"" + filler + "\"}'");
  Start();
  token_ = DeviceLogin();
  const json errors = Refused("UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  // The refusal stands under account, as no single attribute is at fault.
  EXPECT_EQ(errors.value("account", ""), "RECORD_FULL");
  // The refused unlock leaves no trace: the list of dogs it would have created is absent.
  EXPECT_FALSE(Details()["scriptData"].contains("DOGS"));
  Ok("GET_TIME");  // what does not grow it still works
}

}  // namespace
}  // namespace server::testing
