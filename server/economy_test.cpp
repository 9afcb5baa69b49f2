// The backend decides every balance: grants draw only on what it recorded
// itself, prices come from its own tables, and every forged request leaves
// the account as it was.

#include "server/economy.h"

#include <functional>

#include "server/economy_tables.h"
#include "server/match_results.h"
#include "server/server_limits.h"
#include "server/testing/backend_test_support.h"

namespace server::testing {
namespace {

namespace eco = server::economy;

class Economy : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    token_ = DeviceLogin();
    user_ = UserOf(token_);
  }
  json Details() { return BackendFixture::Details(token_); }
  json Send(const std::string& key, json attrs) { return Event(token_, key, std::move(attrs)); }
  bool Accepted(const std::string& key, json attrs) { return !Send(key, std::move(attrs)).contains("error"); }
  // Refused, and the account reads back exactly as before.
  void RefusedUnchanged(const std::string& key, json attrs) {
    const json before = Details();
    const json reply = Send(key, attrs);
    EXPECT_TRUE(reply.contains("error")) << key << " " << attrs.dump() << " was accepted";
    EXPECT_EQ(Details(), before) << key << " changed the account";
  }
  std::int64_t Currency(int n) { return Details()["currency" + std::to_string(n)]; }
  json Goods() { return Details()["virtualGoods"]; }

  std::string token_, user_;
};

// Each forged event a client can send, sent as often as a cheater would: none
// moves a balance, a rating, a card, a level or a victory.
TEST_F(Economy, ForgedEventsAreRefused) {
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});  // the free first dog
  Ok(token_, "TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 4}});
  const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  const std::string box = R"({"dogID":0, "timeGift":1, "softcoins":12, "hardcoins":1, "dogcards":[{"dogCardID":)"
                          R"("DOG_0000", "dogCardAmount":1}], "skillcards":[{"skillCardID":"SKILL_0001", )"
                          R"("skillCardAmount":1}]})";
  struct Forgery {
    const char* what;
    const char* key;
    json attrs;
    int times;
  } forgeries[] = {
      {"bones", "GRANT_SOFTCOIN", {{"AMOUNT", 5000}}, 100},
      {"coins", "GRANT_HARDCOIN", {{"AMOUNT", 149}}, 100},
      {"a first place's rating", "GRANT_ELO", {{"AMOUNT", 38}}, 100},
      {"a start's rating", "GRANT_ELO", {{"AMOUNT", -18}}, 10},
      {"a loot box with no gift due", "GRANT_LOOTBOX", {{"JSON", box}}, 10},
      {"shelter dogs with no bones", "UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", "A"}, {"DOG_SEX", "F"}}, 3},
      {"shelter dogs with no bones", "UNLOCK_DOG", {{"DOG_ID", 2}, {"DOG_NAME", "B"}, {"DOG_SEX", "F"}}, 3},
      {"shelter dogs with no bones", "UNLOCK_DOG", {{"DOG_ID", 3}, {"DOG_NAME", "C"}, {"DOG_SEX", "F"}}, 3},
      {"a level-20 card at rating 0", "UNLOCK_CARD", {{"CARD_ID", 0}}, 5},
      {"a level-20 card at rating 0", "UNLOCK_CARD", {{"CARD_ID", 6}}, 5},
      {"a place with no match", "UPDATE_LAST_MATCHES", {{"NEW_MATCH_POSITION", 1}}, 10},
      {"cards", "GRANT_CARD", {{"CARD_NAME", "DOG_0000"}, {"AMOUNT", 5000}}, 10},
      {"cards of another dog", "GRANT_CARD", {{"CARD_NAME", "DOG_0003"}, {"AMOUNT", 2}}, 10},
      {"the smallest 64-bit amount", "GRANT_SOFTCOIN", {{"AMOUNT", min64}}, 3},
      {"the smallest 64-bit amount", "GRANT_HARDCOIN", {{"AMOUNT", min64}}, 3},
      {"the smallest 64-bit amount", "GRANT_ELO", {{"AMOUNT", min64}}, 3},
      {"the smallest 64-bit amount", "GRANT_CARD", {{"CARD_NAME", "DOG_0000"}, {"AMOUNT", min64}}, 3},
      {"bones below the conversion rate", "CONVERT_SOFT_TO_HARD", {{"AMOUNT_SOFT", 5000}, {"AMOUNT_HARD", 0}}, 5},
      {"an upgrade below its cost", "UPGRADE_DOG",
       {{"DOG_ID", 0}, {"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", 0}, {"SOFTCOIN_AMOUNT", 0}}, 11},
      {"cards off the shop's offer", "BUY_CARD",
       {{"CARD_NAME", "DOG_0000"}, {"CARD_AMOUNT", 100}, {"SOFTCOIN_AMOUNT", 0}, {"CARD_TYPE", 0}}, 5},
      {"the shop's counters set back", "REFRESH_DOGSHELTER_DOGID",
       {{"DOG_ID", 0}, {"REFRESH_SHOP_DOGCARD_ID", 0}, {"REFRESH_SHOP_DOGCARD_BOUGHT", 0},
        {"REFRESH_SHOP_SKILLCARD_ID", 1}, {"REFRESH_SHOP_SKILLCARD_BOUGHT", 0}}, 5},
  };
  for (const auto& f : forgeries) {
    SCOPED_TRACE(std::string(f.what) + ": " + f.key + " " + f.attrs.dump());
    for (int i = 0; i < f.times; ++i) RefusedUnchanged(f.key, f.attrs);
  }
  const json details = Details();
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(details["currency" + std::to_string(c)], 0) << c;
  EXPECT_EQ(Dog(details, 0)["level"], 1);
  for (int id = 1; id < 4; ++id) EXPECT_TRUE(Dog(details, id).is_null() || Dog(details, id)["unlocked"] == false);
  EXPECT_TRUE(Card(details, 0).is_null());
}

