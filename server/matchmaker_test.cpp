/*
 * Checks who gets matched, when, and what the players are told. MatchmakerTest drives a Matchmaker
 * directly: Enter adds players, Wait moves a manual clock and runs one Tick, and the push callback
 * files each message under its player in pushed_. MatchmakingRequestTest sends JSON requests
 * through a whole OnlineHost instead, so it also covers the checks on a request and the rating
 * taken from the account. A plain test covers reading the rules from JSON.
 */
#include "server/matchmaker.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "server/online_host.h"
#include "server/testing/backend_test_support.h"

namespace server {
namespace {

using nlohmann::json;

class MatchmakerTest : public ::testing::Test {
 protected:
  // The relay and the matchmaker share one manual clock, so time passes only through AdvanceMs.
  // The callback captures this and touches pushed_ only during a Tick, when the whole fixture has
  // been constructed.
  MatchmakerTest()
      : clock_(std::make_shared<ManualClock>(1'700'000'000'000)),
        relay_(clock_),
        matchmaker_(relay_, clock_, Rules(), 7001,
                    [this](const std::string& player, const json& message) { pushed_[player].push_back(message); }) {}
  static MatchmakingRules Rules() {
    MatchmakingRules r;
    r.startWindow = 100;
    r.windowGrowthPerSecond = 50;
    r.rivalsAfterSeconds = 10;
    return r;
  }
  // The values differ on purpose where a mix-up could hide: elo is skill + 1, the relay host
  // carries the player's id, and only "a" has a country.
  void Enter(const std::string& id, std::int64_t skill) {
    Seeker s;
    s.playerId = id;
    s.displayName = "Name " + id;
    s.skill = skill;
    s.elo = skill + 1;
    s.lastMatches = json::array({1, 4});
    s.country = id == "a" ? "ES" : "";
    s.relayHost = "host-" + id;
    matchmaker_.Enter(s);
  }
  // Runs a single Tick at the end of the wait, not one along the way; Wait(0) runs a Tick without
  // moving the clock.
  void Wait(double seconds) {
    clock_->AdvanceMs(static_cast<std::int64_t>(seconds * 1000));
    matchmaker_.Tick();
  }

