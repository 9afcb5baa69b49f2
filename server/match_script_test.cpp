#include "server/match_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>

#include "server/server_log.h"
#include "server/testing/log_capture.h"
#include "wire/rt_ops.h"

namespace server {
namespace {

using wire::Packet;
namespace op = wire::op;

class MatchScriptTest : public ::testing::Test {
 protected:
  void Make(std::vector<std::string> humans, MatchScriptRules rules = {}) {
    rules_ = rules;
    script_ = std::make_unique<MatchScript>("m1", std::move(humans), rules_, 7, now_);
  }
  // Two humans connected and ready (dogs 2 and 3), started.
  void StartTwo() {
    Make({"a", "b"});
    script_->Connected(1);
    script_->Connected(2);
    Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 2); });
    Send(2, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 3); });
    Tick(0);
  }
  template <class Fill>
  void Send(int sender, int opCode, Fill fill) {
    Packet p;
    p.opCode = opCode;
    p.sender = sender;
    fill(p.fields);
    script_->Receive(p, now_);
  }
  void Tick(double seconds) {
    now_ += static_cast<std::int64_t>(std::llround(seconds * 1000));
    script_->Tick(now_);
  }
  // Takes what the script said since the last call.
  std::vector<MatchScript::Outgoing> Said() {
    std::vector<MatchScript::Outgoing> out;
    out.swap(script_->Outbox());
    return out;
  }
  static std::vector<int> Ops(const std::vector<MatchScript::Outgoing>& said) {
    std::vector<int> ops;
    for (const auto& o : said) ops.push_back(o.packet.opCode);
    return ops;
  }
  static std::vector<Packet> OfOp(const std::vector<MatchScript::Outgoing>& said, int opCode) {
    std::vector<Packet> out;
    for (const auto& o : said)
      if (o.packet.opCode == opCode) out.push_back(o.packet);
    return out;
  }
  void Counts(int sender, std::vector<int> values) {
    Send(sender, op::kCounts, [&](wire::Fields& f) {
      for (std::size_t i = 0; i < values.size(); ++i) f.SetInt(static_cast<int>(i) + 1, values[i]);
    });
  }

  MatchScriptRules rules_;
  std::int64_t now_ = 1'700'000'000'000;
  std::unique_ptr<MatchScript> script_;
};

TEST_F(MatchScriptTest, StartsOnceEveryHumanIsReadyWithRosterSpotsColoursRivalsAndAClock) {
  Make({"a", "b"});
  script_->Connected(1);
  script_->Connected(2);
  Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 2); });
  Tick(1);
  EXPECT_TRUE(Said().empty());
  Send(2, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 3); });
  Tick(0);
  const auto said = Said();
  ASSERT_EQ(Ops(said), (std::vector<int>{op::kRoster, op::kStartSpots, op::kColours, op::kRivals, op::kClock}));
  for (const auto& o : said) {
    EXPECT_EQ(o.peer, 0);
    EXPECT_EQ(o.packet.sender, wire::kRelaySender);
  }

  const wire::Fields& roster = said[0].packet.fields;
  EXPECT_EQ(roster.GetInt(1), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(roster.GetInt(2 + 3 * i), i + 1);
    EXPECT_EQ(roster.GetInt(3 + 3 * i), i);
    const int dog = *roster.GetInt(4 + 3 * i);
    EXPECT_TRUE(dog >= 0 && dog <= 3) << dog;
  }
  EXPECT_EQ(roster.GetInt(4), 2);
  EXPECT_EQ(roster.GetInt(7), 3);

  for (int index : {1, 2}) {  // spots and colours: each a permutation of 0..3
    std::set<int> values;
    for (int f = 1; f <= 4; ++f) values.insert(*said[index].packet.fields.GetInt(f));
    EXPECT_EQ(values, (std::set<int>{0, 1, 2, 3}));
  }

  const wire::Fields& rivals = said[3].packet.fields;
  EXPECT_EQ(rivals.GetInt(1), 2);
  EXPECT_EQ(rivals.GetInt(2), 3);
  EXPECT_EQ(rivals.GetInt(3), 1);  // rivals go to the ready humans in turn
  EXPECT_EQ(rivals.GetInt(6), 4);
  EXPECT_EQ(rivals.GetInt(7), 2);
  for (int f : {4, 5, 8, 9}) EXPECT_TRUE(*rivals.GetInt(f) >= 0 && *rivals.GetInt(f) < (1 << 30));
  EXPECT_EQ(script_->DriverOf(3), 1);
  EXPECT_EQ(script_->DriverOf(4), 2);
  EXPECT_EQ(script_->DriverOf(1), 0);

  EXPECT_EQ(said[4].packet.fields.GetLong(1), now_);
}