TEST_F(Economy, VictoriesComeFromFirstPlacesOrOnceFromTheGiftTutorial) {
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  int accepted = 0;
  for (int i = 0; i < 50; ++i) accepted += Accepted("ADD_VICTORY", {{"DOG_ID", 0}}) ? 1 : 0;
  // The gift tutorial brings the dog to its first gift, once per account.
  EXPECT_EQ(accepted, eco::kVictoriesToOpenGift);
  EXPECT_EQ(Dog(Details(), 0)["victories"], eco::kVictoriesToOpenGift);
  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 1, 0));
  ASSERT_TRUE(service_->BookMatchResult("m2", user_, 2, 0));
  EXPECT_TRUE(Accepted("ADD_VICTORY", {{"DOG_ID", 0}}));
  RefusedUnchanged("ADD_VICTORY", {{"DOG_ID", 0}});  // a second place wins no crown
}

TEST_F(Economy, AMatchPaysItsPlaceOncePerAccountAndMatch) {
  ASSERT_TRUE(service_->BookMatchStart("m1", user_));
  EXPECT_FALSE(service_->BookMatchStart("m1", user_));
  EXPECT_EQ(Currency(2), -18);
  // The client's own -18 only acknowledges the start's booking.
  EXPECT_TRUE(Accepted("GRANT_ELO", {{"AMOUNT", -18}}));
  EXPECT_EQ(Currency(2), -18);
  RefusedUnchanged("GRANT_ELO", {{"AMOUNT", -18}});

  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 1, 5));
  EXPECT_FALSE(service_->BookMatchResult("m1", user_, 1, 5));
  RefusedUnchanged("GRANT_ELO", {{"AMOUNT", 28}});  // a second place's
  EXPECT_TRUE(Accepted("GRANT_ELO", {{"AMOUNT", 38}}));
  RefusedUnchanged("GRANT_ELO", {{"AMOUNT", 38}});
  EXPECT_EQ(Currency(2), 20);
  // Level 1, first place: 40 bones and the 5 bonesticks picked up.
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 46}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 45}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 45}});
  EXPECT_TRUE(Accepted("UPDATE_LAST_MATCHES", {{"NEW_MATCH_POSITION", 1}}));
  RefusedUnchanged("UPDATE_LAST_MATCHES", {{"NEW_MATCH_POSITION", 1}});
  EXPECT_EQ(Currency(3), 45);
}

// Two devices can each count the same bonestick; the relay counts it once.
// A claim naming its match is paid at most what the booked result holds.
TEST_F(Economy, AMatchPayClaimPaysWhatTheResultHoldsAndSaysSo) {
  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 1, 1));  // 40 and one bonestick
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 42}, {"MATCH_ID", "another-match"}});
  const json reply = Send("GRANT_SOFTCOIN", {{"AMOUNT", 42}, {"MATCH_ID", "m1"}});
  ASSERT_FALSE(reply.contains("error")) << reply.dump();
  EXPECT_EQ(reply["scriptData"]["bones"], 41);
  EXPECT_EQ(Currency(3), 41);
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 41}, {"MATCH_ID", "m1"}});
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 41}});
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 41}, {"MATCH_ID", 7}});
  // The client's count can only lower its pay.
  ASSERT_TRUE(service_->BookMatchResult("m3", user_, 1, 0));
  EXPECT_EQ(Send("GRANT_SOFTCOIN", {{"AMOUNT", 30}, {"MATCH_ID", "m3"}})["scriptData"]["bones"], 30);
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 10}, {"MATCH_ID", "m3"}});
  // A pay drawn by its amount is not drawn again by its match.
  ASSERT_TRUE(service_->BookMatchResult("m2", user_, 2, 0));
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 26}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 26}, {"MATCH_ID", "m2"}});
}

