/*
 * Pins down how the script data helpers turn the backend's JSON into game values, and what they do
 * when a field is absent, of the wrong type or out of range. The tests hand literal documents to
 * the readers and check the result, along with the error string where the difference between a
 * quiet nothing and a reported refusal matters. The readers work on parsed values alone, so no
 * fixture, backend or frame is needed.
 */
#include "game/online/script_data.h"

#include <gtest/gtest.h>

namespace Net::ScriptData {
namespace {

using Zelvo::DateTime;

TEST(ScriptDataTest, TimesAreWholeSecondsFromYearOne) {
  const DateTime t = *DateTime::FromParts(2019, 3, 4, 10, 47, 31, 250);
  // The fraction is dropped: 10:47:31.250 goes in and 10:47:31 comes out, so a time with
  // milliseconds does not survive the round trip unchanged.
  EXPECT_EQ(TimeFromSeconds(SecondsOf(t)), *DateTime::FromParts(2019, 3, 4, 10, 47, 31));
  EXPECT_EQ(TimeFromSeconds(0), DateTime());
  EXPECT_EQ(SecondsOf(DateTime()), 0);
}

TEST(ScriptDataTest, WholeNumbers) {
  // A double counts when it has no fraction, so 3.0 gives 3 and 3.5 nothing. 1e300 and
  // 18446744073709551615 (2^64 - 1) are whole but lie beyond a signed 64-bit integer, whose top is
  // 2^63 - 1. Text and booleans are not converted.
  struct Case {
    Json value;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {Json(5), 5},
      {Json(-7), -7},
      {Json(3.0), 3},
      {Json(3.5), std::nullopt},
      {Json(1e300), std::nullopt},
      {Json(std::uint64_t{18446744073709551615u}), std::nullopt},
      {Json("5"), std::nullopt},
      {Json(true), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.value), c.expected) << c.value.dump();
}

TEST(ScriptDataTest, FullDogEntry) {
  // The six times all differ, so a reader that stored one under another's field would fail here.
  const Json entry = Json::parse(R"({"id": 2, "unlocked": true, "name": "Rex", "level": 4, "sex": "F",
      "time_food": 100, "time_water": 200, "time_wash": 300, "time_exercise": 400, "time_gift": 500,
      "victories": 3, "feelings": {"love": 10, "joy": -20, "discipline": 250, "timeLastRefresh": 600}})");
  std::string error;
  auto dog = ReadDogEntry(entry, error);
  ASSERT_TRUE(dog) << error;
  EXPECT_EQ(dog->id, 2);
  EXPECT_TRUE(dog->unlocked);
  EXPECT_EQ(dog->name, "Rex");
  EXPECT_EQ(dog->level, 4);
  EXPECT_EQ(dog->sex, "F");
  EXPECT_EQ(dog->timeFood, TimeFromSeconds(100));
  EXPECT_EQ(dog->timeWater, TimeFromSeconds(200));
  EXPECT_EQ(dog->timeWash, TimeFromSeconds(300));
  EXPECT_EQ(dog->timeExercise, TimeFromSeconds(400));
  EXPECT_EQ(dog->timeGift, TimeFromSeconds(500));
  EXPECT_EQ(dog->victories, 3);
  EXPECT_EQ(dog->feelings.love, 10);
  EXPECT_EQ(dog->feelings.joy, -20);
  EXPECT_EQ(dog->feelings.discipline, 250);  // the setters clamp it later
  EXPECT_EQ(dog->feelings.timeLastRefresh, TimeFromSeconds(600));
}

TEST(ScriptDataTest, MinimalDogEntryTakesDefaults) {
  std::string error;
  // Only id, unlocked and level are given; absent text reads as empty, numbers as 0 and times as
  // the default DateTime.
  auto dog = ReadDogEntry(Json::parse(R"({"id": 0, "unlocked": false, "level": 1})"), error);
  ASSERT_TRUE(dog) << error;
  EXPECT_EQ(dog->name, "");
  EXPECT_EQ(dog->sex, "");
  EXPECT_EQ(dog->timeFood, DateTime());
  EXPECT_EQ(dog->timeGift, DateTime());
  EXPECT_EQ(dog->victories, 0);
  EXPECT_EQ(dog->feelings.love, 0);
  EXPECT_EQ(dog->feelings.timeLastRefresh, DateTime());
}

TEST(ScriptDataTest, MalformedDogEntriesAreRefused) {
  // An optional field may be absent but not malformed. 99999999999 is whole yet too large for a
  // 32-bit level, and 999999999999999 seconds is over 31 million years.
  const char* cases[] = {
      R"("not an object")",
      R"({"unlocked": true, "level": 1})",
      R"({"id": 1, "level": 1})",
      R"({"id": 1, "unlocked": true})",
      R"({"id": "1", "unlocked": true, "level": 1})",
      R"({"id": 1, "unlocked": 1, "level": 1})",
      R"({"id": 1, "unlocked": true, "level": 1.5})",
      R"({"id": 1, "unlocked": true, "level": 99999999999})",
      R"({"id": 1, "unlocked": true, "level": 1, "name": 7})",
      R"({"id": 1, "unlocked": true, "level": 1, "time_food": -1})",
      R"({"id": 1, "unlocked": true, "level": 1, "time_wash": 999999999999999})",
      R"({"id": 1, "unlocked": true, "level": 1, "victories": "x"})",
      R"({"id": 1, "unlocked": true, "level": 1, "feelings": []})",
      R"({"id": 1, "unlocked": true, "level": 1, "feelings": {"love": "a lot"}})",
  };
  for (const char* text : cases) {
    // A fresh string for each case, so a message left by an earlier one cannot satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(ReadDogEntry(Json::parse(text), error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(ScriptDataTest, OddSexReadsAsAnythingElse) {
  std::string error;
  // Unlike a numeric name, which refuses the entry, a numeric sex is read as if it were absent.
  auto dog = ReadDogEntry(Json::parse(R"({"id": 0, "unlocked": true, "level": 1, "sex": 3})"), error);
  ASSERT_TRUE(dog);
  EXPECT_EQ(dog->sex, "");
}

TEST(ScriptDataTest, CardEntries) {
  std::string error;
  auto card = ReadCardEntry(Json::parse(R"({"id": 7, "unlocked": true, "level": 3})"), error);
  ASSERT_TRUE(card) << error;
  EXPECT_EQ(card->id, 7);
  EXPECT_TRUE(card->unlocked);
  EXPECT_EQ(card->level, 3);
  EXPECT_FALSE(ReadCardEntry(Json::parse(R"({"id": 7, "unlocked": true})"), error));
  EXPECT_FALSE(ReadCardEntry(Json::parse(R"([1])"), error));
}

TEST(ScriptDataTest, GroupLists) {
  std::string error;
  // An empty array is still a list and is found; an absent list, an object in its place or a group
  // that is no object is refused.
  EXPECT_TRUE(GroupList(Json::parse(R"({"DOGS": {"dogs": []}})"), "DOGS", "dogs", error));
  EXPECT_FALSE(GroupList(Json::parse(R"({"DOGS": {}})"), "DOGS", "dogs", error));
  EXPECT_FALSE(GroupList(Json::parse(R"({"DOGS": {"dogs": {}}})"), "DOGS", "dogs", error));
  EXPECT_FALSE(GroupList(Json::parse(R"({"DOGS": 1})"), "DOGS", "dogs", error));
}

TEST(ScriptDataTest, TopLevelValues) {
  const Json data = Json::parse(R"({"A": 4, "B": "x", "F": true, "G": 1})");
  std::string error;
  EXPECT_EQ(IntOr(data, "A", 9, error), 4);
  EXPECT_EQ(IntOr(data, "missing", 9, error), 9);
  // The default stands in for an absent key only: a present value of the wrong type gives an empty
  // result, not 9.
  EXPECT_FALSE(IntOr(data, "B", 9, error));
  EXPECT_EQ(FlagOr(data, "F", error), true);
  EXPECT_EQ(FlagOr(data, "missing", error), false);
  EXPECT_FALSE(FlagOr(data, "G", error));
}

TEST(ScriptDataTest, LastMatches) {
  std::string error;
  EXPECT_EQ(ReadLastMatches(Json::parse(R"({"LAST_MATCHES": [1, 4, 2]})"), error), (std::vector<int>{1, 4, 2}));
  EXPECT_EQ(ReadLastMatches(Json::parse(R"({"LAST_MATCHES": []})"), error), std::vector<int>{});
  // Cleared so the next checks see only their own calls. An absent list and one that is text both
  // give nothing without an error, while a bad element inside a real list reports one.
  error.clear();
  EXPECT_FALSE(ReadLastMatches(Json::parse(R"({})"), error));
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(ReadLastMatches(Json::parse(R"({"LAST_MATCHES": "1,2"})"), error));
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(ReadLastMatches(Json::parse(R"({"LAST_MATCHES": [1, "x"]})"), error));
  EXPECT_FALSE(error.empty());
}

TEST(ScriptDataTest, CardCounts) {
  const Json currencies = Json::parse(R"({"DOG_0001": 12, "DOG_0002": "many"})");
  std::string error;
  EXPECT_EQ(CardCount(currencies, "DOG_0001", error), 12);
  EXPECT_EQ(CardCount(currencies, "DOG_0003", error), 0);
  // An absent currency counts as 0, but one that is present and no number is refused.
  EXPECT_FALSE(CardCount(currencies, "DOG_0002", error));
}

}  // namespace
}  // namespace Net::ScriptData
