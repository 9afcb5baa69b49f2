#include "server/relay.h"

#include <gtest/gtest.h>

#include <functional>

#include "wire/rt_ops.h"

namespace server {
namespace {

namespace op = wire::op;

// A peer as the relay sees it: everything it is told, in order.
struct FakeLink : RelayLink {
  void Deliver(const wire::Packet& packet, wire::Delivery delivery) override {
    packets.push_back(packet);
    deliveries.push_back(delivery);
  }
  void PeerConnected(int peer) override { connected.push_back(peer); }
  void PeerDisconnected(int peer) override { disconnected.push_back(peer); }
  void Closed() override { closed = true; }
  bool Silent() const override { return silent; }
  void Replaced() override { replaced = true; }

  std::vector<int> Ops() const {
    std::vector<int> ops;
    for (const auto& p : packets) ops.push_back(p.opCode);
    return ops;
  }
  const wire::Packet* Last(int opCode) const {
    for (auto it = packets.rbegin(); it != packets.rend(); ++it)
      if (it->opCode == opCode) return &*it;
    return nullptr;
  }

  std::vector<wire::Packet> packets;
  std::vector<wire::Delivery> deliveries;
  std::vector<int> connected, disconnected;
  bool closed = false;
  bool silent = false;  // what its transport says: nothing heard for longer than a session lasts
  bool replaced = false;
};

struct Results : MatchResultsListener {
  void OnMatchStarted(const MatchStart& s) override { starts.push_back(s); }
  void OnMatchResults(const MatchResults& r) override { seen.push_back(r); }
  std::vector<MatchStart> starts;
  std::vector<MatchResults> seen;
};

class RelayTest : public ::testing::Test {
 protected:
  RelayTest() : clock_(std::make_shared<ManualClock>(1'700'000'000'000)), relay_(clock_, Options()) {}
  static RelayOptions Options() {
    RelayOptions o;
    o.seed = 11;
    return o;
  }

  // A match of n humans, all joined.
  void Joined(int n) {
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) ids.push_back("player-" + std::to_string(i + 1));
    match_ = relay_.CreateMatch(ids);
    ASSERT_EQ(match_.tokens.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      links_.push_back(std::make_shared<FakeLink>());
      const JoinResult joined = relay_.Join(match_.tokens[i], links_.back());
      ASSERT_TRUE(joined.Ok()) << joined.refusal;
      EXPECT_EQ(joined.peerId, i + 1);
      sessions_.push_back(joined.session);
    }
  }
  void Ready(int peer, int dog = 1) {
    Send(peer, op::kPlayerReady, {}, wire::Delivery::Reliable, [&](wire::Fields& f) { f.SetInt(1, dog); });
  }
  template <class Fill>
  void Send(int peer, int opCode, std::vector<int> targets, wire::Delivery delivery, Fill fill) {
    wire::Packet p;
    p.opCode = opCode;
    p.sender = 3;  // whatever the client claims, the relay stamps its own
    fill(p.fields);
    relay_.Receive(sessions_.at(peer - 1), p, targets, delivery);
  }
  void Position(int peer, int player, std::vector<int> targets = {}) {
    Send(peer, op::kPositionRotation, targets, wire::Delivery::UnreliableSequenced, [&](wire::Fields& f) {
      f.SetInt(1, player);
      f.SetVector3(2, 1, 2, 3);
      f.SetVector4(3, 0, 0, 0, 1);
    });
  }
  // Op 201: teams 1, 2, 3 and 4 of 10.
  void Count(int peer) {
    Send(peer, op::kCounts, {}, wire::Delivery::Reliable, [](wire::Fields& f) {
      for (int i = 1; i <= 4; ++i) f.SetInt(i, i);
      f.SetInt(5, 10);
    });
  }
  FakeLink& Link(int peer) { return *links_.at(peer - 1); }