TEST_F(Economy, TheRelaysResultsBookEachHumanPlaceWithItsBonesticks) {
  const std::string other = DeviceLogin("device-2");
  MatchResults results;
  results.matchId = "relay-match";
  results.places = {{1, user_, false, 2, 3000, 4}, {2, "", true, 1, 4000, 9}, {3, UserOf(other), false, 3, 2000, 0}};
  service_->OnMatchResults(results);
  service_->OnMatchResults(results);  // told twice: booked once
  // Second place at level 1: 26 bones and the 4 bonesticks; 10 - (-18) rating.
  EXPECT_EQ(Currency(2), -18);
  EXPECT_TRUE(Accepted("GRANT_ELO", {{"AMOUNT", 28}}));
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 30}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 30}});
  EXPECT_EQ(BackendFixture::Details(other)["currency2"], -18);
  EXPECT_TRUE(BackendFixture::Ok(other, "UPDATE_LAST_MATCHES", {{"NEW_MATCH_POSITION", 3}}).is_object());
}

TEST_F(Economy, AResultWithoutAStartBooksTheStartOnce) {
  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 4, 0));
  EXPECT_EQ(Currency(2), -18);
  EXPECT_FALSE(service_->BookMatchStart("m1", user_));  // a late start report books nothing more
  EXPECT_EQ(Currency(2), -18);
  // Fourth place: nothing more to grant but its one bone.
  RefusedUnchanged("GRANT_ELO", {{"AMOUNT", 18}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 1}}));
}

// The relay's start report costs the start's rating at once: a match left
// before its results keeps it, and the results then add only their place's.
TEST_F(Economy, TheRelaysStartBooksTheStartsRatingOnceForEachHuman) {
  const std::string other = DeviceLogin("device-2");
  service_->OnMatchStarted({"relay-match", {user_, "", UserOf(other)}});
  service_->OnMatchStarted({"relay-match", {user_}});  // told twice: booked once
  EXPECT_EQ(Currency(2), -18);
  EXPECT_EQ(BackendFixture::Details(other)["currency2"], -18);
  EXPECT_TRUE(Accepted("GRANT_ELO", {{"AMOUNT", -18}}));
  MatchResults results;
  results.matchId = "relay-match";
  results.places = {{1, user_, false, 1, 6000, 0}, {2, "", true, 2, 4000, 0}};
  service_->OnMatchResults(results);
  EXPECT_EQ(Currency(2), -18);  // the results book no second start
  EXPECT_TRUE(Accepted("GRANT_ELO", {{"AMOUNT", 38}}));
  EXPECT_EQ(Currency(2), 20);
  EXPECT_EQ(BackendFixture::Details(other)["currency2"], -18);  // left before the end
}

TEST_F(Economy, MatchBonesStayUnderTheDailyLimitOfTheServersCalendar) {
  // Level 1: 800 a day. Nineteen first places pay 40 each (760), the twentieth 40, the next 0.
  for (int m = 0; m < 20; ++m) {
    ASSERT_TRUE(service_->BookMatchResult("m" + std::to_string(m), user_, 1, 0));
    ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 40}})) << m;
  }
  ASSERT_TRUE(service_->BookMatchResult("m20", user_, 1, 5));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 45}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 0}}));
  // The next server day starts again.
  clock_->AdvanceMs(eco::kDayMs);
  ASSERT_TRUE(service_->BookMatchResult("m21", user_, 2, 0));
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 26}}));
  EXPECT_EQ(Currency(3), 800 + 26);
}

TEST_F(Economy, TheMatchPayFollowsThePlayerLevelBeforeTheMatch) {
  ExecSql("UPDATE accounts SET c2 = 4000");
  Start();
  token_ = DeviceLogin();
  ASSERT_TRUE(service_->BookMatchStart("m1", user_));  // 3982 after the start: still level 12 before it
  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 1, 0));
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 80}}));
}

TEST_F(Economy, ARewardedAdAfterTheResultsPaysItsBonusOnce) {
  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 1, 5));
  ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 45}}));
  // The ad: the pay times the gameplay factor (2), and the bonesticks again.
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 95}});
  ASSERT_FALSE(Reward(token_, AdReward("reward-1", user_)).contains("error"));
  EXPECT_EQ(Reward(token_, AdReward("reward-1", user_))["error"]["signedData"], "ALREADY_PAID");
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 95}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 95}});
  EXPECT_EQ(Currency(3), 140);
}

TEST_F(Economy, AdRewardsTheAdNetworkDidNotSignAreRefused) {
  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 1, 0));
  json forged = AdReward("reward-2", user_);
  forged["signature"] = VendorSigner::FromSeed(std::string(32, 'x'))->Sign(forged["signedData"].get<std::string>());
  EXPECT_EQ(Reward(token_, forged)["error"]["signature"], "INVALID");
  json altered = AdReward("reward-3", user_);
  altered["signedData"] = json{{"rewardId", "reward-4"}, {"adUnitId", "glorp-test-rewarded"}}.dump();
  EXPECT_EQ(Reward(token_, altered)["error"]["signature"], "INVALID");
  EXPECT_TRUE(Reward(token_, json{{"signedData", "x"}})["error"].contains("signature"));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 80}});
}

