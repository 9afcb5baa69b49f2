/*
 * Feeds hand-built realtime packets through a test relay into the match manager and checks which
 * notifications come out, then calls the manager's senders and checks what reaches the relay. A
 * receiving test attaches its listeners, calls Receive, which delivers one packet and runs a
 * frame, and then reads the lists the listeners filled and the count of dropped packets. Listeners
 * must be attached first, since a notification is recorded when it is raised. Player numbers in
 * packets start at 0 and peer ids at 1, so player 1 is peer 2, and the manager under test is peer
 * 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/testing/log_capture.h"
#include "game/online/testing/online_test_support.h"
#include "game/online/testing/realtime_test_support.h"
#include "wire/rt_ops.h"

namespace Net::testing {
namespace {

namespace op = wire::op;
using wire::Fields;
using engine::Vector3;
using engine::Vector4;

// Sender id that marks a packet as coming from the relay itself and not from a peer. Which sender
// an op may come from is part of what the manager checks.
constexpr int kRelay = wire::kRelaySender;

// Runs the callback on an empty set of fields and returns the result. Nothing is filled in by
// default, so a field the callback leaves out is truly absent, which is how the tests build
// incomplete packets.
Fields Make(std::function<void(Fields&)> fill) {
  Fields f;
  fill(f);
  return f;
}

class PacketsTest : public RelayMatchFixture {
 protected:
  // Delivers the packet and then runs one frame, so a test can check events and the drop count as
  // soon as this returns.
  void Receive(int opCode, int sender, Fields fields) {
    relay_.Packet(opCode, sender, fields);
    Frame();
  }
  // Two rivals: peer 3 driven by peer 2, peer 4 by peer 1.
  void Rivals() {
    // Field 1 counts the rivals, and four fields follow for each: the rival's peer id, its
    // driver's peer id, and two numbers whose sum becomes the seed. Here the seeds are 10 + 5 = 15
    // and 1 + 1 = 2.
    Receive(op::kRivals, kRelay, Make([](Fields& f) {
              f.SetInt(1, 2);
              f.SetInt(2, 3), f.SetInt(3, 2), f.SetInt(4, 10), f.SetInt(5, 5);
              f.SetInt(6, 4), f.SetInt(7, 1), f.SetInt(8, 1), f.SetInt(9, 1);
            }));
  }
  // A complete, valid pose packet for the given player number. Whether it is accepted then depends
  // on that number and on the sender alone, so the tests vary just those two.
  static Fields Pose(int player) {
    return Make([&](Fields& f) {
      f.SetInt(1, player);
      f.SetVector3(2, 1, 2, 3);
      f.SetVector4(3, 0, 0, 0, 1);
    });
  }
};

// The packets name player 1, but these events carry peer id 2. The manager has to translate the
// number on the way, and passing it through unchanged would fail the comparisons below.
TEST_F(PacketsTest, PlayerPacketsRaiseTheirEventsWithPeerIds) {
  auto poses = Listen<int, Vector3, Vector4>("OnNetTransformRotUpdated");
  auto forced = Listen<int, Vector3, Vector4>("OnNetForceTransformRotUpdated");
  auto pee = Listen<int, float, int>("OnNetPeeUpdated");
  auto peeing = Listen<int, bool>("OnNetIsPeeingUpdated");
  auto moved = Listen<int, Vector3>("OnNetTransformUpdated");
  Receive(op::kPositionRotation, 2, Pose(1));
  Receive(op::kForcePositionRotation, 2, Pose(1));
  Receive(op::kPeeAmount, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetFloat(2, 0.25f), f.SetInt(3, 1); }));
  Receive(op::kPeeState, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 0); }));
  // The state is read as zero or not zero: the 0 above arrives as false and this 5 as true.
  Receive(op::kPeeState, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 5); }));
  // This op has no player field. The peer id in its event can come only from the sender, so it is
  // 2 here as well.
  Receive(op::kPosition, 2, Make([](Fields& f) { f.SetVector3(1, 4, 5, 6); }));
  ASSERT_EQ(poses->size(), 1u);
  EXPECT_EQ((*poses)[0], std::make_tuple(2, Vector3(1, 2, 3), Vector4(0, 0, 0, 1)));
  EXPECT_EQ(forced->size(), 1u);
  EXPECT_EQ(*pee, (std::vector<std::tuple<int, float, int>>{{2, 0.25f, 1}}));
  EXPECT_EQ(*peeing, (std::vector<std::tuple<int, bool>>{{2, false}, {2, true}}));
  EXPECT_EQ(*moved, (std::vector<std::tuple<int, Vector3>>{{2, Vector3(4, 5, 6)}}));
  EXPECT_EQ(manager_->DroppedPackets(), 0u);
}

// Covers ops the relay sends. Their events pass on the packet's numbers in field order, so most
// packets below use distinct values that would expose two swapped fields.
TEST_F(PacketsTest, RelayPacketsRaiseTheirEvents) {
  auto fonts = Listen<FontData>("OnNetRefreshFontState");
  auto results = Listen<int, GlorpMapData>("OnNetGlobalResults");
  auto spots = Listen<std::vector<int>>("SetRandomPlayersStartPosition");
  auto colours = Listen<std::vector<int>>("SetRandomPlayersColors");
  auto clock = Listen<int, std::int64_t>("OnNetClockSync");
  auto owner = Listen<int, int>("OnNetAIPlayerOwnership");
  auto bones = Listen<int>("InstantiateBonestick");
  Receive(op::kFountainState, kRelay, Make([](Fields& f) {
            f.SetInt(1, 3);
            // Fields 2 to 7 hold their own index as value. The checks on the first, 2, and the
            // last, 7, would fail if the reading were shifted by one field.
            for (int i = 2; i <= 7; ++i) f.SetFloat(i, static_cast<float>(i));
            f.SetInt(8, 2);
          }));
  Receive(op::kResults, kRelay, Make([](Fields& f) {
            for (int i = 1; i <= 4; ++i) f.SetInt(i, 2500);
            f.SetInt(5, 10000);
          }));
  Receive(op::kStartSpots, kRelay, Make([](Fields& f) { f.SetInt(1, 3), f.SetInt(2, 1), f.SetInt(3, 0), f.SetInt(4, 2); }));
  Receive(op::kColours, kRelay, Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 1), f.SetInt(3, 2), f.SetInt(4, 3); }));
  // The clock needs a 64-bit field: this value is far beyond the range of a 32-bit integer, and a
  // clock packet with a plain int in field 1 is dropped as missing it.
  Receive(op::kClock, kRelay, Make([](Fields& f) { f.SetLong(1, 1'700'000'000'123); }));
  Receive(op::kRivalDriver, kRelay, Make([](Fields& f) { f.SetInt(1, 4), f.SetInt(2, 1); }));
  Receive(op::kBonestickAppears, kRelay, Make([](Fields& f) { f.SetInt(1, 17); }));

  ASSERT_EQ(fonts->size(), 1u);
  const FontData& font = std::get<0>((*fonts)[0]);
  EXPECT_EQ(font.fontId, 3);
  EXPECT_EQ(font.stateTransitionTimeOffOn, 2);
  EXPECT_EQ(font.turnOffProbability, 7);
  EXPECT_TRUE(font.isOn);  // any non-zero value is on
  ASSERT_EQ(results->size(), 1u);
  // The results event also carries the sender, which for this op is the relay's id and not a
  // peer's.
  EXPECT_EQ(std::get<0>((*results)[0]), kRelay);
  EXPECT_EQ(std::get<1>((*results)[0]).team3, 2500);
  EXPECT_EQ(std::get<1>((*results)[0]).total, 10000);
  EXPECT_EQ(std::get<0>(spots->at(0)), (std::vector<int>{3, 1, 0, 2}));
  EXPECT_EQ(std::get<0>(colours->at(0)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(*clock, (std::vector<std::tuple<int, std::int64_t>>{{kRelay, 1'700'000'000'123}}));
  EXPECT_EQ(*owner, (std::vector<std::tuple<int, int>>{{4, 1}}));
  EXPECT_EQ(*bones, (std::vector<std::tuple<int>>{{17}}));
}

// A roster has a count in field 1 and then three fields for each place, the first being the peer
// id and the third the dog id. A valid roster both raises the start event and sends one GRANT_ELO
// request of -18, before any result of the match is known.
TEST_F(PacketsTest, TheRosterRaisesTheStartOfTheGameAndBooksTheFourthPlace) {
  auto start = Listen<int, std::vector<int>, PlayerListInfo>("OnNetStartGame");
  Receive(op::kRoster, kRelay, Make([](Fields& f) {
            // Two places: peer 1 with dog 3 in fields 2 to 4, and peer 2 with dog 0 in fields 5 to
            // 7.
            f.SetInt(1, 2);
            f.SetInt(2, 1), f.SetInt(3, 0), f.SetInt(4, 3);
            f.SetInt(5, 2), f.SetInt(6, 1), f.SetInt(7, 0);
          }));
  ASSERT_EQ(start->size(), 1u);
  const auto& [own, peers, roster] = (*start)[0];
  EXPECT_EQ(own, 1);
  EXPECT_EQ(peers, (std::vector<int>{1, 2}));
  EXPECT_EQ(roster.peerId, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(roster.GetDogID(1), 3u);
  // A peer that is not in the roster gets dog id 0, the same value peer 2 has here, so 0 alone
  // does not tell whether a peer is present.
  EXPECT_EQ(roster.GetDogID(7), 0u);
  ASSERT_EQ(SentCount(), 1u);
  EXPECT_EQ(LastSent()["eventKey"], "GRANT_ELO");
  EXPECT_EQ(Attributes(LastSent())["AMOUNT"], -18);

  // An empty roster is valid, unlike one that counts too many. It raises a second start event with
  // no peers and books the rating again, so the sent count goes from 1 to 2.
  Receive(op::kRoster, kRelay, Make([](Fields& f) { f.SetInt(1, 0); }));
  EXPECT_EQ(start->size(), 2u);
  EXPECT_TRUE(std::get<2>((*start)[1]).peerId.empty());
  EXPECT_EQ(SentCount(), 2u);
}

// The seeding must come immediately before each announcement, because listeners may draw from the
// shared generator while they handle it. A draw made inside the callback proves the order, which
// the seed value in the event could not.
TEST_F(PacketsTest, EachRivalIsAnnouncedRightAfterTheGeneratorIsSeededWithItsSum) {
  std::vector<std::tuple<int, int, int, float>> seen;
  auto announced = Zelvo::Notifications<int, int, int>::Connect(
      "OnNetAIPlayerConnected", Zelvo::Callback<int, int, int>([&](const int& peer, const int& owner, const int& seed) {
        // Draws during the notification, so the stored number depends on the generator's state at
        // that very moment.
        seen.emplace_back(peer, owner, seed, engine::Random::Range(0.0f, 1.0f));
      }));
  Rivals();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::get<2>(seen[0]), 15);
  EXPECT_EQ(std::get<2>(seen[1]), 2);
  // Seeds the generator again with the first rival's sum. The first draw now equals the stored one
  // only if nothing was drawn between the seeding and the callback.
  engine::Random::InitState(15);
  EXPECT_EQ(std::get<3>(seen[0]), engine::Random::Range(0.0f, 1.0f));
  EXPECT_EQ(std::make_pair(std::get<0>(seen[1]), std::get<1>(seen[1])), std::make_pair(4, 1));
}

// The sum has to wrap like 32-bit arithmetic and not saturate or widen: 2147483647 + 1 becomes
// -2147483648. Clients that added differently would seed their generators differently.
TEST_F(PacketsTest, TheSeedsSumWrapsAsThirtyTwoBitIntegers) {
  auto rivals = Listen<int, int, int>("OnNetAIPlayerConnected");
  Receive(op::kRivals, kRelay, Make([](Fields& f) {
            f.SetInt(1, 1), f.SetInt(2, 4), f.SetInt(3, 1);
            f.SetInt(4, 2'147'483'647), f.SetInt(5, 1);
          }));
  ASSERT_EQ(rivals->size(), 1u);
  // Written as a subtraction because the literal 2147483648 does not fit an int.
  EXPECT_EQ(std::get<2>((*rivals)[0]), -2'147'483'647 - 1);
}

// Unlike the pose events, these carry the player number as it stands in the packet: sender 2 acts
// for player 1, and the events say 1.
TEST_F(PacketsTest, SkillBallLevelAndBonestickPacketsCarryThePlayerNumber) {
  auto uses = Listen<int, int>("PlayerUsesSkill");
  auto clicks = Listen<int, int>("PlayerClickSkill");
  auto unclicks = Listen<int, int>("PlayerUnclickSkill");
  auto levels = Listen<int, int>("SendPlayerLevel");
  auto count = Listen<int, int>("RefreshPlayerBonestickCount");
  auto ball = Listen<DataWhenTrigger>("GreenBallBounce");
  const Fields skill = Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 7); });
  Receive(op::kUsesSkill, 2, skill);
  Receive(op::kClickSkill, 2, skill);
  Receive(op::kUnclickSkill, 2, skill);
  Receive(op::kPlayerLevel, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 9); }));
  Receive(op::kBonestickAmount, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 4); }));
  Receive(op::kGreenBallBounce, 2, Make([](Fields& f) {
            // BallID(1, 5) gives 100005 and carries its thrower, player 1, whom peer 2 drives.
            // That is why the record is accepted although the dog hit, in field 5, is player 0.
            // The 2 in field 4 is neither of the usual values and must not count as the ball's
            // end.
            f.SetInt(1, DataWhenTrigger::BallID(1, 5)), f.SetVector3(2, 1, 0, 1), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 2),
                f.SetInt(5, 0);
          }));
  EXPECT_EQ(*uses, (std::vector<std::tuple<int, int>>{{1, 7}}));
  EXPECT_EQ(clicks->size(), 1u);
  EXPECT_EQ(unclicks->size(), 1u);
  EXPECT_EQ(*levels, (std::vector<std::tuple<int, int>>{{1, 9}}));
  EXPECT_EQ(*count, (std::vector<std::tuple<int, int>>{{1, 4}}));
  ASSERT_EQ(ball->size(), 1u);
  const DataWhenTrigger& contact = std::get<0>((*ball)[0]);
  EXPECT_EQ(contact.ballID, 100005);
  EXPECT_FALSE(contact.destroyBall);  // only 1 ends the ball
  EXPECT_EQ(contact.playerID, 0);
  EXPECT_EQ(contact.direction, Vector3(0, 0, 1));
}

// Fields 1 to 4 go into the event in order, field 5 counts the victims, and their player numbers
// follow from field 6. An empty list is a valid choice and raises its own event.
TEST_F(PacketsTest, TheVictimsAUsersDeviceChoseArriveWithTheirUseAndStep) {
  auto chosen = Listen<SkillVictims>("SkillVictimsChosen");
  auto choice = [](std::vector<int> victims) {
    return Make([=](Fields& f) {
      f.SetInt(1, 1), f.SetInt(2, 3), f.SetInt(3, 2), f.SetInt(4, 5), f.SetInt(5, static_cast<int>(victims.size()));
      // The first victim goes to field 6 and the second to field 7, so for {2, 0} the packet ends
      // with 2, 0, 2: the count and then the two victims.
      for (std::size_t i = 0; i < victims.size(); ++i) f.SetInt(static_cast<int>(6 + i), victims[i]);
    });
  };
  // Victims keep the order they were sent in. Sorting them would turn {2, 0} into {0, 2} and fail
  // the comparison.
  Receive(op::kSkillVictims, 2, choice({2, 0}));
  Receive(op::kSkillVictims, 2, choice({}));  // nobody caught: the effect still goes on
  ASSERT_EQ(chosen->size(), 2u);
  EXPECT_EQ(std::get<0>((*chosen)[0]), (SkillVictims{1, 3, 2, 5, {2, 0}}));
  EXPECT_EQ(std::get<0>((*chosen)[1]), (SkillVictims{1, 3, 2, 5, {}}));
  EXPECT_EQ(manager_->DroppedPackets(), 0u);
}

// One bad field rejects the entire packet: no event, no partial change and no request to the
// backend. The cases cover absent fields, wrong types, values that are not finite, numbers out of
// range and lists shorter than their count.
TEST_F(PacketsTest, BadPacketsAreDroppedWholeAndCounted) {
  auto poses = Listen<int, Vector3, Vector4>("OnNetTransformRotUpdated");
  auto results = Listen<int, GlorpMapData>("OnNetGlobalResults");
  auto start = Listen<int, std::vector<int>, PlayerListInfo>("OnNetStartGame");
  auto rivals = Listen<int, int, int>("OnNetAIPlayerConnected");
  auto uses = Listen<int, int>("PlayerUsesSkill");
  auto spots = Listen<std::vector<int>>("SetRandomPlayersStartPosition");
  struct Case {
    const char* what;
    int opCode;
    int sender;
    Fields fields;
  };
  Fields noRotation = Pose(1);
  noRotation = Make([](Fields& f) { f.SetInt(1, 1), f.SetVector3(2, 1, 2, 3); });
  const float nan = std::nanf("");
  const Case cases[] = {
      {"a missing rotation", op::kPositionRotation, 2, noRotation},
      {"a position not finite", op::kPositionRotation, 2,
       Make([&](Fields& f) { f.SetInt(1, 1), f.SetVector3(2, nan, 0, 0), f.SetVector4(3, 0, 0, 0, 1); })},
      {"a player number out of range", op::kPositionRotation, 2, Pose(4)},
      {"a field of another type", op::kPositionRotation, 2,
       Make([](Fields& f) { f.SetFloat(1, 1), f.SetVector3(2, 0, 0, 0), f.SetVector4(3, 0, 0, 0, 1); })},
      {"results without a total", op::kResults, kRelay,
       Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 1), f.SetInt(3, 1), f.SetInt(4, 1); })},
      {"a roster counting five", op::kRoster, kRelay, Make([](Fields& f) { f.SetInt(1, 5); })},
      {"a roster cut short", op::kRoster, kRelay,
       Make([](Fields& f) { f.SetInt(1, 2), f.SetInt(2, 1), f.SetInt(3, 0), f.SetInt(4, 0); })},
      {"a rival list with a bad peer", op::kRivals, kRelay,
       Make([](Fields& f) {
         // The first rival, peer 3, is well formed and the second names peer 9. A reader that
         // announced rivals as it went would already have raised an event for peer 3 before it met
         // the fault.
         f.SetInt(1, 2);
         f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 0);
         f.SetInt(6, 9), f.SetInt(7, 1), f.SetInt(8, 0), f.SetInt(9, 0);
       })},
      {"a skill id out of range", op::kUsesSkill, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 8); })},
      {"a start spot out of range", op::kStartSpots, kRelay,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 1), f.SetInt(3, 2), f.SetInt(4, 4); })},
  };
  // The packets all go to one manager in turn, so this also shows that a drop does not keep the
  // next packet from being handled.
  for (const Case& c : cases) Receive(c.opCode, c.sender, c.fields);
  // Equality matters here: a packet dropped twice would push the count past the number of cases
  // just as an accepted one would leave it short.
  EXPECT_EQ(manager_->DroppedPackets(), std::size(cases));
  EXPECT_TRUE(poses->empty());
  EXPECT_TRUE(results->empty());
  EXPECT_TRUE(start->empty());
  EXPECT_TRUE(rivals->empty());  // not the first rival either: never half-applied
  EXPECT_TRUE(uses->empty());
  EXPECT_TRUE(spots->empty());
  EXPECT_EQ(SentCount(), 0u);  // no rating booked for a bad roster
}

// Runs the same eight faults through the three skill ops and then five faults through the ball op,
// 24 + 5 = 29 drops in all. After each one it checks the count and the warning, so a failure
// points at a single op and case.
TEST_F(PacketsTest, MalformedSkillAndBallPacketsAreDroppedWithALogLine) {
  auto uses = Listen<int, int>("PlayerUsesSkill");
  auto clicks = Listen<int, int>("PlayerClickSkill");
  auto unclicks = Listen<int, int>("PlayerUnclickSkill");
  auto ball = Listen<DataWhenTrigger>("GreenBallBounce");
  struct Case {
    const char* what;
    // Kept as a function and not as finished fields, so that the same fault can be built anew for
    // each of the three skill ops.
    std::function<void(Fields&)> fill;
  };
  // Peer 2 (player 1) sends them all.
  const Case skillCases[] = {
      {"a negative skill id", [](Fields& f) { f.SetInt(1, 1), f.SetInt(2, -1); }},
      {"a skill id past the last", [](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 8); }},
      {"no skill id", [](Fields& f) { f.SetInt(1, 1); }},
      {"a skill id of another type", [](Fields& f) { f.SetInt(1, 1), f.SetFloat(2, 7); }},
      {"no player", [](Fields& f) { f.SetInt(2, 7); }},
      {"a player number past the match", [](Fields& f) { f.SetInt(1, 4), f.SetInt(2, 7); }},
      {"a negative player number", [](Fields& f) { f.SetInt(1, -1), f.SetInt(2, 7); }},
      {"a player the sender does not drive", [](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 7); }},
  };
  const float nan = std::nanf("");
  // A ball thrown by player 1, whom peer 2 drives. With ownership in order, the fault under test
  // is the only reason left to drop the record.
  const int own = DataWhenTrigger::BallID(1, 1);
  const Case ballCases[] = {
      {"no position", [&](Fields& f) { f.SetInt(1, own), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0), f.SetInt(5, -1); }},
      {"a direction not finite",
       [&](Fields& f) {
         f.SetInt(1, own), f.SetVector3(2, 1, 0, 1), f.SetVector3(3, nan, 0, 1), f.SetInt(4, 0), f.SetInt(5, -1);
       }},
      {"no dog field", [&](Fields& f) { f.SetInt(1, own), f.SetVector3(2, 1, 0, 1), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0); }},
      {"a dog past the match",
       [&](Fields& f) {
         // Player numbers run from 0 to 3, so 4 is one too far. A record that hits no dog says so
         // with -1, and leaving field 5 out is a fault of its own.
         f.SetInt(1, own), f.SetVector3(2, 1, 0, 1), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 1), f.SetInt(5, 4);
       }},
      {"a ball id of another type",
       [&](Fields& f) {
         f.SetFloat(1, 1), f.SetVector3(2, 1, 0, 1), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0), f.SetInt(5, -1);
       }},
  };
  // The expected running total. It is shared by both loops because the manager's count goes on
  // rising for the whole test.
  std::size_t dropped = 0;
  for (const int opCode : {op::kUsesSkill, op::kClickSkill, op::kUnclickSkill})
    for (const Case& c : skillCases) {
      // A fresh capture for each case, so that the warning of an earlier drop with the same op
      // cannot satisfy this check.
      engine::LogCapture log;
      Receive(opCode, 2, Make(c.fill));
      ++dropped;
      EXPECT_EQ(manager_->DroppedPackets(), dropped) << opCode << ": " << c.what;
      EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "dropped op " + std::to_string(opCode) + " from peer 2"))
          << opCode << ": " << c.what;
    }
  for (const Case& c : ballCases) {
    engine::LogCapture log;
    Receive(op::kGreenBallBounce, 2, Make(c.fill));
    ++dropped;
    EXPECT_EQ(manager_->DroppedPackets(), dropped) << c.what;
    // The op's number is spelled out here, which also pins kGreenBallBounce to 701.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "dropped op 701 from peer 2")) << c.what;
  }
  EXPECT_TRUE(uses->empty());
  EXPECT_TRUE(clicks->empty());
  EXPECT_TRUE(unclicks->empty());
  EXPECT_TRUE(ball->empty());
  // The session goes on: a good use still arrives.
  Receive(op::kUsesSkill, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 6); }));
  // The accepted list holds just this use, so none of the 24 bad skill packets was held back and
  // raised late.
  EXPECT_EQ(*uses, (std::vector<std::tuple<int, int>>{{1, 6}}));
}

// A drop's log line names the first fault in the order the fields are read.
TEST_F(PacketsTest, EachDropNamesItsFirstFault) {
  struct Case {
    int opCode;
    int sender;
    Fields fields;
    // The text expected after the colon of the log line. It names a field by its number or states
    // which rule about the sender was broken.
    std::string why;
  };
  const float nan = std::nanf("");
  const int own = DataWhenTrigger::BallID(1, 1);
  // Several packets have two faults, to fix which one is reported. A roster place is read in full
  // before its values are judged: with -1 in field 3 and no field 4, the missing field 4 is named,
  // and once field 4 is present the negative field 3 comes first. Changing the order of the checks
  // changes these messages.
  const Case cases[] = {
      {op::kPositionRotation, 2, Make([](Fields& f) { f.SetInt(1, 7); }), "field 1 is no player number"},
      {op::kPositionRotation, 2, Make([&](Fields& f) { f.SetInt(1, 1), f.SetVector3(2, 0, nan, 0); }),
       "field 2 is not finite"},
      {op::kPositionRotation, 2,
       Make([](Fields& f) { f.SetInt(1, 1), f.SetVector3(2, 0, 0, 0), f.SetVector3(3, 0, 0, 0); }),
       "field 3 is missing"},
      {op::kPeeAmount, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetFloat(2, INFINITY), f.SetInt(3, 0); }),
       "field 2 is not finite"},
      {op::kResults, kRelay, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, -1); }), "field 2 is negative"},
      {op::kRoster, kRelay, Make([](Fields& f) { f.SetInt(1, 5); }), "field 1 counts more than the match's places"},
      {op::kRoster, kRelay, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 0), f.SetInt(3, 0), f.SetInt(4, 0); }),
       "field 2 is no peer id"},
      {op::kRoster, kRelay, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 1), f.SetInt(3, -1); }),
       "field 4 is missing"},
      {op::kRoster, kRelay, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 1), f.SetInt(3, -1), f.SetInt(4, -1); }),
       "field 3 is negative"},
      {op::kRoster, kRelay, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 1), f.SetInt(3, 0), f.SetInt(4, -1); }),
       "field 4 is no dog id"},
      {op::kColours, kRelay, Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 1), f.SetInt(3, 2), f.SetInt(4, 4); }),
       "field 4 is out of 0..3"},
      {op::kClock, kRelay, Make([](Fields& f) { f.SetInt(1, 5); }), "field 1 is missing"},
      {op::kRivals, kRelay, Make([](Fields& f) {
         // The second rival lacks fields 8 and 9 as well, but its driver, peer 9, is reported
         // first. A rival's peer ids are therefore judged before its two seed numbers are read.
         f.SetInt(1, 2);
         f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 0);
         f.SetInt(6, 4), f.SetInt(7, 9);
       }),
       "field 7 is no peer id"},
      {op::kRivalDriver, kRelay, Make([](Fields& f) { f.SetInt(1, 4); }), "field 2 is missing"},
      {op::kBonestickAmount, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, -1); }), "field 2 is negative"},
      {op::kClickSkill, 2, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 8); }), "field 2 is no skill id"},
      {op::kGreenBallBounce, 2,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0), f.SetInt(5, -1); }),
       "field 2 is missing"},
      {op::kGreenBallBounce, 2, Make([](Fields& f) {
         // Both the ball id 0 and the dog 4 are wrong, and the ball id is named. The case above
         // has ball id 0 too, yet reports the missing field 2, so absent fields come before bad
         // values.
         f.SetInt(1, 0), f.SetVector3(2, 0, 0, 0), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0), f.SetInt(5, 4);
       }),
       "field 1 is no ball id"},
      {op::kGreenBallBounce, 2, Make([&](Fields& f) {
         // The same record with a valid ball id, which lets the check reach the dog in field 5.
         f.SetInt(1, own), f.SetVector3(2, 0, 0, 0), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0), f.SetInt(5, 4);
       }),
       "field 5 is no player number"},
      {op::kGreenBallBounce, 2, Make([](Fields& f) {
         // The values are all in range, so only ownership is left to fail: peer 2 drives player 1,
         // the thrower is player 0, and -1 names no dog.
         f.SetInt(1, DataWhenTrigger::BallID(0, 1)), f.SetVector3(2, 0, 0, 0), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0),
             f.SetInt(5, -1);
       }),
       "the sender drives neither the ball's thrower nor the dog hit"},
      {op::kPlayerLevel, 2, Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 3); }),
       "the sender does not drive player 0"},
      {op::kSkillVictims, 2, Make([](Fields& f) {
         // The count promises two victims, which need fields 6 and 7, but only field 6 is there.
         f.SetInt(1, 1), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 2), f.SetInt(6, 0);
       }),
       "field 7 is missing"},
      {op::kSkillVictims, 2, Make([](Fields& f) {
         f.SetInt(1, 1), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 1), f.SetInt(6, 4);
       }),
       "field 6 is no player number"},
      {op::kSkillVictims, 2, Make([](Fields& f) {
         f.SetInt(1, 1), f.SetInt(2, 3), f.SetInt(3, -1), f.SetInt(4, 0), f.SetInt(5, 0);
       }),
       "field 3 is negative"},
      {op::kSkillVictims, 2, Make([](Fields& f) {
         // Player 1 is the skill's user and may not be among its own victims. The valid victim 0
         // before it does not save the packet.
         f.SetInt(1, 1), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 2), f.SetInt(6, 0), f.SetInt(7, 1);
       }),
       "field 7 names the skill's user"},
      {op::kSkillVictims, 2, Make([](Fields& f) {
         // A victim may be listed only once. The second mention is the one reported, so the
         // message names field 7 and not 6.
         f.SetInt(1, 1), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 2), f.SetInt(6, 2), f.SetInt(7, 2);
       }),
       "field 7 names a dog a second time"},
      {op::kSkillVictims, 2, Make([](Fields& f) {
         // The victims are valid here, but the user is player 0, whom peer 2 does not drive.
         f.SetInt(1, 0), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 1), f.SetInt(6, 2);
       }),
       "the sender does not drive player 0"},
      {op::kClock, 2, Make([](Fields& f) { f.SetLong(1, 5); }), "only the relay sends it"},
      {op::kPosition, kRelay, Make([](Fields& f) { f.SetVector3(1, 0, 0, 0); }),
       "it does not come from a peer of the match"},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    Receive(c.opCode, c.sender, c.fields);
    // Builds the whole line with op, sender and reason, so a right reason logged for the wrong
    // packet would not pass.
    const std::string line =
        "dropped op " + std::to_string(c.opCode) + " from peer " + std::to_string(c.sender) + ": " + c.why;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, line)) << line;
  }
  EXPECT_EQ(manager_->DroppedPackets(), std::size(cases));
}

// Two devices may report on a ball: the thrower's, for anything that happens to it, and that of
// the dog it hits, for that hit alone. Peer 2 acts for player 1 throughout, and the cases vary the
// thrower and the dog around it.
TEST_F(PacketsTest, ABallRecordComesFromItsThrowersDeviceOrAsAHitFromTheDogsDevice) {
  auto ball = Listen<DataWhenTrigger>("GreenBallBounce");
  auto record = [](int ballID, int destroy, int player) {
    return Make([=](Fields& f) {
      f.SetInt(1, ballID), f.SetVector3(2, 1, 0, 1), f.SetVector3(3, 0, 0, 1), f.SetInt(4, destroy), f.SetInt(5, player);
    });
  };
  struct Case {
    const char* what;
    int ballID, destroy, player;
    // Whether the record should raise an event. The others must be dropped and counted.
    bool kept;
  };
  // Peer 2 is player 1.
  const Case cases[] = {
      {"a bounce of its own ball", DataWhenTrigger::BallID(1, 3), 0, -1, true},
      {"its hit on another's ball", DataWhenTrigger::BallID(0, 2), 1, 1, true},
      {"a bounce of another's ball", DataWhenTrigger::BallID(0, 2), 0, -1, false},
      {"a hit on a dog it does not drive", DataWhenTrigger::BallID(0, 2), 1, 0, false},
      {"a ball id of no thrower", DataWhenTrigger::BallID(4, 1), 0, -1, false},
      {"a ball id of zero", 0, 0, -1, false},
      {"a negative ball id", -7, 0, -1, false},
  };
  std::size_t kept = 0;
  for (const Case& c : cases) {
    Receive(op::kGreenBallBounce, 2, record(c.ballID, c.destroy, c.player));
    if (c.kept) ++kept;
    // Stops the test on a mismatch, because the check below reads the last element and would
    // otherwise look at the wrong record or at an empty list.
    ASSERT_EQ(ball->size(), kept) << c.what;
    // Only the thrower's device's record says where the ball explodes.
    if (c.kept) {
      // For the ball BallID(1, 3) the thrower is player 1, the sender's own, so the flag is true.
      // For the hit on BallID(0, 2) the thrower is player 0 and the flag is false.
      EXPECT_EQ(std::get<0>(ball->back()).fromThrowersDevice, DataWhenTrigger::Thrower(c.ballID) == 1) << c.what;
    }
  }
  // Seven cases with two kept leave five drops.
  EXPECT_EQ(manager_->DroppedPackets(), std::size(cases) - kept);
}

// The right to speak for a player depends on the current driver, which changes during a match. The
// test therefore repeats the same packets before the rivals are known, after they are announced
// and after one changes hands.
TEST_F(PacketsTest, OnlyThePlayersOwnPeerOrItsRivalsDriverSpeaksForIt) {
  auto poses = Listen<int, Vector3, Vector4>("OnNetTransformRotUpdated");
  Receive(op::kPositionRotation, 2, Pose(0));  // peer 2 speaking for this client's dog
  Receive(op::kPositionRotation, 2, Pose(3));  // for a rival before it has a driver
  EXPECT_TRUE(poses->empty());
  EXPECT_EQ(manager_->DroppedPackets(), 2u);
  Rivals();
  Receive(op::kPositionRotation, 2, Pose(2));  // rival peer 3 is peer 2's to drive
  Receive(op::kPositionRotation, 2, Pose(3));  // rival peer 4 is not
  EXPECT_EQ(poses->size(), 1u);
  // Field 1 is the rival's peer id and field 2 its new driver. Peer 4 passes from peer 1 to peer
  // 2, and the pose that was refused two lines above is accepted next.
  Receive(op::kRivalDriver, kRelay, Make([](Fields& f) { f.SetInt(1, 4), f.SetInt(2, 2); }));
  Receive(op::kPositionRotation, 2, Pose(3));
  EXPECT_EQ(poses->size(), 2u);
  // Two drops came before the rivals were announced and one for rival peer 4 under its old driver.
  // The handover adds none.
  EXPECT_EQ(manager_->DroppedPackets(), 3u);
}

// Separates two kinds of unwanted packet. An op that belongs to the relay is a counted drop when a
// peer sends it, while ops meant for the relay that come back from it are ignored without being
// counted.
TEST_F(PacketsTest, OpsOfTheRelayFromAPeerAndOpsForTheRelayRaiseNothing) {
  auto clock = Listen<int, std::int64_t>("OnNetClockSync");
  auto results = Listen<int, GlorpMapData>("OnNetGlobalResults");
  Receive(op::kClock, 2, Make([](Fields& f) { f.SetLong(1, 5); }));
  EXPECT_EQ(manager_->DroppedPackets(), 1u);
  // The packets carry five ints, so some would be complete if they were read. They must be passed
  // over because of their op, and 999 is treated in the same way.
  for (int forRelay : {op::kFountainTable, op::kFountainChange, op::kCounts, op::kPlayerReady, op::kBonestickTaken,
                       op::kSpawnerTable, op::kRespawnInterval, op::kGroupTiming, 999})
    Receive(forRelay, kRelay, Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 1), f.SetInt(3, 1), f.SetInt(4, 1), f.SetInt(5, 1); }));
  EXPECT_TRUE(clock->empty());
  EXPECT_TRUE(results->empty());
  EXPECT_EQ(manager_->DroppedPackets(), 1u);
}

// --- Senders ---

TEST_F(PacketsTest, EverySenderWritesItsOpFieldsDeliveryAndTargets) {
  using D = platform::RTDelivery;
  // The test compares each send with a row of op number, delivery, fields and targets, then with
  // the shared op table. The numbers are written out and not taken from the op constants, so a
  // changed constant shows up here as a change on the wire.
  const std::vector<int> to = {2};
  struct Case {
    // Deferred so that each call happens inside the loop, where the relay's last packet is certain
    // to be its own.
    std::function<int()> send;
    int opCode;
    // Ops 100 to 104 go out as UnreliableSequenced, since a newer state replaces a lost one. The
    // rest happen once or must not be missed and are Reliable.
    D delivery;
    Fields fields;
  };
  // Only two members are set. The expected packet holds 0 in the other fields, which pins the
  // defaults of FontData as well as the order of its fields.
  FontData font;
  font.fontId = 4;
  font.minTimeOn = 3;
  FontModification change;
  change.timer = 9;
  change.fontId = 4;
  // An enum travels as its number: this one is expected as 4 in field 3.
  change.parameter = FontParameter::MIN_TIME_OFF;
  change.value = 1.5f;
  GlorpMapData counts;
  counts.team1 = 1, counts.team2 = 2, counts.team3 = 3, counts.team4 = 4, counts.total = 10;
  // A unit quaternion, as 0.36 + 0.64 = 1, with unequal parts so that a swapped z and w would be
  // noticed.
  const engine::Quaternion q(0, 0, 0.6f, 0.8f);
  const Case cases[] = {
      {[&] { return manager_->SendData(Vector3(1, 2, 3), to); }, 100, D::UnreliableSequenced,
       Make([](Fields& f) { f.SetVector3(1, 1, 2, 3); })},
      {[&] { return manager_->SendPositionRotation(0, Vector3(1, 2, 3), q, to); }, 101, D::UnreliableSequenced,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetVector3(2, 1, 2, 3), f.SetVector4(3, 0, 0, 0.6f, 0.8f); })},
      {[&] { return manager_->SendPeeAmount(0, 0.5f, 1, to); }, 102, D::UnreliableSequenced,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetFloat(2, 0.5f), f.SetInt(3, 1); })},
      {[&] { return manager_->SendData(0, 1, to); }, 103, D::UnreliableSequenced,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 1); })},
      {[&] { return manager_->SendForcePositionRotation(3, Vector3(), q, to); }, 104, D::UnreliableSequenced,
       Make([](Fields& f) { f.SetInt(1, 3), f.SetVector3(2, 0, 0, 0), f.SetVector4(3, 0, 0, 0.6f, 0.8f); })},
      {[&] { return manager_->SendFontData(font, to); }, 120, D::Reliable,
       Make([](Fields& f) {
         f.SetInt(1, 4), f.SetFloat(2, 0), f.SetFloat(3, 0), f.SetFloat(4, 3), f.SetFloat(5, 0), f.SetFloat(6, 0),
             f.SetFloat(7, 0);
       })},
      {[&] { return manager_->SendFontParameterChange(change, to); }, 122, D::Reliable,
       Make([](Fields& f) { f.SetFloat(1, 9), f.SetInt(2, 4), f.SetInt(3, 4), f.SetFloat(4, 1.5f); })},
      {[&] { return manager_->SendGlorpData(counts, to); }, 201, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 2), f.SetInt(3, 3), f.SetInt(4, 4), f.SetInt(5, 10); })},
      {[&] { return manager_->SendPlayerReady(2, to); }, 202, D::Reliable, Make([](Fields& f) { f.SetInt(1, 2); })},
      {[&] { return manager_->SendPlayerLevel(0, 5, to); }, 204, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 5); })},
      {[&] { return manager_->SendPickedBonestick(7, 1, 2, to); }, 501, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 7), f.SetInt(2, 1), f.SetInt(3, 2); })},
      {[&] { return manager_->SendBonestickSpawnerData(7, 1, to); }, 502, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 7), f.SetInt(2, 1); })},
      {[&] { return manager_->SendBonestickSpawnerModification(2, 4, to); }, 503, D::Reliable,
       Make([](Fields& f) { f.SetFloat(1, 2), f.SetFloat(2, 4); })},
      {[&] { return manager_->SendBonestickGroupModification(1, 2, 3, 4, 5, 6, to); }, 504, D::Reliable,
       Make([](Fields& f) {
         f.SetInt(1, 1), f.SetFloat(2, 2), f.SetFloat(3, 3), f.SetFloat(4, 4), f.SetFloat(5, 5), f.SetInt(6, 6);
       })},
      {[&] { return manager_->SendBonestickAmount(0, 3, to); }, 505, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 3); })},
      {[&] { return manager_->SendPlayerUsesSkill(0, 5, to); }, 600, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 5); })},
      {[&] { return manager_->SendPlayerClickSkill(0, 5, to); }, 601, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 5); })},
      {[&] { return manager_->SendPlayerUnclickSkill(0, 5, to); }, 602, D::Reliable,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 5); })},
      {[&] { return manager_->SendGreenBallBounce(2, Vector3(1, 1, 1), Vector3(0, 1, 0), true, -1, to); }, 701,
       D::Reliable,
       Make([](Fields& f) {
         // The bool true is written as 1, the one value the receiving side takes as the end of the
         // ball, and -1 stands for no dog hit.
         f.SetInt(1, 2), f.SetVector3(2, 1, 1, 1), f.SetVector3(3, 0, 1, 0), f.SetInt(4, 1), f.SetInt(5, -1);
       })},
      {[&] { return manager_->SendSkillVictims({0, 4, 2, 3, {1, 3}}, to); }, 603, D::Reliable,
       Make([](Fields& f) {
         f.SetInt(1, 0), f.SetInt(2, 4), f.SetInt(3, 2), f.SetInt(4, 3), f.SetInt(5, 2), f.SetInt(6, 1), f.SetInt(7, 3);
       })},
  };
  std::set<int> sentOps;
  for (const Case& c : cases) {
    EXPECT_EQ(c.send(), 0) << c.opCode;
    // Asserted and not just expected, because back() on an empty list is undefined.
    ASSERT_FALSE(relay_.sent.empty());
    const auto& sent = relay_.sent.back();
    EXPECT_EQ(sent.opCode, c.opCode);
    EXPECT_EQ(sent.delivery, c.delivery) << c.opCode;
    EXPECT_EQ(sent.fields, c.fields) << c.opCode;
    EXPECT_EQ(sent.targets, to) << c.opCode;
    // A second, independent check against the table that describes the protocol. The op must be
    // known there, must be one a client may send, and its fields must match the declared ones.
    const wire::OpSpec* spec = wire::FindOp(c.opCode);
    ASSERT_NE(spec, nullptr) << c.opCode;
    EXPECT_NE(spec->from, wire::OpClass::RelayToClients) << c.opCode;
    EXPECT_TRUE(wire::Matches(*spec, sent.fields)) << c.opCode << " is not as the op table declares it";
    sentOps.insert(c.opCode);
  }
  // A sender for every op a client may send.
  std::set<int> clientOps;
  // Collects the ops a client may send straight from the table, so the list of cases above cannot
  // quietly fall behind it.
  for (const wire::OpSpec& spec : wire::kOps)
    if (spec.from != wire::OpClass::RelayToClients) clientOps.insert(spec.code);
  // Equality works in both directions: adding a client op to the table without a sender and a case
  // here fails the test, and so does a case for an op the table does not give to clients.
  EXPECT_EQ(sentOps, clientOps);
}

// An incomplete count is refused as a whole: the sender returns something other than 0 and the
// relay sees no packet, so unset totals never travel as if they were real.
TEST_F(PacketsTest, ACountWithoutAllFiveNumbersIsNotSent) {
  GlorpMapData counts;
  counts.team1 = 1;
  EXPECT_NE(manager_->SendGlorpData(counts, {}), 0);
  EXPECT_EQ(relay_.LastSent(op::kCounts), nullptr);
}

// Built on the scripted fixture and not on the relay match, so the manager exists but has no
// realtime session to send through.
class NoSessionTest : public ScriptedFixture {};

// Without a session a sender returns 1 and does nothing else. Calls made during play, such as
// skills and balls, stay quiet, while the ready message logs a warning.
TEST_F(NoSessionTest, SendersWithoutASessionSendNothingAndOnlyTheMatchOnesComplain) {
  engine::LogCapture log;
  EXPECT_EQ(manager_->SendPlayerUsesSkill(0, 1, {}), 1);
  EXPECT_EQ(manager_->SendPeeAmount(0, 1, 0, {}), 1);
  EXPECT_EQ(manager_->SendGreenBallBounce(0, {}, {}, false, -1, {}), 1);
  // Checked before the ready call, because the capture counts from its creation and the later
  // total of 1 could not tell which call complained.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  EXPECT_EQ(manager_->SendPlayerReady(0, {}), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace Net::testing