  std::shared_ptr<ManualClock> clock_;
  Relay relay_;
  Relay::NewMatch match_;
  std::vector<std::shared_ptr<FakeLink>> links_;
  std::vector<RelaySession> sessions_;
};

TEST_F(RelayTest, ATokenAdmitsItsPeerOnceAndTheOthersHearOfIt) {
  match_ = relay_.CreateMatch({"a", "b"});
  auto first = std::make_shared<FakeLink>(), second = std::make_shared<FakeLink>();
  EXPECT_FALSE(relay_.Join("not-a-token", first).Ok());
  const JoinResult one = relay_.Join(match_.tokens[0], first);
  ASSERT_TRUE(one.Ok());
  EXPECT_EQ(one.activePeers, (std::vector<int>{1}));
  EXPECT_FALSE(relay_.Join(match_.tokens[0], second).Ok());  // held by the first
  const JoinResult two = relay_.Join(match_.tokens[1], second);
  ASSERT_TRUE(two.Ok());
  EXPECT_EQ(two.peerId, 2);
  EXPECT_EQ(two.activePeers, (std::vector<int>{1, 2}));
  EXPECT_EQ(first->connected, (std::vector<int>{2}));
  EXPECT_EQ(relay_.Counters().refusedJoins, 2u);
  EXPECT_EQ(match_.tokens[0].size(), 64u);
  EXPECT_NE(match_.tokens[0], match_.tokens[1]);

  relay_.Leave(one.session);
  EXPECT_EQ(second->disconnected, (std::vector<int>{1}));
}

TEST_F(RelayTest, PacketsGoToEveryOtherHumanWithTheRelaysStampAndTheirDelivery) {
  Joined(3);
  Position(2, 1);
  EXPECT_TRUE(Link(2).packets.empty());  // never back to the sender
  for (int peer : {1, 3}) {
    ASSERT_EQ(Link(peer).packets.size(), 1u);
    EXPECT_EQ(Link(peer).packets[0].sender, 2);
    EXPECT_EQ(Link(peer).packets[0].fields.GetVector3(2), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(Link(peer).deliveries[0], wire::Delivery::UnreliableSequenced);
  }
  Position(1, 0, {3, 3, 1, 9});  // a target list: each named peer once, never the sender, no strangers
  EXPECT_EQ(Link(3).packets.size(), 2u);
  EXPECT_EQ(Link(2).packets.size(), 0u);
  EXPECT_EQ(relay_.Counters().forwarded, 3u);
}

TEST_F(RelayTest, APacketForAnotherPlayersDogIsDroppedWhileARivalsDriverMaySpeakForIt) {
  Joined(2);
  Ready(1);
  Ready(2);
  relay_.Tick();
  Link(2).packets.clear();
  Position(1, 1);  // player 1 is peer 2's dog
  EXPECT_TRUE(Link(2).packets.empty());
  EXPECT_EQ(relay_.Counters().forged, 1u);
  Position(1, 2);  // rival peer 3 is driven by peer 1
  EXPECT_EQ(Link(2).packets.size(), 1u);
  Position(2, 2);  // but not by peer 2
  EXPECT_EQ(relay_.Counters().forged, 2u);
}

// The victims a skill's user chose travel only from the device that drives the user.
TEST_F(RelayTest, AUsersVictimsComeOnlyFromTheDeviceThatDrivesTheUser) {
  Joined(2);
  auto victims = [&](int peer, int user) {
    Send(peer, op::kSkillVictims, {}, wire::Delivery::Reliable, [&](wire::Fields& f) {
      f.SetInt(1, user), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 1), f.SetInt(6, 1 - user);
    });
  };
  victims(1, 0);
  ASSERT_EQ(Link(2).packets.size(), 1u);
  EXPECT_EQ(Link(2).packets[0].fields.GetInt(6), 1);
  EXPECT_EQ(Link(2).deliveries[0], wire::Delivery::Reliable);
  victims(1, 1);  // player 1 is peer 2's dog
  EXPECT_EQ(Link(2).packets.size(), 1u);
  EXPECT_EQ(relay_.Counters().forged, 1u);
}

// A packet that speaks for a dog names it in field 1; one whose field 1 is
// missing, of another type or no player of the match names no dog at all.
TEST_F(RelayTest, APacketNamingNoDogOfTheMatchIsDroppedBeforeItsPlayerIsRead) {
  Joined(2);
  Ready(1);
  Ready(2);
  relay_.Tick();
  Link(2).packets.clear();
  const std::vector<std::function<void(wire::Fields&)>> cases = {
      [](wire::Fields&) {},                                     // no field 1
      [](wire::Fields& f) { f.SetFloat(1, 0); },                // not an int
      [](wire::Fields& f) { f.SetLong(1, 0); },                 // not a 32-bit int
      [](wire::Fields& f) { f.SetInt(1, 2147483647); },         // player + 1 overflows
      [](wire::Fields& f) { f.SetInt(1, -1); },                 // peer 0, the relay's own stamp
      [](wire::Fields& f) { f.SetInt(1, -2147483647 - 1); },
      [](wire::Fields& f) { f.SetInt(1, wire::kMaxPeer); },     // peer 5 of a match of four
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Send(1, op::kPeeState, {}, wire::Delivery::Reliable, [&](wire::Fields& f) {
      cases[i](f);
      f.SetInt(2, 1);
    });
    EXPECT_TRUE(Link(2).packets.empty()) << "case " << i;
  }
  EXPECT_EQ(relay_.Counters().noDog, cases.size());
  EXPECT_EQ(relay_.Counters().forged, 0u);
  Send(1, op::kPeeState, {}, wire::Delivery::Reliable, [](wire::Fields& f) {
    f.SetInt(1, 0);
    f.SetInt(2, 1);
  });
  EXPECT_EQ(Link(2).packets.size(), 1u);  // its own dog still goes
}

TEST_F(RelayTest, PacketsForARivalsOwnPeerAndOpsOnlyTheRelayMaySendAreDropped) {
  Joined(2);
  Ready(1);
  Ready(2);
  relay_.Tick();
  Link(2).packets.clear();
  Position(1, 2, {3});
  EXPECT_EQ(relay_.Counters().toRival, 1u);
  Send(1, op::kClock, {}, wire::Delivery::Reliable, [](wire::Fields& f) { f.SetLong(1, 0); });
  Send(1, op::kResults, {}, wire::Delivery::Reliable, [](wire::Fields& f) { f.SetInt(1, 10000); });
  Send(1, 999, {}, wire::Delivery::Reliable, [](wire::Fields&) {});
  EXPECT_TRUE(Link(2).packets.empty());
  EXPECT_EQ(relay_.Counters().notForClients, 3u);
}

TEST_F(RelayTest, TheScriptsPacketsReachEveryHumanReliablyFromTheRelay) {
  Joined(2);
  Ready(1, 2);
  relay_.Tick();
  EXPECT_TRUE(Link(1).packets.empty());
  Ready(2, 3);
  relay_.Tick();
  for (int peer : {1, 2}) {
    EXPECT_EQ(Link(peer).Ops(), (std::vector<int>{op::kRoster, op::kStartSpots, op::kColours, op::kRivals, op::kClock}));
    for (const auto& p : Link(peer).packets) EXPECT_EQ(p.sender, wire::kRelaySender);
    for (auto d : Link(peer).deliveries) EXPECT_EQ(d, wire::Delivery::Reliable);
  }
  EXPECT_EQ(Link(1).packets[0].fields, Link(2).packets[0].fields);
  clock_->AdvanceMs(1000);
  relay_.Tick();
  EXPECT_EQ(Link(1).Last(op::kClock)->fields.GetLong(1), clock_->NowMs());
}

TEST_F(RelayTest, ResultsAreReportedOnceAndTheMatchClosesAfterItsLinger) {
  Results results;
  relay_.SetResultsListener(&results);
  Joined(1);
  Ready(1);
  relay_.Tick();
  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.matchLengthSeconds * 1000));
  relay_.Tick();
  Count(1);
  EXPECT_EQ(Link(1).Last(op::kResults)->fields.GetInt(4), 4000);
  relay_.Tick();
  relay_.Tick();
  ASSERT_EQ(results.seen.size(), 1u);
  EXPECT_EQ(results.seen[0].matchId, match_.matchId);
  EXPECT_EQ(results.seen[0].places[0].playerId, "player-1");
  EXPECT_EQ(results.seen[0].places[0].place, 4);
  EXPECT_EQ(relay_.MatchCount(), 1u);
  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.lingerSeconds * 1000));
  relay_.Tick();
  EXPECT_EQ(relay_.MatchCount(), 0u);
  EXPECT_TRUE(Link(1).closed);
  relay_.Leave(sessions_[0]);  // after the close: nothing to do
}