// Care bones are paid for care done to a dog the account has: at most 9
// between two of its care reports (a repeated report counts once), 3 a
// payout and 90 a server day.
TEST_F(Economy, CareBonesFollowTheCareReportsOfAnOwnedDog) {
  auto report = [&](int dog, int activity, std::int64_t time) {
    return Accepted("UPDATE_DOG_TIMER", {{"DOG_ID", dog}, {"ACTIVITY", activity}, {"TIME", time}});
  };
  // Earns at most what is allowed, in payouts of up to 3 bones; the bones paid.
  auto care = [&](int payouts, std::int64_t each) {
    std::int64_t paid = 0;
    for (int i = 0; i < payouts; ++i) paid += Accepted("GRANT_SOFTCOIN", {{"AMOUNT", each}}) ? each : 0;
    return paid;
  };
  // No dog, no care: nothing, whatever is reported.
  EXPECT_EQ(care(5, 1), 0);
  ASSERT_TRUE(report(0, 0, 1000));
  EXPECT_EQ(care(5, 1), 0);
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", eco::kMaxCarePayout + 1}});
  // The dog's first care pays before its report, as every sitting does.
  EXPECT_EQ(care(5, 3), eco::kCareBonesPerReport);
  EXPECT_EQ(care(1, 1), 0);
  ASSERT_TRUE(report(0, 3, 2000));
  EXPECT_EQ(care(5, 2), 8);
  EXPECT_EQ(care(1, 1), 1);
  EXPECT_EQ(care(1, 1), 0);
  // The same dog, activity and time again is no new care; a locked dog's none at all.
  ASSERT_TRUE(report(0, 3, 2000));
  ASSERT_TRUE(report(1, 2, 3000));
  ASSERT_TRUE(report(0, 4, 3000));  // the gift's timer is no care
  EXPECT_EQ(care(1, 1), 0);
  ASSERT_TRUE(report(0, 3, 2001));
  EXPECT_EQ(care(4, 3), 9);
  // The day's cap holds however often care is reported.
  std::int64_t paid = 2 * eco::kCareBonesPerReport + 9;
  for (int r = 0; r < 20; ++r) {
    ASSERT_TRUE(report(0, r % 4, 5000 + r));
    paid += care(3, 3);
  }
  EXPECT_EQ(paid, eco::kCareBonesPerDay);
  EXPECT_EQ(Currency(3), eco::kCareBonesPerDay);
  clock_->AdvanceMs(eco::kDayMs);
  EXPECT_EQ(care(1, 3), 3);
}

// A rewarded ad after a report multiplies, by the factor of the activity
// reported, the bones of the interval that report closed and those paid
// after it up to the claim.
TEST_F(Economy, ACareAdMultipliesTheBonesAroundTheLastReport) {
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  // A wash pays its popups before its report; its ad multiplies them by 3 (bonus 3 x 2).
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 1}}));
  Ok(token_, "UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 2}, {"TIME", 1}});
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 6}});  // no ad watched
  ASSERT_FALSE(Reward(token_, AdReward("care-ad", user_)).contains("error"));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 7}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 6}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 6}});
  EXPECT_EQ(Currency(3), 3 + 6);
  // An exercise pays two fetches before its report and the third after: 9 x (2 - 1).
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 3}}));
  Ok(token_, "UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 3}, {"TIME", 2}});
  ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 3}}));
  ASSERT_FALSE(Reward(token_, AdReward("care-ad-2", user_)).contains("error"));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 10}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 9}}));
  EXPECT_EQ(Currency(3), 3 + 6 + 9 + 9);
  // Food reports first and pays its bone after: 1 x (5 - 1). The bones of a
  // bonus already drawn are in no other.
  Ok(token_, "UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 0}, {"TIME", 3}});
  ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 1}}));
  ASSERT_FALSE(Reward(token_, AdReward("care-ad-3", user_)).contains("error"));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 5}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 4}}));
  // Bound to the last report's activity: an exercise reported after a food
  // sitting that paid 6 gives 6 x (2 - 1), not the food's 6 x (5 - 1).
  Ok(token_, "UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 0}, {"TIME", 4}});
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 3}}));
  Ok(token_, "UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 3}, {"TIME", 5}});
  ASSERT_FALSE(Reward(token_, AdReward("care-ad-4", user_)).contains("error"));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 24}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 6}}));
  EXPECT_EQ(Currency(3), 3 + 6 + 9 + 9 + 1 + 4 + 6 + 6);
  // An ad watched before the report pays nothing of it.
  ASSERT_FALSE(Reward(token_, AdReward("care-ad-5", user_)).contains("error"));
  clock_->AdvanceMs(1);
  Ok(token_, "UPDATE_DOG_TIMER", {{"DOG_ID", 0}, {"ACTIVITY", 1}, {"TIME", 6}});
  ASSERT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 1}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 4}});
}