TEST_F(MatchScriptTest, AfterTheJoinWaitItStartsWithThoseReadyOrClosesWhenNobodyIs) {
  Make({"a", "b"});
  script_->Connected(1);
  Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 0); });
  Tick(rules_.joinWaitSeconds - 1);
  EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Waiting);
  Tick(1);
  EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Playing);
  // Both rivals go to the one ready human.
  EXPECT_EQ(script_->DriverOf(3), 1);
  EXPECT_EQ(script_->DriverOf(4), 1);

  Make({"a"});
  script_->Connected(1);
  Tick(rules_.joinWaitSeconds);
  EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Closed);
}

TEST_F(MatchScriptTest, AHumanReadyAfterTheStartGetsTheStartPacketsAlone) {
  Make({"a", "b"});
  script_->Connected(1);
  script_->Connected(2);
  Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 1); });
  Tick(rules_.joinWaitSeconds);
  Said();
  Send(2, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 1); });
  const auto said = Said();
  ASSERT_EQ(Ops(said), (std::vector<int>{op::kRoster, op::kStartSpots, op::kColours, op::kRivals}));
  for (const auto& o : said) EXPECT_EQ(o.peer, 2);
}

TEST_F(MatchScriptTest, TheClockGoesOnEverySecondUntilTheResultsAndTheMatchClosesAfterItsLinger) {
  StartTwo();
  Said();
  for (int s = 0; s < 250; ++s) Tick(0.5);  // past the match's length
  const auto clocks = OfOp(Said(), op::kClock);
  EXPECT_EQ(clocks.size(), 125u);
  EXPECT_EQ(clocks.back().fields.GetLong(1), now_);
  Counts(1, {1, 2, 3, 4, 10});
  Said();
  Tick(rules_.countsWaitSeconds);  // the other human never counts
  EXPECT_EQ(OfOp(Said(), op::kResults).size(), 1u);
  Tick(5);
  EXPECT_TRUE(OfOp(Said(), op::kClock).empty());
  EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Finished);
  Tick(rules_.lingerSeconds);
  EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Closed);
}

// An early count is refused either way; it is warned of unless the clients
// send one early on purpose, when it is an info line.
TEST_F(MatchScriptTest, AnEarlyCountIsWarnedOfUnlessItIsExpected) {
  for (const bool expected : {false, true}) {
    MatchScriptRules rules;
    rules.earlyCountsExpected = expected;
    Make({"a"}, rules);
    script_->Connected(1);
    Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 2); });
    Tick(0);
    Tick(10);
    LogCapture log;
    Counts(1, {1, 0, 0, 0, 1});
    EXPECT_EQ(script_->Ignored(), 1u) << expected;
    const std::string said = "ignored op 201 before the end of the match";
    EXPECT_EQ(log.Contains(LogLevel::Warning, said), !expected) << expected;
    EXPECT_EQ(log.Contains(LogLevel::Info, said), expected) << expected;
  }
}