// Each human is reported started once, when its start packets go out: those
// ready at the start, a late one when it is ready, none that never was.
TEST_F(RelayTest, StartsAreReportedOncePerHumanBeforeTheResults) {
  Results results;
  relay_.SetResultsListener(&results);
  Joined(3);
  Ready(1);
  relay_.Tick();
  EXPECT_TRUE(results.starts.empty());  // still waiting for the others
  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.joinWaitSeconds * 1000));
  relay_.Tick();
  ASSERT_EQ(results.starts.size(), 1u);
  EXPECT_EQ(results.starts[0].matchId, match_.matchId);
  EXPECT_EQ(results.starts[0].playerIds, (std::vector<std::string>{"player-1"}));
  Ready(2);
  Ready(2);  // a second op 202 starts nobody again
  relay_.Tick();
  relay_.Tick();
  ASSERT_EQ(results.starts.size(), 2u);
  EXPECT_EQ(results.starts[1].playerIds, (std::vector<std::string>{"player-2"}));
  EXPECT_TRUE(results.seen.empty());
  // The results come after; the match that never had them still had its starts.
  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.resultsWaitSeconds * 1000));
  relay_.Tick();
  EXPECT_EQ(relay_.MatchCount(), 0u);
  EXPECT_EQ(results.starts.size(), 2u);
  EXPECT_TRUE(results.seen.empty());
}