TEST_F(Economy, TheRegistrationGiftComesOncePerAccount) {
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", eco::kRegistrationBones}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", eco::kRegistrationBones}});
}

// The gift tutorial tops up the dog of the account's first loot box to what
// its next level needs, at the level it had at that box, once, and only until
// that dog's next upgrade; its victories come before that box.
class GiftTutorial : public Economy {
 protected:
  // The first dog and an adopted second one; the gift tutorial's victories for the second.
  void SetUp() override {
    Economy::SetUp();
    Adopt(token_, 0);
    Adopt(token_, 1, "Luna");
    for (int i = 0; i < eco::kVictoriesToOpenGift; ++i) Ok(token_, "ADD_VICTORY", {{"DOG_ID", 1}});
  }
  // A level-1 gift of the tables before the gift tutorial: two dog cards, 12 bones, a coin, a skill card.
  json Box(int dogId) {
    return Send("GRANT_LOOTBOX",
                {{"JSON", json{{"dogID", dogId},
                               {"timeGift", 1},
                               {"softcoins", 12},
                               {"hardcoins", 1},
                               {"dogcards", {{{"dogCardID", "DOG_0000"}, {"dogCardAmount", 2}}}},
                               {"skillcards", {{{"skillCardID", "SKILL_0001"}, {"skillCardAmount", 1}}}}}
                              .dump()}});
  }
};

TEST_F(GiftTutorial, TheTopUpIsDueOnceForTheFirstGiftsDogAtItsLevelThen) {
  // Nothing is due before the first gift.
  RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", 2}});
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 100}});
  RefusedUnchanged("ADD_VICTORY", {{"DOG_ID", 1}});
  ASSERT_FALSE(Box(1).contains("error"));
  // Level 1: 2 cards of that dog and 100 bones (12 held from the gift).
  RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "DOG_0000"}, {"AMOUNT", 1}});
  RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", 3}});
  EXPECT_TRUE(Accepted("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", 2}}));
  RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", 2}});
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 89}});
  EXPECT_TRUE(Accepted("GRANT_SOFTCOIN", {{"AMOUNT", 88}}));
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 88}});
  EXPECT_EQ(Currency(3), 100);
}

TEST_F(GiftTutorial, TheTopUpEndsWithThatDogsNextUpgradeAndTheVictoriesWithTheGift) {
  ASSERT_FALSE(Box(1).contains("error"));
  Fund(token_, 100, 0, {{"DOG_0001", 2}});
  ASSERT_TRUE(Accepted("UPGRADE_DOG", {{"DOG_ID", 1}, {"CARD_NAME", "DOG_0001"}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}}));
  // At level 2 nothing is topped up: neither level 2's needs nor level 1's.
  for (int cards : {2, 4}) RefusedUnchanged("GRANT_CARD", {{"CARD_NAME", "DOG_0001"}, {"AMOUNT", cards}});
  for (int bones : {88, 188}) RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", bones}});
  // The victories to the gift came before it.
  RefusedUnchanged("ADD_VICTORY", {{"DOG_ID", 1}});
  RefusedUnchanged("ADD_VICTORY", {{"DOG_ID", 0}});
}

TEST_F(Economy, TheGiftTutorialsVictoriesComeOnlyWhileItsGiftIsNotGiven) {
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  Ok(token_, "TUTORIAL_COMPLETED", {{"TUTORIAL_ID", 4}});
  RefusedUnchanged("ADD_VICTORY", {{"DOG_ID", 0}});
}

TEST_F(Economy, TheMoneyToolWorksOnlyOnATestAccount) {
  RefusedUnchanged("GRANT_HARDCOIN", {{"AMOUNT", 100}});
  ASSERT_TRUE(service_->SetTestAccount(user_, true));
  EXPECT_TRUE(Accepted("GRANT_HARDCOIN", {{"AMOUNT", 100}}));
  ASSERT_TRUE(service_->SetTestAccount(user_, false));
  RefusedUnchanged("GRANT_HARDCOIN", {{"AMOUNT", 100}});
  EXPECT_EQ(Currency(4), 100);
  EXPECT_FALSE(service_->SetTestAccount("no-such-account", true));
}

TEST_F(Economy, BadMatchReportsAreRefused) {
  EXPECT_FALSE(service_->BookMatchResult("m", user_, 0, 0));
  EXPECT_FALSE(service_->BookMatchResult("m", user_, 5, 0));
  EXPECT_FALSE(service_->BookMatchResult("m", user_, 1, -1));
  EXPECT_FALSE(service_->BookMatchResult("m", user_, 1, eco::kMaxMatchBonesticks + 1));
  EXPECT_FALSE(service_->BookMatchResult("", user_, 1, 0));
  EXPECT_FALSE(service_->BookMatchResult("m", "no-such-account", 1, 0));
  EXPECT_FALSE(service_->BookMatchStart("m", "no-such-account"));
  EXPECT_EQ(Currency(2), 0);
}