// Counts are taken once the match has ended by the relay's own clock, from
// the humans in it, one each; a count whose teams do not make its total, or
// that counts more floor than the arena has, is no count.
TEST_F(MatchScriptTest, OnlyWholeCountsOfTheArenaFromItsHumansAfterTheEndAreTaken) {
  StartTwo();
  Said();
  Tick(10);
  Counts(1, {1000, 0, 0, 0, 1000});  // ten seconds in
  Tick(rules_.matchLengthSeconds - 10.001);
  Counts(1, {1000, 0, 0, 0, 1000});  // a millisecond before the end
  Tick(0.001);
  Counts(2, {1, 2, 3, 4});                   // no total
  Counts(2, {1, -2, 3, 4, 10});              // negative
  Counts(2, {5, 5, 5, 5, 10});               // the teams sum over the total
  Counts(2, {1, 2, 3, 3, 10});               // and under it
  Counts(2, {rules_.texturePixels + 1, 0, 0, 0, rules_.texturePixels + 1});  // more than the texture holds
  Send(3, op::kCounts, [](wire::Fields& f) {  // a rival's own peer is no human
    for (int i = 1; i <= 5; ++i) f.SetInt(i, i == 5 ? 1 : i == 1);
  });
  Tick(rules_.countsWaitSeconds);
  EXPECT_TRUE(OfOp(Said(), op::kResults).empty());
  EXPECT_EQ(script_->Ignored(), 8u);
  EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Playing);

  Counts(1, {1, 2, 3, 4, 10});
  Counts(1, {10, 0, 0, 0, 10});  // one count a human: the second is ignored
  EXPECT_EQ(script_->Ignored(), 9u);
  const int most = rules_.texturePixels / 10 * 10;  // nearly the whole texture, the same shares
  Counts(2, {most / 10, most / 5, most * 3 / 10, most * 2 / 5, most});
  const auto results = OfOp(Said(), op::kResults);  // every human counted: no wait
  ASSERT_EQ(results.size(), 1u);
  const int expected[] = {1000, 2000, 3000, 4000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[0].fields.GetInt(1 + i), expected[i]);
  EXPECT_EQ(results[0].fields.GetInt(5), 10000);

  const auto reported = script_->TakeResults();
  ASSERT_TRUE(reported);
  EXPECT_FALSE(script_->TakeResults());
  EXPECT_EQ(reported->matchId, "m1");
  ASSERT_EQ(reported->places.size(), 4u);
  const int places[] = {4, 3, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(reported->places[i].peerId, i + 1);
    EXPECT_EQ(reported->places[i].place, places[i]);
    EXPECT_EQ(reported->places[i].share, expected[i]);
    EXPECT_EQ(reported->places[i].computer, i >= 2);
  }
  EXPECT_EQ(reported->places[0].playerId, "a");
  EXPECT_EQ(reported->places[1].playerId, "b");
  EXPECT_EQ(reported->places[3].playerId, "");
}

// With one human the count is the grid's: its total is at most the grid's cells.
TEST_F(MatchScriptTest, ALoneHumansCountStandsAndCountsNoMoreThanTheGrid) {
  Make({"a"});
  script_->Connected(1);
  Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 0); });
  Tick(0);
  Tick(rules_.matchLengthSeconds);
  Said();
  Counts(1, {rules_.gridCells + 1, 0, 0, 0, rules_.gridCells + 1});
  EXPECT_EQ(script_->Ignored(), 1u);
  Counts(1, {10, 20, 30, 40, 100});
  const auto results = OfOp(Said(), op::kResults);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].fields.GetInt(4), 4000);
}

