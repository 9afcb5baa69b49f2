/*
 * Checks how account details read from the backend end up in the local player record and in the
 * manager's own flags. A test seeds the record where it matters, starts a read on the manager,
 * feeds it a hand-built JSON account through the fixture, then compares record, manager state and
 * callback answer. The builders at the top make a complete account, so a test spells out just the
 * part it varies or removes. The seeded values differ from the expected ones wherever a test must
 * tell "kept" from "reset to a default".
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/script_data.h"
#include "game/online/testing/online_test_support.h"

namespace Net::testing {
namespace {

using Zelvo::DateTime;
using Zelvo::TimeSpan;

// Balances are numbered on the wire: currency1 to currency4 end up as XPPoints, EloPoints,
// SoftCurrency and HardCurrency. The separate currencies object holds the card counts per dog,
// keyed like DOG_0001.
Json Account(Json scriptData, Json currencies = Json{{"DOG_0001", 12}}) {
  Json account{{"userId", "user-1"},
               {"displayName", "Player"},
               {"currencies", currencies},
               {"currency1", 10},
               {"currency2", 1200},
               {"currency3", 300},
               {"currency4", 40},
               {"location", {{"country", "PT"}, {"city", "Porto"}, {"latitude", 41.1}}}};
  // A null argument leaves the key out altogether, which is a different case from an empty
  // scriptData object: the first has nothing to process, the second resets flags and shelter
  // values.
  if (!scriptData.is_null()) account["scriptData"] = scriptData;
  return account;
}

// Every time is a distinct number of seconds, so two swapped fields would show up. Discipline is
// out of range on purpose: 250 must come out as 100.
Json FullDog(int id) {
  return Json{{"id", id},
              {"unlocked", true},
              {"name", "Rex"},
              {"level", 3},
              {"sex", "F"},
              {"time_food", 100},
              {"time_water", 200},
              {"time_wash", 300},
              {"time_exercise", 400},
              {"time_gift", 500},
              {"victories", 2},
              {"feelings", {{"love", 10}, {"joy", -20}, {"discipline", 250}, {"timeLastRefresh", 600}}}};
}

// Wraps a dog list in the two levels the reader expects, DOGS and then dogs, ready to be passed as
// scriptData.
Json Dogs(Json list) { return Json{{"DOGS", {{"dogs", list}}}}; }

class AccountDataTest : public ScriptedFixture {
 protected:
  // The request has to go out before the answer is fed in, since the answer belongs to a pending
  // request. The callback's result lands in answer_.
  void Refresh(const Json& account) {
    manager_->RefreshPlayerData(Zelvo::Callback<bool>([this](bool ok) { answer_ = ok; }));
    Answer(account);
  }
  void Retrieve(const Json& account) {
    manager_->RetrieveDogData(Zelvo::Callback<bool>([this](bool ok) { answer_ = ok; }));
    Answer(account);
  }
  // Empty until a callback has run, so a comparison with true or false also fails when no callback
  // came at all.
  std::optional<bool> answer_;
};

TEST_F(AccountDataTest, RefreshCopiesBalancesAndCountryWithoutSaving) {
  // The stored text is taken before the read; finding it unchanged at the end, while the record in
  // memory has new balances, proves that a refresh does not save.
  const std::string stored = StoredRecord();
  Refresh(Account(nullptr));
  EXPECT_EQ(answer_, true);
  EXPECT_EQ(Record().XPPoints, 10);
  EXPECT_EQ(Record().EloPoints, 1200);
  EXPECT_EQ(Record().SoftCurrency, 300);
  EXPECT_EQ(Record().HardCurrency, 40);
  EXPECT_EQ(Record().CountryCode, "PT");
  EXPECT_EQ(manager_->Currencies(), (Json{{"DOG_0001", 12}}));
  EXPECT_EQ(StoredRecord(), stored);
}

TEST_F(AccountDataTest, PlayerDataRetrievedComesBeforeTheDogsAreApplied) {
  // Starts empty, so the check for false passes only if the notification was really raised, and
  // raised while dog 1 was still not adopted.
  std::optional<bool> adoptedWhenRaised;
  const engine::Connection heard = Zelvo::Notifications<>::Connect(
      "OnPlayerDataRetrieved", Zelvo::Callback<>([&] { adoptedWhenRaised = Dog(1).adopted; }));
  Refresh(Account(Dogs(Json::array({FullDog(1)}))));
  EXPECT_EQ(adoptedWhenRaised, false);
  EXPECT_TRUE(Dog(1).adopted);
}

TEST_F(AccountDataTest, RetrieveDogDataAppliesSavesThenTellsEveryone) {
  // The account carries 300 in currency3, so a 5 that survives shows that this read leaves
  // balances alone.
  Record().SoftCurrency = 5;
  std::optional<std::string> storedWhenRaised;
  const engine::Connection heard =
      Zelvo::Notifications<>::Connect("DogDataRetrieved", Zelvo::Callback<>([&] { storedWhenRaised = StoredRecord(); }));
  Retrieve(Account(Dogs(Json::array({FullDog(1)}))));
  EXPECT_EQ(answer_, true);
  EXPECT_TRUE(Dog(1).adopted);
  EXPECT_EQ(Record().SoftCurrency, 5);  // balances are not copied here
  ASSERT_TRUE(storedWhenRaised);
  // The text seen by the listener equals the final one, so the save came before the notification
  // and nothing different was written after it.
  EXPECT_EQ(*storedWhenRaised, StoredRecord());
  // Loading again replaces what is in memory with what was stored, so the adoption must have
  // reached the store.
  data_->LoadGameData();
  EXPECT_TRUE(Dog(1).adopted);
}

TEST_F(AccountDataTest, RetrieveCardDataAppliesAndSaves) {
  // This call takes no callback, so the test can judge it only by the record, first in memory and
  // then after a reload.
  manager_->RetrieveCardData();
  Answer(Account(Json{{"CARDS", {{"cards", Json::array({{{"id", 7}, {"unlocked", true}, {"level", 2}}})}}}}));
  ASSERT_NE(Record().GetCard(7), nullptr);
  data_->LoadGameData();
  ASSERT_NE(Record().GetCard(7), nullptr);
  EXPECT_EQ(Record().GetCard(7)->level, 2);
}

TEST_F(AccountDataTest, AnAccountReadWithErrorsChangesNothing) {
  Record().SoftCurrency = 5;
  // An error reply has no balances or scriptData. The callback must still run, with false, and the
  // seeded 5 must survive.
  Refresh(Json{{"error", {{"authentication", "NOTAUTHORIZED"}}}});
  EXPECT_EQ(answer_, false);
  EXPECT_EQ(Record().SoftCurrency, 5);
  Retrieve(Json{{"error", {{"authentication", "NOTAUTHORIZED"}}}});
  EXPECT_EQ(answer_, false);
  manager_->RetrieveCardData();
  AnswerError();
  EXPECT_EQ(Record().SoftCurrency, 5);
}

TEST_F(AccountDataTest, MissingBalancesAndCountryKeepTheirLastValues) {
  Record().XPPoints = 77;
  Record().CountryCode = "ES";
  Json account = Account(nullptr);
  // Without currency1 and location, XPPoints and CountryCode keep the seeded 77 and ES, while
  // currency2 is still present and brings EloPoints to 1200. Each balance is therefore read on its
  // own.
  account.erase("currency1");
  account.erase("location");
  Refresh(account);
  EXPECT_EQ(Record().XPPoints, 77);
  EXPECT_EQ(Record().CountryCode, "ES");
  EXPECT_EQ(Record().EloPoints, 1200);
}

TEST_F(AccountDataTest, DogEntryFillsEveryField) {
  // Dog entries carry no wake-up time, so this seeded value must come through the refresh
  // untouched.
  Dog(2).feelingsState.timeLastAwake = *DateTime::FromParts(2020, 1, 1, 8, 0, 0);
  Refresh(Account(Dogs(Json::array({FullDog(1), FullDog(2)})), Json{{"DOG_0001", 12}}));
  const Data::PlayerDogData& dog = Dog(1);
  EXPECT_TRUE(dog.adopted);
  EXPECT_EQ(dog.name, "Rex");
  EXPECT_EQ(dog.level, 3);
  EXPECT_EQ(dog.sex, EnumKorvane::DogSex::GIRL);
  // The count comes from the account's DOG_0001 currency, not from the dog entry itself.
  EXPECT_EQ(dog.cards, 12);
  EXPECT_EQ(dog.healthState.lastFeed, ScriptData::TimeFromSeconds(100));
  EXPECT_EQ(dog.healthState.lastDrink, ScriptData::TimeFromSeconds(200));
  EXPECT_EQ(dog.healthState.lastWash, ScriptData::TimeFromSeconds(300));
  EXPECT_EQ(dog.healthState.lastExercise, ScriptData::TimeFromSeconds(400));
  EXPECT_EQ(dog.lastGiftTime, ScriptData::TimeFromSeconds(500));
  EXPECT_EQ(dog.victories, 2);
  EXPECT_EQ(dog.feelingsState.Love(), 10);
  EXPECT_EQ(dog.feelingsState.Joy(), -20);
  // The entry says 250; feelings are capped at 100.
  EXPECT_EQ(dog.feelingsState.Discipline(), 100);
  EXPECT_EQ(dog.feelingsState.timeLastRefresh, ScriptData::TimeFromSeconds(600));
  EXPECT_EQ(Dog(2).cards, 0);  // no such currency on the account
  EXPECT_EQ(Dog(2).feelingsState.timeLastAwake, *DateTime::FromParts(2020, 1, 1, 8, 0, 0));
  EXPECT_EQ(Dog(0).adopted, false);  // not named by the list
}

TEST_F(AccountDataTest, DogEntryWithoutOptionalValues) {
  // The reference is taken before the refresh and read after it, so the dog must be updated in
  // place. Each seeded value below differs from its default, which makes a reset visible.
  Data::PlayerDogData& dog = Dog(1);
  dog.feelingsState.Love(50);
  dog.feelingsState.timeLastAwake = *DateTime::FromParts(2020, 5, 5);
  dog.lastGiftTime = *DateTime::FromParts(2020, 5, 5);
  dog.victories = 4;
  dog.name = "Old";
  dog.sex = EnumKorvane::DogSex::BOY;
  Refresh(Account(Dogs(Json::array({{{"id", 1}, {"unlocked", true}, {"level", 2}}}))));
  EXPECT_EQ(dog.feelingsState.Love(), 0);
  EXPECT_EQ(dog.feelingsState.Joy(), 0);
  EXPECT_EQ(dog.feelingsState.timeLastRefresh, DateTime());
  // The number of touches is checked as a range, minimum included and maximum excluded, because no
  // exact value can be expected.
  EXPECT_GE(dog.feelingsState.touchesToWakeUp, GlobalVariables::feelTouchesToWakeUpMin);
  EXPECT_LT(dog.feelingsState.touchesToWakeUp, GlobalVariables::feelTouchesToWakeUpMax);
  EXPECT_EQ(dog.feelingsState.timeLastAwake, *DateTime::FromParts(2020, 5, 5));
  EXPECT_EQ(dog.lastGiftTime, DateTime());  // a gift is due at once
  EXPECT_EQ(dog.victories, 0);
  EXPECT_EQ(dog.name, "");
  EXPECT_EQ(dog.sex, EnumKorvane::DogSex::UNDEFINED);
}

TEST_F(AccountDataTest, ABadDogEntryStopsOnlyTheDogGroup) {
  Json bad = FullDog(2);
  // Level is required, unlike name, sex or the times, so dropping it is enough to make the whole
  // entry bad.
  bad.erase("level");
  Refresh(Account(Json{{"DOGS", {{"dogs", Json::array({FullDog(1), bad, FullDog(3)})}}},
                       {"CARDS", {{"cards", Json::array({{{"id", 1}, {"unlocked", true}, {"level", 1}}})}}},
                       {"LAST_MATCHES", {2, 3}},
                       {"TUTORIAL_GIFT", true}}));
  EXPECT_EQ(answer_, true);
  EXPECT_TRUE(Dog(1).adopted);   // applied before the bad entry
  EXPECT_FALSE(Dog(2).adopted);  // the bad entry changes nothing
  EXPECT_FALSE(Dog(3).adopted);  // the rest of the group is skipped
  EXPECT_TRUE(Record().IsCardUnlocked(1));
  EXPECT_EQ(Record().LastMatchesPositions, (std::vector<int>{2, 3}));
  EXPECT_TRUE(manager_->Tutorial_Gift());
}

TEST_F(AccountDataTest, MalformedGroupsAreSkippedOneByOne) {
  // Each row damages one group in one way. The read must still answer true, because a bad group is
  // skipped and does not fail the account.
  struct Case {
    const char* name;
    Json scriptData;
  } cases[] = {
      {"dogs not a list", Json{{"DOGS", {{"dogs", "all"}}}}},
      {"dogs missing", Json{{"DOGS", Json::object()}}},
      {"unknown dog id", Json{{"DOGS", {{"dogs", Json::array({FullDog(9)})}}}}},
      {"negative dog id", Json{{"DOGS", {{"dogs", Json::array({FullDog(-1)})}}}}},
      {"cards not an object", Json{{"CARDS", 5}}},
      {"card without level", Json{{"CARDS", {{"cards", Json::array({{{"id", 1}, {"unlocked", true}}})}}}}},
      {"impossible date", Json{{"REFRESH_DOGSHELTER_MONTH", 2}, {"REFRESH_DOGSHELTER_DAY", 30}}},
      {"text quarter", Json{{"REFRESH_DOGSHELTER_QUARTER", "2"}}},
      {"text shop id", Json{{"REFRESH_SHOP_DOGCARD_ID", "2"}}},
      {"last matches with text", Json{{"LAST_MATCHES", {1, "x"}}}},
      {"flag not a boolean", Json{{"LOGIN_GY", "yes"}}},
      {"not even an object", Json::array({1, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded again for each case. In the row with {1, "x"} the list must stay {4}, so a valid
    // first element is not taken over from a list that fails later.
    Record().LastMatchesPositions = {4};
    Refresh(Account(c.scriptData));
    EXPECT_EQ(answer_, true);
    for (int id = 0; id < 4; ++id) EXPECT_FALSE(Dog(id).adopted);
    EXPECT_TRUE(Record().CardsData.empty());
    EXPECT_EQ(Record().LastMatchesPositions, std::vector<int>{4});
  }
}

TEST_F(AccountDataTest, ScriptDataWithoutDogsLeavesTheDogsAlone) {
  Dog(1).adopted = true;
  Dog(1).name = "Kept";
  // Both an absent DOGS group and an empty list mean "no news", not "no dogs": adoption and name
  // are kept.
  for (const Json& data : {Json::object(), Dogs(Json::array())}) {
    Refresh(Account(data));
    EXPECT_TRUE(Dog(1).adopted);
    EXPECT_EQ(Dog(1).name, "Kept");
  }
}

TEST_F(AccountDataTest, CardsAreRefreshedOrAppended) {
  // Card 1 starts at level 4 and the account says 2, so the backend's value wins even when it is
  // lower. Card 6 is new and is appended although it is still locked.
  Record().CardsData = {Data::PlayerCardData(1, true, 4)};
  Refresh(Account(Json{{"CARDS",
                        {{"cards", Json::array({{{"id", 1}, {"unlocked", true}, {"level", 2}},
                                                {{"id", 6}, {"unlocked", false}, {"level", 1}}})}}}}));
  ASSERT_EQ(Record().CardsData.size(), 2u);
  EXPECT_EQ(Record().CardsData[0], Data::PlayerCardData(1, true, 2));
  EXPECT_EQ(Record().CardsData[1], Data::PlayerCardData(6, false, 1));
}

TEST_F(AccountDataTest, ShelterAndShopDefaultsWhenAbsent) {
  // Device clock and server time are set to the same moment, so no offset between them can shift
  // the expected slot end.
  auto clock = std::make_shared<engine::ManualClock>(DateTime::FromParts(2024, 6, 1)->ToUnixMilliseconds());
  engine::Time::SetClock(clock);
  SetServerTime(DateTime::FromParts(2024, 6, 1)->ToUnixMilliseconds());
  // Non-zero seeds, so the zeros expected below come from the defaults and not from a fresh
  // record.
  Record().DogShelterRefreshQuarter = 5;
  Record().ShopCurrentDogCardBought = 3;
  Refresh(Account(Json::object()));
  EXPECT_EQ(Record().DogShelterRefreshDate, *DateTime::FromParts(2015, 1, 1));
  EXPECT_EQ(Record().DogShelterRefreshQuarter, 0);
  EXPECT_EQ(Record().DogShelterCurrentDogID, 0);
  EXPECT_EQ(Record().ShopCurrentDogCardBought, 0);
  // Slot 0 of 2015-01-01 ended at 03:00; the server clock equals the device's here.
  EXPECT_NEAR((manager_->NextShopRefreshTime() - *DateTime::FromParts(2015, 1, 1, 3)).TotalSeconds(), 0, 0.1);
  // The default slot lies years back, so the next refresh is already overdue and a rotation can
  // start at once.
  EXPECT_LT(manager_->NextShopRefreshTime(), manager_->ServerTimeNow());
}

TEST_F(AccountDataTest, ShelterSlotEndIsTheSlotsEndOnTheServersCalendar) {
  // The device runs an hour behind the server; its clock plays no part.
  auto clock = std::make_shared<engine::ManualClock>(DateTime::FromParts(2024, 6, 1, 10)->ToUnixMilliseconds());
  engine::Time::SetClock(clock);
  // Server time is 11:00 and device time 10:00. Were the hour between them applied to the slot
  // end, the result would miss 12:00 by that hour.
  SetServerTime(DateTime::FromParts(2024, 6, 1, 11)->ToUnixMilliseconds());
  Refresh(Account(Json{{"REFRESH_DOGSHELTER_YEAR", 2024},
                       {"REFRESH_DOGSHELTER_MONTH", 6},
                       {"REFRESH_DOGSHELTER_DAY", 1},
                       {"REFRESH_DOGSHELTER_QUARTER", 3},
                       {"REFRESH_DOGSHELTER_DOGID", 2},
                       {"REFRESH_SHOP_DOGCARD_ID", 1},
                       {"REFRESH_SHOP_DOGCARD_BOUGHT", 1},
                       {"REFRESH_SHOP_SKILLCARD_ID", 6},
                       {"REFRESH_SHOP_SKILLCARD_BOUGHT", 2}}));
  EXPECT_EQ(Record().DogShelterRefreshDate, *DateTime::FromParts(2024, 6, 1));
  EXPECT_EQ(Record().DogShelterRefreshQuarter, 3);
  EXPECT_EQ(Record().DogShelterCurrentDogID, 2);
  EXPECT_EQ(Record().ShopCurrentDogCardID, 1);
  EXPECT_EQ(Record().ShopCurrentDogCardBought, 1);
  EXPECT_EQ(Record().ShopCurrentSkillCardID, 6);
  EXPECT_EQ(Record().ShopCurrentSkillCardBought, 2);
  // Slot 3 of eight ends at 12:00 of the server's day.
  EXPECT_EQ(manager_->NextShopRefreshTime(), *DateTime::FromParts(2024, 6, 1, 12));
}

TEST_F(AccountDataTest, LastMatchesReplaceTheListOnlyWhenPresent) {
  // Three cases in a row: an absent key keeps {1, 2}, a present list replaces it whole, and an
  // empty list clears it.
  Record().LastMatchesPositions = {1, 2};
  Refresh(Account(Json::object()));
  EXPECT_EQ(Record().LastMatchesPositions, (std::vector<int>{1, 2}));
  Refresh(Account(Json{{"LAST_MATCHES", {3, 4, 1}}}));
  EXPECT_EQ(Record().LastMatchesPositions, (std::vector<int>{3, 4, 1}));
  Refresh(Account(Json{{"LAST_MATCHES", Json::array()}}));
  EXPECT_TRUE(Record().LastMatchesPositions.empty());
}

TEST_F(AccountDataTest, FlagsAndUserId) {
  Refresh(Account(Json{{"LOGIN_GC", true}, {"LOGIN_GY", true}, {"LOGIN_UP", true}, {"TUTORIAL_GIFT", true}}));
  EXPECT_TRUE(manager_->IsGameCenterLinked());
  EXPECT_TRUE(manager_->IsGooglePlayLinked());
  EXPECT_TRUE(manager_->IsUserPasswordAccount());
  EXPECT_TRUE(manager_->Tutorial_Gift());
  EXPECT_EQ(manager_->PlayerID(), "user-1");
  // An account without the flags turns them off again, so they mirror the last account read and do
  // not pile up.
  Refresh(Account(Json::object()));
  EXPECT_FALSE(manager_->IsGameCenterLinked());
  EXPECT_FALSE(manager_->IsGooglePlayLinked());
  EXPECT_FALSE(manager_->IsUserPasswordAccount());
  EXPECT_FALSE(manager_->Tutorial_Gift());
}

TEST_F(AccountDataTest, TheReportedTutorialsComeWithEachAccountRead) {
  // The list arrives unsorted and with 1 twice, and comes out sorted without duplicates: {6, 1, 4,
  // 1} becomes {1, 4, 6}.
  Refresh(Account(Json{{"TUTORIALS", {6, 1, 4, 1}}}));
  EXPECT_EQ(manager_->TutorialsReported(), (std::vector<int>{1, 4, 6}));
  EXPECT_TRUE(manager_->IsTutorialReported(6));
  EXPECT_FALSE(manager_->IsTutorialReported(2));
  // A damaged list is skipped and the store kept; an account without one has none.
  for (Json bad : {Json("1,4"), Json{1, "6"}, Json{1.5}}) {
    Refresh(Account(Json{{"TUTORIALS", bad}}));
    EXPECT_EQ(answer_, true);
    EXPECT_EQ(manager_->TutorialsReported(), (std::vector<int>{1, 4, 6})) << bad.dump();
  }
  Refresh(Account(Json::object()));
  EXPECT_TRUE(manager_->TutorialsReported().empty());
}

TEST_F(AccountDataTest, ABadFlagEndsTheReadingQuietly) {
  // LOGIN_GY is a number instead of a boolean, which stops the reading there. LOGIN_GC, read
  // before it, is kept, while LOGIN_UP and the user id come after it and are not taken over.
  Json account = Account(Json{{"LOGIN_GC", true}, {"LOGIN_GY", 1}, {"LOGIN_UP", true}});
  account["userId"] = "user-7";
  Refresh(account);
  EXPECT_EQ(answer_, true);
  EXPECT_TRUE(manager_->IsGameCenterLinked());
  EXPECT_FALSE(manager_->IsUserPasswordAccount());
  EXPECT_EQ(manager_->PlayerID(), "");
}

TEST_F(AccountDataTest, TheLastReadToArriveWins) {
  // Both requests are pending before either reply comes. The replies are applied in order of
  // arrival, so currency3 ends as 2.
  manager_->RefreshPlayerData({});
  manager_->RefreshPlayerData({});
  Json first = Account(nullptr);
  first["currency3"] = 1;
  Json second = Account(nullptr);
  second["currency3"] = 2;
  ASSERT_TRUE(transport_->Reply(first.dump()));
  ASSERT_TRUE(transport_->Reply(second.dump()));
  Frame();
  EXPECT_EQ(Record().SoftCurrency, 2);
}

}  // namespace
}  // namespace Net::testing