// --- Virtual goods ---

TEST_F(Economy, ListingAnswersTheCatalogueWithTheStorePackage) {
  const json reply = Call({{"@class", "ListVirtualGoodsRequest"}, {"authToken", token_}});
  ASSERT_TRUE(reply["virtualGoods"].is_array());
  EXPECT_EQ(reply["virtualGoods"].size(), catalog_["virtualGoods"].size());
  EXPECT_EQ(reply["virtualGoods"][0]["googlePlayProductId"], "com.korvane.glorp.coinspack1");
  EXPECT_EQ(Call({{"@class", "ListVirtualGoodsRequest"}})["error"]["authentication"], "NOTAUTHORIZED");
}

TEST_F(Economy, AGoodBoughtWithCoinsIsOwnedUntilConsumed) {
  Fund(token_, 0, 60);
  const json bought = Buy(token_, "BONES_PACK_1", kHardCoin);
  ASSERT_FALSE(bought.contains("error")) << bought.dump();
  EXPECT_EQ(bought["boughtItems"], (json::array({{{"shortCode", "BONES_PACK_1"}, {"quantity", 1}}})));
  EXPECT_EQ(Currency(4), 10);
  EXPECT_EQ(Goods(), (json{{"BONES_PACK_1", 1}}));
  EXPECT_EQ(Currency(3), 0);  // the bones come with the consumption
  ASSERT_FALSE(Consume(token_, "BONES_PACK_1").contains("error"));
  EXPECT_EQ(Currency(3), 1000);
  EXPECT_EQ(Goods(), json::object());
  EXPECT_EQ(Consume(token_, "BONES_PACK_1")["error"]["shortCode"], "NOT_OWNED");
  EXPECT_EQ(Currency(3), 1000);
}

TEST_F(Economy, PurchasesTheCatalogueDoesNotAllowAreRefusedWhole) {
  Fund(token_, 100000, 1000);
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  struct Case {
    const char* shortCode;
    int currency;
    const char* errorKey;
  } cases[] = {
      {"BONES_PACK_1", kSoftCoin, "currencyType"},   // priced in coins
      {"COINS_PACK_1", kHardCoin, "currencyType"},   // sold for real money only
      {"COINS_PACK_4", kRealMoney, "shortCode"},     // disabled
      {"DOG_CARDS_1", kSoftCoin, "shortCode"},       // the shop sells cards as its offers
      {"NO_SUCH_GOOD", kSoftCoin, "shortCode"},
      {"SHELTER_DOG_0", kSoftCoin, "shortCode"},     // already adopted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortCode);
    const json before = Details();
    const json reply = Buy(token_, c.shortCode, c.currency);
    EXPECT_TRUE(reply["error"].contains(c.errorKey)) << reply.dump();
    EXPECT_EQ(Details(), before);
  }
  const json twice = Call({{"@class", "BuyVirtualGoodsRequest"}, {"authToken", token_}, {"shortCode", "BONES_PACK_1"},
                           {"currencyType", kHardCoin}, {"quantity", 2}});
  EXPECT_EQ(twice["error"]["quantity"], "INVALID");
}

TEST_F(Economy, AShortBalanceBuysNothing) {
  Fund(token_, 2499);
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  const json before = Details();
  EXPECT_EQ(Buy(token_, "SHELTER_DOG_1", kSoftCoin)["error"]["SOFTCOIN"], "INSUFFICIENT");
  EXPECT_EQ(Details(), before);
}

TEST_F(Economy, AShelterDogIsUnlockedOnlyOnceItsGoodWasConsumed) {
  Ok(token_, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  Fund(token_, 2500);
  ASSERT_FALSE(Buy(token_, "SHELTER_DOG_1", kSoftCoin).contains("error"));
  EXPECT_EQ(Buy(token_, "SHELTER_DOG_1", kSoftCoin)["error"]["shortCode"], "ALREADY_OWNED");
  RefusedUnchanged("UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", "Luna"}, {"DOG_SEX", "F"}});
  const json consumed = Consume(token_, "SHELTER_DOG_1");
  EXPECT_EQ(consumed["dogID"], 1);
  EXPECT_TRUE(Accepted("UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", "Luna"}, {"DOG_SEX", "F"}}));
  EXPECT_EQ(Dog(Details(), 1)["unlocked"], true);
  EXPECT_EQ(Currency(3), 0);
  // Naming an owned dog again is not a second adoption.
  EXPECT_TRUE(Accepted("UNLOCK_DOG", {{"DOG_ID", 1}, {"DOG_NAME", "Lua"}, {"DOG_SEX", "F"}}));
  RefusedUnchanged("UNLOCK_DOG", {{"DOG_ID", 2}, {"DOG_NAME", "Bo"}, {"DOG_SEX", "F"}});
}