// The results are what most counts say: the counts that agree (no team
// more than rules.agreementShares apart) with the most others, if they are
// more than half; each team's median share among them. Without such a
// majority there are no results, and each count is logged.
TEST_F(MatchScriptTest, TheResultsAreWhatMostCountsSayAndNoMajorityGivesNone) {
  const int a = rules_.agreementShares;
  struct Case {
    const char* name;
    int humans;
    std::vector<std::array<int, 4>> counts;  // in ten-thousandths, by peer; all zero: no count
    std::optional<std::array<int, 4>> results;
  };
  const std::vector<Case> cases = {
      {"two that agree", 2, {{2000, 3000, 1000, 4000}, {2000 + a, 3000 - a, 1000, 4000}},
       std::array<int, 4>{2000 + a / 2, 3000 - a / 2, 1000, 4000}},
      {"two that do not", 2, {{2000, 3000, 1000, 4000}, {2000 + a + 1, 3000 - a - 1, 1000, 4000}}, std::nullopt},
      {"one liar of three", 3, {{10000, 0, 0, 0}, {2500, 2500, 2500, 2500}, {2500 + a, 2500, 2500 - a, 2500}},
       std::array<int, 4>{2500 + a / 2, 2500, 2500 - a / 2, 2500}},
      {"three apart", 3, {{10000, 0, 0, 0}, {0, 10000, 0, 0}, {0, 0, 10000, 0}}, std::nullopt},
      {"the one of two still there", 2, {{2000, 3000, 1000, 4000}, {0, 0, 0, 0}},
       std::array<int, 4>{2000, 3000, 1000, 4000}},
      {"three of four against one", 4,
       {{2500, 2500, 2500, 2500}, {2500, 2500, 2500, 2500}, {0, 0, 0, 10000}, {2500 - a, 2500 + a, 2500, 2500}},
       std::array<int, 4>{2500, 2500, 2500, 2500}},
      {"two against two", 4,
       {{2500, 2500, 2500, 2500}, {2500, 2500, 2500, 2500}, {0, 0, 0, 10000}, {0, 0, 0, 10000}}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> humans;
    for (int h = 0; h < c.humans; ++h) humans.push_back(std::string(1, static_cast<char>('a' + h)));
    Make(humans);
    for (int h = 1; h <= c.humans; ++h) {
      script_->Connected(h);
      Send(h, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 0); });
    }
    Tick(0);
    Tick(rules_.matchLengthSeconds);
    Said();
    for (int h = 1; h <= c.humans; ++h) {
      const auto& v = c.counts[static_cast<std::size_t>(h - 1)];
      if (v[0] + v[1] + v[2] + v[3] > 0) Counts(h, {v[0], v[1], v[2], v[3], 10000});
    }
    Tick(rules_.countsWaitSeconds);
    const auto results = OfOp(Said(), op::kResults);
    if (!c.results) {
      EXPECT_TRUE(results.empty()) << c.name;
      EXPECT_FALSE(script_->TakeResults()) << c.name;
      EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Finished) << c.name;
      continue;
    }
    ASSERT_EQ(results.size(), 1u) << c.name;
    for (int t = 0; t < 4; ++t) EXPECT_EQ(results[0].fields.GetInt(1 + t), (*c.results)[static_cast<std::size_t>(t)]) << c.name;
    EXPECT_TRUE(script_->TakeResults()) << c.name;
  }
}

TEST_F(MatchScriptTest, ACountWithATotalOfZeroGivesZeroSharesAndEqualPlaces) {
  StartTwo();
  Tick(rules_.matchLengthSeconds);
  Said();
  Counts(1, {0, 0, 0, 0, 0});
  Counts(2, {0, 0, 0, 0, 0});
  const auto results = OfOp(Said(), op::kResults);
  ASSERT_EQ(results.size(), 1u);
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(results[0].fields.GetInt(f), 0);
  const auto reported = script_->TakeResults();
  ASSERT_TRUE(reported);
  for (const auto& p : reported->places) EXPECT_EQ(p.place, 1);
}

TEST_F(MatchScriptTest, ADriversRivalsGoToAnotherHumanAndTheMatchClosesWhenTheLastLeaves) {
  StartTwo();
  Said();
  script_->Left(1);
  const auto handed = OfOp(Said(), op::kRivalDriver);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].fields.GetInt(1), 3);
  EXPECT_EQ(handed[0].fields.GetInt(2), 2);
  EXPECT_EQ(script_->DriverOf(3), 2);
  script_->Left(2);
  EXPECT_EQ(script_->CurrentPhase(), MatchScript::Phase::Closed);
}

// A human whose session ended comes back while the match plays: the rival it
// was given at the start comes back to it from the survivor, every human
// hears so, and its count is taken again.
TEST_F(MatchScriptTest, AHumanBackInTheMatchTakesItsRivalBackAndCountsAgain) {
  StartTwo();
  Said();
  ASSERT_TRUE(script_->TakeStarted());
  script_->Left(1);
  ASSERT_EQ(script_->DriverOf(3), 2);
  EXPECT_TRUE(script_->MayJoin(1));
  Said();
  script_->Connected(1);
  const auto back = OfOp(Said(), op::kRivalDriver);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].fields.GetInt(1), 3);
  EXPECT_EQ(back[0].fields.GetInt(2), 1);
  EXPECT_EQ(script_->DriverOf(3), 1);
  EXPECT_EQ(script_->DriverOf(4), 2);  // the survivor's own rival stays
  EXPECT_FALSE(script_->TakeStarted());  // its start was booked once, before it left

  Tick(rules_.matchLengthSeconds);
  Counts(1, {1, 1, 1, 1, 4});
  Counts(2, {1, 1, 1, 1, 4});
  const auto results = OfOp(Said(), op::kResults);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].fields.GetInt(1), 2500);
  EXPECT_FALSE(script_->MayJoin(1));  // the match is over for everyone
}