TEST_F(RelayTest, WhenADriverLeavesTheOtherHumanIsToldItDrivesTheRival) {
  Joined(2);
  Ready(1);
  Ready(2);
  relay_.Tick();
  relay_.Leave(sessions_[0]);
  EXPECT_EQ(Link(2).disconnected, (std::vector<int>{1}));
  const wire::Packet* handed = Link(2).Last(op::kRivalDriver);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed->fields.GetInt(1), 3);
  EXPECT_EQ(handed->fields.GetInt(2), 2);
  relay_.Leave(sessions_[1]);
  EXPECT_EQ(relay_.MatchCount(), 0u);
}

// A peer whose session ended joins again with its token: same place, the
// others hear it came back, the rival it was given at the start comes back
// to it after its acceptance (the next tick), and the match ends with
// results from both counts.
TEST_F(RelayTest, APeerWhoseSessionEndedJoinsAgainWithItsTokenAndTakesItsRivalBack) {
  Results results;
  relay_.SetResultsListener(&results);
  Joined(2);
  Ready(1);
  Ready(2);
  relay_.Tick();
  relay_.Leave(sessions_[0]);
  ASSERT_EQ(Link(2).Last(op::kRivalDriver)->fields.GetInt(2), 2);

  auto back = std::make_shared<FakeLink>();
  const JoinResult again = relay_.Join(match_.tokens[0], back);
  ASSERT_TRUE(again.Ok()) << again.refusal;
  EXPECT_EQ(again.peerId, 1);
  EXPECT_EQ(again.activePeers, (std::vector<int>{1, 2}));
  EXPECT_EQ(Link(2).connected, (std::vector<int>{1}));
  EXPECT_TRUE(back->packets.empty());  // nothing before its acceptance reaches it
  links_[0] = back;
  sessions_[0] = again.session;
  clock_->AdvanceMs(1000);  // and the next clock
  relay_.Tick();
  for (FakeLink* link : {back.get(), &Link(2)}) {
    const wire::Packet* driver = link->Last(op::kRivalDriver);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->fields.GetInt(1), 3);
    EXPECT_EQ(driver->fields.GetInt(2), 1);
  }
  EXPECT_NE(back->Last(op::kClock), nullptr);
  Position(1, 2);  // it speaks for its rival again
  EXPECT_EQ(relay_.Counters().forged, 0u);

  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.matchLengthSeconds * 1000));
  relay_.Tick();
  for (int peer : {1, 2}) Count(peer);
  relay_.Tick();
  ASSERT_NE(back->Last(op::kResults), nullptr);
  EXPECT_EQ(back->Last(op::kResults)->fields.GetInt(4), 4000);
  ASSERT_EQ(results.seen.size(), 1u);
  EXPECT_EQ(results.starts.size(), 1u);  // its start is not booked again
}