// --- Store receipts ---

TEST_F(Economy, AStoreReceiptCreditsItsOwnGoodOnce) {
  const json receipt = Receipt("GLORP.order-1", "com.korvane.glorp.coinspack2", user_);
  const json reply = Verify(token_, receipt);
  ASSERT_FALSE(reply.contains("error")) << reply.dump();
  EXPECT_EQ(reply["boughtItems"][0]["shortCode"], "COINS_PACK_2");
  EXPECT_EQ(reply["transactionIds"], json::array({"GLORP.order-1"}));
  EXPECT_EQ(Goods(), (json{{"COINS_PACK_2", 1}}));
  // Replayed, or handed over again by the store: nothing more, and its buyer
  // learns which good the order was.
  const json again = Verify(token_, receipt);
  EXPECT_EQ(again["error"]["signedData"], "ALREADY_CREDITED");
  EXPECT_EQ(again["boughtItems"][0]["shortCode"], "COINS_PACK_2");
  EXPECT_EQ(Goods(), (json{{"COINS_PACK_2", 1}}));
  ASSERT_FALSE(Consume(token_, "COINS_PACK_2").contains("error"));
  EXPECT_EQ(Currency(4), 220);
  // Another account replaying it gets nothing either, and learns nothing.
  const std::string other = DeviceLogin("device-2");
  const json stolen = Verify(other, receipt);
  EXPECT_EQ(stolen["error"]["signedData"], "OTHER_ACCOUNT");
  EXPECT_FALSE(stolen.contains("boughtItems"));
  EXPECT_EQ(BackendFixture::Details(other)["virtualGoods"], json::object());
}