// Ready before the start but away when it came: back, it gets the start
// packets alone and is reported started then.
TEST_F(MatchScriptTest, AHumanAwayAtTheStartGetsTheStartPacketsWhenItComesBack) {
  Make({"a", "b"});
  script_->Connected(1);
  script_->Connected(2);
  Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 2); });
  Send(2, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 3); });
  script_->Left(2);
  Tick(0);
  ASSERT_EQ(script_->CurrentPhase(), MatchScript::Phase::Playing);
  EXPECT_EQ(script_->TakeStarted()->playerIds, std::vector<std::string>{"a"});
  Said();
  script_->Connected(2);
  const auto said = Said();
  ASSERT_EQ(Ops(said), (std::vector<int>{op::kRoster, op::kStartSpots, op::kColours, op::kRivals}));
  for (const auto& o : said) EXPECT_EQ(o.peer, 2);
  EXPECT_EQ(script_->TakeStarted()->playerIds, std::vector<std::string>{"b"});
}

TEST_F(MatchScriptTest, TablesAndCountsBeforeTheStartAndBadReadiesAreIgnored) {
  Make({"a"});
  script_->Connected(1);
  Counts(1, {1, 1, 1, 1, 4});
  Send(1, op::kPlayerReady, [](wire::Fields&) {});  // no dog id
  EXPECT_EQ(script_->Ignored(), 2u);
  Send(1, op::kPlayerReady, [](wire::Fields& f) { f.SetInt(1, 99); });  // no such dog: dog 0 plays
  Tick(0);
  const auto roster = OfOp(Said(), op::kRoster);
  ASSERT_EQ(roster.size(), 1u);
  EXPECT_EQ(roster[0].fields.GetInt(4), 0);
}

// --- Fountains ---

void FountainTable(wire::Fields& f, int id, float minOn, float minOff, float chanceOn, float chanceOff) {
  f.SetInt(1, id);
  f.SetFloat(2, 0.5f);  // off -> on transition
  f.SetFloat(3, 0.5f);  // on -> off transition
  f.SetFloat(4, minOn);
  f.SetFloat(5, minOff);
  f.SetFloat(6, chanceOn);
  f.SetFloat(7, chanceOff);
}

TEST_F(MatchScriptTest, AFountainSwitchesAfterItsHoldWithItsChanceAndSendsItsFullState) {
  StartTwo();
  Said();
  Send(1, op::kFountainTable, [](wire::Fields& f) { FountainTable(f, 5, 2, 1, 1, 1); });
  // Another client's copy of the table is ignored.
  Send(2, op::kFountainTable, [](wire::Fields& f) { FountainTable(f, 5, 9, 9, 0, 0); });
  Tick(1.4);  // off: transition 0.5 + min off 1 not yet over
  EXPECT_TRUE(OfOp(Said(), op::kFountainState).empty());
  Tick(0.2);
  auto states = OfOp(Said(), op::kFountainState);
  ASSERT_EQ(states.size(), 1u);
  const wire::Fields& s = states[0].fields;
  EXPECT_EQ(s.GetInt(1), 5);
  const float values[] = {0.5f, 0.5f, 2, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.GetFloat(2 + i), values[i]);
  EXPECT_EQ(s.GetInt(8), 1);
  Tick(2.4);  // on: 0.5 + 2 not yet over
  EXPECT_TRUE(OfOp(Said(), op::kFountainState).empty());
  Tick(0.2);
  states = OfOp(Said(), op::kFountainState);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].fields.GetInt(8), 0);
}

TEST_F(MatchScriptTest, AFountainWithoutChanceStaysOffUntilATimedChangeGivesItOne) {
  StartTwo();
  Said();
  Send(1, op::kFountainTable, [](wire::Fields& f) { FountainTable(f, 1, 0, 0, 0, 0); });
  Send(1, op::kFountainChange, [](wire::Fields& f) {
    f.SetFloat(1, 30);  // seconds after the start
    f.SetInt(2, 1);
    f.SetInt(3, 5);     // turn-on chance
    f.SetFloat(4, 1);
  });
  for (int i = 0; i < 29; ++i) Tick(1);
  EXPECT_TRUE(OfOp(Said(), op::kFountainState).empty());
  Tick(1);
  Tick(0.1);
  const auto states = OfOp(Said(), op::kFountainState);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].fields.GetFloat(6), 1.0f);
  EXPECT_EQ(states[0].fields.GetInt(8), 1);
}