  std::shared_ptr<ManualClock> clock_;
  Relay relay_;
  Matchmaker matchmaker_;
  // Looking up a player with [] inserts an empty entry, so a check that pushed_ is empty has to
  // come before such a lookup.
  std::map<std::string, std::vector<json>> pushed_;
};

// The gaps to "a", the oldest, are 50, 50 and 90, all within the starting window of 100, so the
// group is full with no wait at all. "c" and "d" are 140 apart, which does not matter: candidates
// are compared with the oldest player, not with each other.
TEST_F(MatchmakerTest, FourPlayersInEachOthersWindowMakeOneMatch) {
  for (auto [id, skill] : {std::pair{"a", 1000}, {"b", 1050}, {"c", 950}, {"d", 1090}}) Enter(id, skill);
  Wait(0);
  EXPECT_EQ(matchmaker_.Waiting(), 0u);
  EXPECT_EQ(relay_.MatchCount(), 1u);
  std::set<std::string> tokens;
  for (const char* id : {"a", "b", "c", "d"}) {
    ASSERT_EQ(pushed_[id].size(), 1u) << id;
    const json& m = pushed_[id][0];
    EXPECT_EQ(m["@class"], "MatchFoundMessage");
    EXPECT_EQ(m["matchShortCode"], "MULTI_MCH");
    EXPECT_EQ(m["matchId"], pushed_["a"][0]["matchId"]);
    EXPECT_EQ(m["host"], std::string("host-") + id);
    EXPECT_EQ(m["port"], 7001);
    tokens.insert(m["accessToken"].get<std::string>());
    EXPECT_EQ(m["participants"], pushed_["a"][0]["participants"]);
  }
  EXPECT_EQ(tokens.size(), 4u);
  const json& participants = pushed_["a"][0]["participants"];
  ASSERT_EQ(participants.size(), 4u);
  const char* order[] = {"a", "b", "c", "d"};  // peer ids in the order of the wait
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(participants[i]["id"], order[i]);
    EXPECT_EQ(participants[i]["peerId"], i + 1);
  }
  EXPECT_EQ(participants[0]["displayName"], "Name a");
  EXPECT_EQ(participants[0]["scriptData"],
            (json{{"ELO", 1001}, {"LAST_MATCHES", {1, 4}}, {"LOCATION", {{"country", "ES"}}}}));
  EXPECT_FALSE(participants[1]["scriptData"].contains("LOCATION"));  // no country on the account
}

// The gap of 300 is just met at 4 s, as the window's bound is inclusive. Until then "b", "c" and
// "d" form a group of three, which is neither full nor past the 10 s after which a smaller group
// is matched.
TEST_F(MatchmakerTest, DistantSkillsMeetOnceTheWindowsHaveWidened) {
  Enter("a", 1000);
  Enter("b", 1300);
  Enter("c", 1300);
  Enter("d", 1300);
  Wait(3.9);  // window 295
  EXPECT_TRUE(pushed_.empty());
  Wait(0.1);  // window 300
  EXPECT_EQ(pushed_["a"].size(), 1u);
  EXPECT_EQ(pushed_["a"][0]["participants"].size(), 4u);
}

// At 10 s the window is 100 + 50 * 10 = 600, far less than the gap of 4000, so neither joins the
// other. One Tick makes both matches: once the ticket of "a" is erased, "far" takes its place in
// the list and is looked at next.
TEST_F(MatchmakerTest, ALonePlayerGetsRivalsAfterTheWait) {
  Enter("a", 1000);
  Enter("far", 5000);
  Wait(9.9);
  EXPECT_TRUE(pushed_.empty());
  Wait(0.1);
  ASSERT_EQ(pushed_["a"].size(), 1u);
  EXPECT_EQ(pushed_["a"][0]["participants"].size(), 1u);
  EXPECT_EQ(pushed_["far"].size(), 1u);  // waited as long, in its own match
  EXPECT_EQ(relay_.MatchCount(), 2u);
}

// A placement's port, when above 0, wins over the 7001 given at construction. The lambda refers to
// the local relay, so no Tick may run after this body ends.
TEST_F(MatchmakerTest, APlacedMatchTellsItsPlayersThePortItWasPlacedOn) {
  Relay other(clock_);
  matchmaker_.SetPlacement([&](const std::vector<std::string>& ids) {
    return Matchmaker::Placed{other.CreateMatch(ids), 7005};
  });
  Enter("a", 1000);
  Enter("b", 1000);
  Wait(10);
  ASSERT_EQ(pushed_["a"].size(), 1u);
  EXPECT_EQ(pushed_["a"][0]["port"], 7005);
  EXPECT_EQ(pushed_["b"][0]["matchId"], pushed_["a"][0]["matchId"]);
  EXPECT_EQ(other.MatchCount(), 1u);
  EXPECT_EQ(relay_.MatchCount(), 0u);
}

// For "b" the two waits of 6 s and 4 s add up to the 10 s needed. Had the second Enter restarted
// the wait, only 4 s would count and nothing would be pushed.
TEST_F(MatchmakerTest, LeavingEndsTheWaitAndEnteringAgainKeepsIt) {
  Enter("a", 1000);
  Wait(6);
  Enter("a", 1200);  // a second start: same wait, new skill
  EXPECT_EQ(matchmaker_.Waiting(), 1u);
  EXPECT_TRUE(matchmaker_.Leave("a"));
  EXPECT_FALSE(matchmaker_.Leave("a"));
  Wait(10);
  EXPECT_TRUE(pushed_.empty());
  Enter("b", 1000);
  Wait(6);
  Enter("b", 1000);
  Wait(4);
  EXPECT_EQ(pushed_["b"].size(), 1u);
}

// A string and a negative number each keep their own default without affecting the valid 20 beside
// them; an array in place of the object keeps the defaults too.
TEST(MatchmakingRulesTest, ReadsItsValuesAndKeepsTheDefaultsOfBadOnes) {
  const MatchmakingRules d;
  const MatchmakingRules r = MatchmakingRules::FromJson(
      json{{"startWindow", 20}, {"windowGrowthPerSecond", "fast"}, {"rivalsAfterSeconds", -1}});
  EXPECT_EQ(r.startWindow, 20);
  EXPECT_EQ(r.windowGrowthPerSecond, d.windowGrowthPerSecond);
  EXPECT_EQ(r.rivalsAfterSeconds, d.rivalsAfterSeconds);
  EXPECT_EQ(MatchmakingRules::FromJson(json::array()).startWindow, d.startWindow);
}

// The matchmaking request through the backend service of a whole host.
class MatchmakingRequestTest : public testing::BackendFixture {
 protected:
  // The host gets the manual clock for its realtime side, so advancing clock_ moves the
  // matchmaking wait. A failed ASSERT here makes the test body be skipped, so the tests can use
  // host_ unchecked.
  void SetUp() override {
    BackendFixture::SetUp();
    service_.reset();
    OnlineHostOptions options;
    options.backend = Options();
    options.realtimeClock = clock_;
    options.relayPort = 9000;
    host_ = OnlineHost::Open(options);
    ASSERT_NE(host_, nullptr);
    host_->Backend().SetMessageSink([this](const std::string& player, const json& m) { pushed_[player].push_back(m); });
  }
  // The host's message sink captures this fixture, so the host goes before the fixture's other
  // members do.
  void TearDown() override {
    host_.reset();
    BackendFixture::TearDown();
  }
  json Call(json request, const CallerContext& caller = {}) { return host_->Backend().Handle(request, caller); }
  // Gives an empty string when the reply has no token.
  std::string Login(const std::string& device) {
    return Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", device}}).value("authToken", "");
  }
  json Matchmaking(const std::string& token, json fields) {
    fields["@class"] = "MatchmakingRequest";
    fields["authToken"] = token;
    // The host the caller reached us at, passed on as the relay's: a loopback
    // address, but not the usual one, so a default could not pass for it.
    return Call(fields, CallerContext{"", "127.0.0.2"});
  }