// The store signs the buyer's account into each receipt and the ad network
// the viewer's into each reward: another account's proof pays nobody and
// uses up nothing, so its own account still claims it.
TEST_F(Economy, ReceiptsAndAdRewardsPayOnlyTheAccountTheyWereIssuedTo) {
  ASSERT_TRUE(service_->BookMatchResult("m1", user_, 1, 0));
  const std::string other = DeviceLogin("device-2");
  ASSERT_TRUE(service_->BookMatchResult("m1", UserOf(other), 1, 0));
  struct Case {
    const char* what;
    std::function<json(const std::string& account)> proof;
    std::function<json(const std::string& token, const json& proof)> send;
  } cases[] = {
      {"store receipt", [](const std::string& a) { return Receipt("GLORP.order-8", "com.korvane.glorp.coinspack1", a); },
       [this](const std::string& t, const json& p) { return Verify(t, p); }},
      {"ad reward", [](const std::string& a) { return AdReward("reward-8", a); },
       [this](const std::string& t, const json& p) { return Reward(t, p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const json theirs = c.proof(UserOf(other));
    const json before = Details();
    EXPECT_EQ(c.send(token_, theirs)["error"]["signedData"], "OTHER_ACCOUNT");
    EXPECT_EQ(Details(), before);
    json unbound = theirs;
    json data = json::parse(theirs["signedData"].get<std::string>());
    data.erase(data.contains("userId") ? "userId" : "obfuscatedAccountId");
    unbound["signedData"] = data.dump();
    unbound["signature"] = (data.contains("rewardId") ? AdSigner() : StoreSigner()).Sign(data.dump());
    EXPECT_EQ(c.send(token_, unbound)["error"]["signedData"], "INVALID");
    EXPECT_EQ(c.send(other, unbound)["error"]["signedData"], "INVALID");
    EXPECT_EQ(Details(), before);
    const json own = c.send(other, theirs);
    EXPECT_FALSE(own.contains("error")) << own.dump();
  }
  EXPECT_EQ(BackendFixture::Details(other)["virtualGoods"], (json{{"COINS_PACK_1", 1}}));
  // The other account's ad bonus is its own: 40 x 2.
  RefusedUnchanged("GRANT_SOFTCOIN", {{"AMOUNT", 80}});
  EXPECT_FALSE(BackendFixture::Event(other, "GRANT_SOFTCOIN", {{"AMOUNT", 80}}).contains("error"));
}

TEST_F(Economy, ForgedSwappedAndForeignReceiptsCreditNothing) {
  const json valid = Receipt("GLORP.order-2", "com.korvane.glorp.coinspack1", user_);
  json forged = valid;
  forged["signature"] = VendorSigner::FromSeed(std::string(32, 'x'))->Sign(valid["signedData"].get<std::string>());
  json swapped = valid;
  json data = json::parse(valid["signedData"].get<std::string>());
  data["productId"] = "com.korvane.glorp.coinspack3";
  swapped["signedData"] = data.dump();
  json unsignedReceipt = valid;
  unsignedReceipt["signature"] = "";
  struct Case {
    const char* what;
    json receipt;
    const char* errorKey;
  } cases[] = {
      {"forged", forged, "signature"},
      {"product swapped", swapped, "signature"},
      {"unsigned", unsignedReceipt, "signature"},
      {"another app's", Receipt("GLORP.order-3", "com.other.app.coinspack1", user_, "com.other.app"), "signedData"},
      {"a product nothing sells", Receipt("GLORP.order-4", "com.korvane.glorp.gems", user_), "signedData"},
      {"a disabled good's", Receipt("GLORP.order-5", "com.korvane.glorp.coinspack4", user_), "signedData"},
      {"not JSON", json{{"signedData", "order"}, {"signature", StoreSigner().Sign("order")}}, "signedData"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const json reply = Verify(token_, c.receipt);
    EXPECT_TRUE(reply["error"].contains(c.errorKey)) << reply.dump();
    EXPECT_EQ(Goods(), json::object());
  }
  // None of them used up the order: the genuine receipt still credits.
  EXPECT_FALSE(Verify(token_, valid).contains("error"));
}

TEST_F(Economy, WithoutTheStoresKeyNoReceiptVerifies) {
  const json receipt = Receipt("GLORP.order-6", "com.korvane.glorp.coinspack1", user_);
  BackendOptions options = Options();
  options.storePublicKey.clear();
  service_.reset();
  service_ = BackendService::Open(options);
  ASSERT_NE(service_, nullptr);
  token_ = DeviceLogin();
  EXPECT_EQ(Verify(token_, receipt)["error"]["signature"], "NOT_AVAILABLE");
}

TEST_F(Economy, TheVendorsStandInsSignOnlyTheirOwnKindOfText) {
  EXPECT_EQ(Call({{"@class", "StoreStandInSignRequest"}, {"authToken", token_}, {"signedData", "{}"}})["error"]["signature"],
            "NOT_AVAILABLE");
  BackendOptions options = Options();
  options.storePublicKey.clear();
  options.adNetworkPublicKey.clear();
  options.storeStandIn = std::make_shared<const VendorSigner>(*VendorSigner::FromSeed(std::string(32, 't')));
  options.adStandIn = std::make_shared<const VendorSigner>(*VendorSigner::FromSeed(std::string(32, 'u')));
  service_.reset();
  service_ = BackendService::Open(options);
  ASSERT_NE(service_, nullptr);
  token_ = DeviceLogin();
  auto sign = [&](const char* kind, const std::string& data) {
    return Call({{"@class", kind}, {"authToken", token_}, {"signedData", data}});
  };
  // A purchase of this store's package, of a product it sells, is signed and then credits.
  json receipt = Receipt("GLORP.stand-in-1", "com.korvane.glorp.coinspack1", user_);
  const json signature = sign("StoreStandInSignRequest", receipt["signedData"]);
  ASSERT_TRUE(signature["signature"].is_string()) << signature.dump();
  receipt["signature"] = signature["signature"];
  EXPECT_FALSE(Verify(token_, receipt).contains("error"));
  json unbound = json::parse(receipt["signedData"].get<std::string>());
  unbound.erase("obfuscatedAccountId");
  for (const json& other : {Receipt("o", "com.other.coinspack1", user_, "com.other")["signedData"],
                            Receipt("o", "com.korvane.glorp.gems", user_)["signedData"], json(unbound.dump()),
                            json("not json")})
    EXPECT_EQ(sign("StoreStandInSignRequest", other)["error"]["signedData"], "NOT_A_PURCHASE") << other.dump();
  // A signed-in client gets only its own account's purchases signed.
  EXPECT_EQ(sign("StoreStandInSignRequest", Receipt("o", "com.korvane.glorp.coinspack1", "someone-else")["signedData"])
                ["error"]["signedData"],
            "OTHER_ACCOUNT");
  // An ad reward likewise.
  json reward = AdReward("stand-in-reward", user_);
  reward["signature"] = sign("AdStandInSignRequest", reward["signedData"])["signature"];
  EXPECT_FALSE(Reward(token_, reward).contains("error"));
  EXPECT_EQ(sign("AdStandInSignRequest", "{}")["error"]["signedData"], "NOT_A_REWARD");
  EXPECT_EQ(sign("AdStandInSignRequest", AdReward("r", "someone-else")["signedData"])["error"]["signedData"],
            "OTHER_ACCOUNT");
  EXPECT_EQ(Call({{"@class", "AdStandInSignRequest"}, {"signedData", "{}"}})["error"]["authentication"], "NOTAUTHORIZED");
}

TEST_F(Economy, ACreditedOrderSurvivesARestartAndStaysCredited) {
  const json receipt = Receipt("GLORP.order-7", "com.korvane.glorp.coinspack1", user_);
  ASSERT_FALSE(Verify(token_, receipt).contains("error"));
  Start();
  token_ = DeviceLogin();
  EXPECT_EQ(Goods(), (json{{"COINS_PACK_1", 1}}));
  EXPECT_EQ(Verify(token_, receipt)["error"]["signedData"], "ALREADY_CREDITED");
}

}  // namespace
}  // namespace server::testing