TEST_F(MatchScriptTest, FountainPacketsWithMissingOrNonFiniteValuesAreIgnored) {
  StartTwo();
  Send(1, op::kFountainTable, [](wire::Fields& f) {
    FountainTable(f, 1, 0, 0, 1, 1);
    f.SetFloat(4, std::nanf(""));
  });
  Send(1, op::kFountainTable, [](wire::Fields& f) { f.SetInt(1, 2); });
  Send(1, op::kFountainChange, [](wire::Fields& f) {
    f.SetFloat(1, 0);
    f.SetInt(2, 1);
    f.SetInt(3, 7);  // no such parameter
    f.SetFloat(4, 1);
  });
  EXPECT_EQ(script_->Ignored(), 3u);
  Said();
  Tick(5);
  EXPECT_TRUE(OfOp(Said(), op::kFountainState).empty());
}

// --- Bonesticks ---

class BonestickTest : public MatchScriptTest {
 protected:
  // Group 1: active from 2 s (no delay) to 20 s, at most 2 sticks; points 10, 11, 12.
  void Upload(float from = 2, float until = 20) {
    StartTwo();
    Tables(from, until);
    Said();
  }
  void Tables(float from = 2, float until = 20) {
    Send(1, op::kGroupTiming, [&](wire::Fields& f) {
      f.SetInt(1, 1);
      f.SetFloat(2, from);
      f.SetFloat(3, 0);
      f.SetFloat(4, until);
      f.SetFloat(5, 0);
      f.SetInt(6, 2);
    });
    for (int id : {10, 11, 12})
      Send(1, op::kSpawnerTable, [&](wire::Fields& f) {
        f.SetInt(1, id);
        f.SetInt(2, 1);
      });
    Send(1, op::kRespawnInterval, [](wire::Fields& f) {
      f.SetFloat(1, 3);
      f.SetFloat(2, 3);
    });
  }
  std::vector<int> Appeared() {
    std::vector<int> ids;
    for (const Packet& p : OfOp(Said(), op::kBonestickAppears)) ids.push_back(*p.fields.GetInt(1));
    return ids;
  }
  // picker: the player number of the dog that took it; by default the sender's own.
  void Take(int sender, int spawner, int group = 1, std::optional<int> picker = std::nullopt) {
    Send(sender, op::kBonestickTaken, [&](wire::Fields& f) {
      f.SetInt(1, spawner);
      f.SetInt(2, group);
      f.SetInt(3, picker.value_or(sender - 1));
    });
  }
};

// Every op the script sends, each as the op table declares it.
TEST_F(BonestickTest, WhatTheScriptSendsIsWhatTheOpTableDeclares) {
  StartTwo();
  Tables();
  Send(1, op::kFountainTable, [](wire::Fields& f) { FountainTable(f, 5, 0, 0, 1, 1); });
  for (int i = 0; i < 4; ++i) Tick(1);
  script_->Left(1);
  Tick(rules_.matchLengthSeconds);
  Counts(2, {1, 2, 3, 4, 10});
  Tick(rules_.countsWaitSeconds);
  const std::vector<MatchScript::Outgoing> said = Said();

  std::set<int> sent;
  for (const auto& o : said) {
    const wire::OpSpec* spec = wire::FindOp(o.packet.opCode);
    ASSERT_NE(spec, nullptr) << o.packet.opCode;
    EXPECT_EQ(spec->from, wire::OpClass::RelayToClients) << o.packet.opCode;
    EXPECT_TRUE(wire::Matches(*spec, o.packet.fields)) << o.packet.opCode;
    sent.insert(o.packet.opCode);
  }
  std::set<int> declared;
  for (const wire::OpSpec& spec : wire::kOps)
    if (spec.from == wire::OpClass::RelayToClients) declared.insert(spec.code);
  EXPECT_EQ(sent, declared);
}