  std::unique_ptr<OnlineHost> host_;
  std::map<std::string, std::vector<json>> pushed_;
};

// The rating comes from the account: 0 - 18 + 38 = 20. The clock then moves by the default rivals
// delay, 10 s, after which the lone player is matched at the host's next Tick.
TEST_F(MatchmakingRequestTest, AStartedPlayerIsFoundAMatchShowingTheAccountsOwnRating) {
  const std::string token = Login("device-1");
  const json details = Call({{"@class", "AccountDetailsRequest"}, {"authToken", token}});
  const std::string id = details["userId"];
  // A first place the relay reported: -18 at its start, 38 more with its results.
  ASSERT_TRUE(host_->Backend().BookMatchResult("earlier-match", id, 1, 0));
  ASSERT_FALSE(Call({{"@class", "LogEventRequest"}, {"authToken", token}, {"eventKey", "GRANT_ELO"},
                     {"attributes", {{"AMOUNT", 38}}}})
                   .contains("error"));
  const json reply = Matchmaking(token, {{"matchShortCode", "MULTI_MCH"}, {"skill", 5000}});
  EXPECT_FALSE(reply.contains("error")) << reply.dump();
  EXPECT_EQ(reply["@class"], "MatchmakingResponse");
  clock_->AdvanceMs(static_cast<std::int64_t>(MatchmakingRules{}.rivalsAfterSeconds * 1000));
  host_->Tick();
  ASSERT_EQ(pushed_[id].size(), 1u);
  const json& found = pushed_[id][0];
  EXPECT_EQ(found["host"], "127.0.0.2");
  EXPECT_EQ(found["port"], 9000);
  EXPECT_EQ(found["participants"][0]["scriptData"]["ELO"], 20);  // not the 5000 it asked with
  EXPECT_EQ(host_->Relay().MatchCount(), 1u);
}

TEST_F(MatchmakingRequestTest, BadRequestsAreRefusedAndACancelEndsTheWait) {
  const std::string token = Login("device-1");
  struct Case {
    json fields;
    const char* key;
  };
  // Each case expects an error keyed by the field at fault: a wrong or missing short code, a skill
  // that is missing, fractional or too large, and an unknown action.
  const Case cases[] = {
      {{{"matchShortCode", "OTHER"}, {"skill", 1}}, "matchShortCode"},
      {{{"skill", 1}}, "matchShortCode"},
      {{{"matchShortCode", "MULTI_MCH"}}, "skill"},
      {{{"matchShortCode", "MULTI_MCH"}, {"skill", 1.5}}, "skill"},
      {{{"matchShortCode", "MULTI_MCH"}, {"skill", 5'000'000'000}}, "skill"},
      {{{"matchShortCode", "MULTI_MCH"}, {"action", "pause"}}, "action"},
  };
  for (const Case& c : cases) {
    const json reply = Matchmaking(token, c.fields);
    EXPECT_TRUE(reply["error"].contains(c.key)) << c.fields.dump() << " -> " << reply.dump();
  }
  EXPECT_TRUE(Matchmaking("no-session", {{"matchShortCode", "MULTI_MCH"}, {"skill", 1}}).contains("error"));
  // None of the refused requests may have left a ticket behind.
  EXPECT_EQ(host_->Matchmaker().Waiting(), 0u);

  EXPECT_FALSE(Matchmaking(token, {{"matchShortCode", "MULTI_MCH"}, {"skill", 1}}).contains("error"));
  EXPECT_EQ(host_->Matchmaker().Waiting(), 1u);
  // A cancel needs no skill, unlike a request that starts a wait.
  EXPECT_FALSE(Matchmaking(token, {{"matchShortCode", "MULTI_MCH"}, {"action", "cancel"}}).contains("error"));
  EXPECT_EQ(host_->Matchmaker().Waiting(), 0u);
}

}  // namespace
}  // namespace server