// A peer coming back before the relay's transport noticed its old session
// gone: refused while that session is still heard from, let in once it has
// been silent for longer than a session lasts, as if it had timed out just
// then: the others hear the peer leave and come back, its rival goes round
// to the other human and back, and the old session is heard no more.
TEST_F(RelayTest, AComingBackPeerTakesOverItsSilentSessionButNotALiveOne) {
  Joined(2);
  Ready(1);
  Ready(2);
  relay_.Tick();
  auto back = std::make_shared<FakeLink>();
  const JoinResult early = relay_.Join(match_.tokens[0], back);
  EXPECT_FALSE(early.Ok());
  EXPECT_EQ(early.refusal, "IN_USE");
  EXPECT_FALSE(Link(1).replaced);

  const auto old = links_[0];
  const RelaySession oldSession = sessions_[0];
  old->silent = true;
  const JoinResult again = relay_.Join(match_.tokens[0], back);
  ASSERT_TRUE(again.Ok()) << again.refusal;
  EXPECT_EQ(again.peerId, 1);
  EXPECT_EQ(again.activePeers, (std::vector<int>{1, 2}));
  EXPECT_TRUE(old->replaced);
  EXPECT_FALSE(old->closed);
  EXPECT_EQ(Link(2).disconnected, (std::vector<int>{1}));
  EXPECT_EQ(Link(2).connected, (std::vector<int>{1}));
  EXPECT_TRUE(back->packets.empty());  // nothing before its acceptance reaches it
  links_[0] = back;
  sessions_[0] = again.session;
  const std::size_t oldHeard = old->packets.size();
  clock_->AdvanceMs(1000);
  relay_.Tick();

  auto drivers = [](const FakeLink& link) {
    std::vector<std::pair<int, int>> seen;
    for (const auto& p : link.packets)
      if (p.opCode == op::kRivalDriver) seen.emplace_back(*p.fields.GetInt(1), *p.fields.GetInt(2));
    return seen;
  };
  EXPECT_EQ(drivers(Link(2)), (std::vector<std::pair<int, int>>{{3, 2}, {3, 1}}));
  EXPECT_EQ(drivers(*back), (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_NE(back->Last(op::kClock), nullptr);
  EXPECT_EQ(old->packets.size(), oldHeard);
  const std::size_t secondHeard = Link(2).packets.size();
  wire::Packet stale;
  stale.opCode = op::kPositionRotation;
  stale.fields.SetInt(1, 0);
  relay_.Receive(oldSession, stale, {}, wire::Delivery::UnreliableSequenced);
  EXPECT_EQ(Link(2).packets.size(), secondHeard);
  Position(1, 0);
  EXPECT_EQ(Link(2).packets.size(), secondHeard + 1);
  EXPECT_EQ(relay_.Counters().refusedJoins, 1u);
}

// A lone human coming back over its silent session keeps its match, which
// would close had that session ended first; once the match is over for it,
// a silent session is no reason to let anyone in.
TEST_F(RelayTest, ALoneHumanTakesOverItsSilentSessionUntilItsMatchIsOver) {
  Joined(1);
  Ready(1);
  relay_.Tick();
  links_[0]->silent = true;
  auto back = std::make_shared<FakeLink>();
  const JoinResult again = relay_.Join(match_.tokens[0], back);
  ASSERT_TRUE(again.Ok()) << again.refusal;
  EXPECT_EQ(again.activePeers, (std::vector<int>{1}));
  EXPECT_EQ(relay_.MatchCount(), 1u);
  links_[0] = back;
  sessions_[0] = again.session;

  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.matchLengthSeconds * 1000));
  relay_.Tick();
  Count(1);
  relay_.Tick();
  ASSERT_NE(back->Last(op::kResults), nullptr);
  back->silent = true;
  auto late = std::make_shared<FakeLink>();
  const JoinResult afterResults = relay_.Join(match_.tokens[0], late);
  EXPECT_FALSE(afterResults.Ok());
  EXPECT_EQ(afterResults.refusal, "MATCH_OVER");
  EXPECT_FALSE(back->replaced);
  EXPECT_TRUE(late->packets.empty());
}