TEST_F(BonestickTest, AnActiveGroupShowsUpToItsMaximumAndATakenPointRespawnsAfterTheInterval) {
  Upload();
  Tick(1.9);
  EXPECT_TRUE(Appeared().empty());
  Tick(0.1);
  const auto first = Appeared();
  ASSERT_EQ(first.size(), 2u);
  Take(2, first[0]);
  Tick(2.9);
  EXPECT_TRUE(Appeared().empty());
  Tick(0.1);
  EXPECT_EQ(Appeared(), (std::vector<int>{first[0]}));
}

TEST_F(BonestickTest, TakingAPointWithNoStickOrWithTheWrongGroupChangesNothing) {
  Upload();
  Tick(2);
  const auto out = Appeared();
  const int idle = 10 + 11 + 12 - out[0] - out[1];
  const std::size_t before = script_->Ignored();
  Take(1, idle);
  Take(1, out[0], 7);
  Take(1, 99);
  EXPECT_EQ(script_->Ignored(), before + 3);
  Take(1, out[0]);
  Take(2, out[0]);  // the same pickup reported twice
  EXPECT_EQ(script_->Ignored(), before + 4);
  Tick(3);
  EXPECT_EQ(Appeared(), (std::vector<int>{out[0]}));
}

TEST_F(BonestickTest, AGroupThatEndedRespawnsNothing) {
  Upload(2, 4);
  Tick(2);
  const auto out = Appeared();
  Take(1, out[0]);
  Tick(2);  // the group ends at 4 s
  Tick(5);
  EXPECT_TRUE(Appeared().empty());
}

TEST_F(BonestickTest, OnlyTheFirstSendersTablesCount) {
  Upload();
  // The second client's copy of the interval is ignored: the first one's (3 s) holds.
  Send(2, op::kRespawnInterval, [](wire::Fields& f) {
    f.SetFloat(1, 0);
    f.SetFloat(2, 0);
  });
  Tick(2);
  const auto out = Appeared();
  Take(1, out[0]);
  Tick(1);
  EXPECT_TRUE(Appeared().empty());
}

// Each stick is credited to the dog that took it: a human's own pickups to
// that human, none for the rivals a device drives, none for a report that
// names no dog of the match (its point is freed all the same).
TEST_F(BonestickTest, OnlyAHumansOwnPickupsAreCreditedToIt) {
  Upload(2, 60);
  struct Pickup {
    int sender;
    std::optional<int> picker;  // nullopt: the field is left out
    bool credited;
  } pickups[] = {
      {1, 0, true},          // human 1's own dog
      {1, 2, false},         // rival 3, driven by human 1
      {2, 1, true},          // human 2's own dog
      {2, 3, false},         // rival 4, driven by human 2
      {2, 0, false},         // human 1's dog, reported by human 2
      {1, 9, false},         // no dog of the match
      {1, std::nullopt, false},
  };
  std::array<int, 4> expected{};
  Tick(2);
  std::vector<int> out = Appeared();
  for (const Pickup& p : pickups) {
    ASSERT_FALSE(out.empty());
    const int point = out.front();
    out.erase(out.begin());
    const std::size_t ignored = script_->Ignored();
    Send(p.sender, op::kBonestickTaken, [&](wire::Fields& f) {
      f.SetInt(1, point);
      f.SetInt(2, 1);
      if (p.picker) f.SetInt(3, *p.picker);
    });
    EXPECT_EQ(script_->Ignored(), ignored);  // taken, credited or not
    if (p.credited) ++expected[static_cast<std::size_t>(p.sender - 1)];
    Tick(3.1);  // its point gets a stick again after the 3 s interval
    for (int id : Appeared()) out.push_back(id);
  }
  Tick(rules_.matchLengthSeconds);
  Counts(1, {1, 1, 1, 1, 4});
  Counts(2, {1, 1, 1, 1, 4});
  const auto results = script_->TakeResults();
  ASSERT_TRUE(results);
  for (const MatchPlace& place : results->places)
    EXPECT_EQ(place.bonesticks, expected[static_cast<std::size_t>(place.peerId - 1)]) << "peer " << place.peerId;
}

}  // namespace
}  // namespace server