// A token holds one place of one match, one session at a time, and only
// while that match plays.
TEST_F(RelayTest, ATokenIsRefusedTwiceAtOnceAfterItsMatchEndedAndForAnyOtherMatch) {
  Joined(2);
  const Relay::NewMatch other = relay_.CreateMatch({"x", "y"});
  auto second = std::make_shared<FakeLink>();
  const JoinResult twice = relay_.Join(match_.tokens[0], second);
  EXPECT_FALSE(twice.Ok());
  EXPECT_EQ(twice.refusal, "IN_USE");

  // Another match's token gives that match's place, never this one's.
  const JoinResult there = relay_.Join(other.tokens[1], second);
  ASSERT_TRUE(there.Ok());
  EXPECT_EQ(there.peerId, 2);
  EXPECT_EQ(there.activePeers, (std::vector<int>{2}));
  EXPECT_EQ(Link(1).connected, (std::vector<int>{2}));  // only its own match's peer

  Ready(1);
  Ready(2);
  relay_.Tick();
  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.matchLengthSeconds * 1000));
  relay_.Tick();
  for (int peer : {1, 2}) Count(peer);
  ASSERT_NE(Link(1).Last(op::kResults), nullptr);
  relay_.Leave(sessions_[0]);  // after the results: the match stays for its results screen
  auto late = std::make_shared<FakeLink>();
  const JoinResult afterResults = relay_.Join(match_.tokens[0], late);
  EXPECT_FALSE(afterResults.Ok());
  EXPECT_EQ(afterResults.refusal, "MATCH_OVER");
  clock_->AdvanceMs(static_cast<std::int64_t>(MatchScriptRules{}.lingerSeconds * 1000));
  relay_.Tick();
  const JoinResult afterClose = relay_.Join(match_.tokens[0], late);
  EXPECT_FALSE(afterClose.Ok());
  EXPECT_EQ(afterClose.refusal, "UNKNOWN_TOKEN");
  EXPECT_TRUE(late->packets.empty());
  EXPECT_EQ(relay_.Counters().refusedJoins, 3u);
}

// A seeded relay plays its matches again: the same ids, rival dogs and
// rival seeds; the access tokens are secret whatever the seed.
TEST(SeededRelay, TheSameSeedMakesTheSameMatchesWithFreshTokens) {
  auto clock = std::make_shared<ManualClock>(1'700'000'000'000);
  auto started = [&](std::uint64_t seed) {
    RelayOptions options;
    options.seed = seed;
    Relay relay(clock, options);
    const Relay::NewMatch first = relay.CreateMatch({"p"}), match = relay.CreateMatch({"p"});
    auto link = std::make_shared<FakeLink>();
    const JoinResult joined = relay.Join(match.tokens[0], link);
    wire::Packet ready{op::kPlayerReady, 0, {}};
    ready.fields.SetInt(1, 0);
    relay.Receive(joined.session, ready, {}, wire::Delivery::Reliable);
    relay.Tick();
    const wire::Packet* roster = link->Last(op::kRoster);
    const wire::Packet* rivals = link->Last(op::kRivals);
    EXPECT_TRUE(roster && rivals);
    std::string seen = first.matchId + " " + match.matchId;
    for (int field = 2; roster && field <= 13; ++field) seen += " " + std::to_string(roster->fields.GetInt(field).value_or(-1));
    for (int field = 1; rivals && field <= 13; ++field) seen += " " + std::to_string(rivals->fields.GetInt(field).value_or(-1));
    return std::pair{seen, match.tokens[0]};
  };
  const auto a = started(5), b = started(5), c = started(6);
  EXPECT_EQ(a.first, b.first);
  EXPECT_NE(a.first, c.first);
  EXPECT_EQ(a.first.substr(0, 24).find_first_not_of("0123456789abcdef"), std::string::npos) << a.first;
  EXPECT_NE(a.first.substr(0, 24), a.first.substr(25, 24));  // one relay's matches differ
  EXPECT_NE(a.second, b.second);
  EXPECT_EQ(a.second.size(), 64u);
}

}  // namespace
}  // namespace server
