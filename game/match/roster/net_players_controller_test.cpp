#include "game/match/roster/net_players_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/math/random.h"
#include "game/match/roster/ai_names.h"
#include "game/match/roster/ai_profile.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/testing/match_test_support.h"

namespace MatchTesting {
namespace {

class RosterTest : public MatchFixture {
 protected:
  void Build(int humans, int me = 1) {
    scene_ = BuildScene();
    Frame();
    FoundMatch(humans, me);
  }
  NetPlayersController& Roster() { return *scene_.roster; }
  void Pose(int sender, int player, engine::Vector3 at) {
    Fields f;
    f.SetInt(1, player);
    f.SetVector3(2, at.x, at.y, at.z);
    f.SetVector4(3, 0, 0, 0, 1);
    Receive(op::kPositionRotation, sender, f);
  }
  // Fields 1 and 2 of a two-number packet (op 204's player and level, op 401's rival and driver).
  static Fields Two(int first, int second) {
    Fields f;
    f.SetInt(1, first);
    f.SetInt(2, second);
    return f;
  }
  static bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

  Scene scene_;
};

TEST_F(RosterTest, EveryPlaceGetsADogOnItsSpotThatStaysThereUntilItsFirstPacket) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  Rivals({{3, 1, 4, 5}, {4, 2, 6, 7}});
  ASSERT_EQ(Roster().Players().size(), 4u);
  const engine::Vector3 spots[4] = {{-10, 0, 10}, {10, 0, 10}, {-10, 0, -10}, {10, 0, -10}};
  Frame(30);
  for (int p = 0; p < 4; ++p) {
    engine::Transform* dog = Roster().GetPlayer(p);
    ASSERT_NE(dog, nullptr) << p;
    EXPECT_EQ(dog->position(), spots[p]) << p;  // no glide to the origin
    EXPECT_TRUE(Finite(dog->position()));
    const auto* net = dog->gameObject()->GetComponent<NetPlayerController>();
    EXPECT_EQ(net->PlayerNumber(), p);
    EXPECT_EQ(net->IsPlayer(), p == 0 || p == 2) << p;  // me, and the rival the relay gave me
    EXPECT_EQ(net->IsAI(), p >= 2) << p;
  }
  EXPECT_FALSE(Roster().GetPlayer(1)->gameObject()->GetComponent<NetPlayerController>()->IsPlayer());
}

// The play button's match scene comes after the loading screen, when the
// session has already said it is ready: the roster still knows this
// player's peer and makes its dog.
TEST_F(RosterTest, ASessionReadyBeforeTheSceneWasBuiltIsStillThisPlayers) {
  FoundMatch(1);
  scene_ = BuildScene();
  Frame();
  MatchFixture::Roster({0, 1, 2, 3});
  Rivals({{2, 1, 4, 5}, {3, 1, 6, 7}, {4, 1, 8, 9}});
  ASSERT_EQ(Roster().Players().size(), 4u);
  ASSERT_NE(Roster().GetPlayer(0), nullptr);
  const auto* me = Roster().GetPlayer(0)->gameObject()->GetComponent<NetPlayerController>();
  EXPECT_TRUE(me->IsPlayer());
  EXPECT_FALSE(me->IsAI());
}

TEST_F(RosterTest, APoseMovesADogOnlyWhenItsDriverSendsIt) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  Rivals({{3, 1, 4, 5}, {4, 2, 6, 7}});
  Frame();
  // Peer 2 for its own dog and for the rival it drives: taken.
  Pose(2, 1, {3, 0, 3});
  Pose(2, 3, {4, 0, 4});
  // Peer 2 for my dog and for the rival I drive, and the relay for a dog: dropped.
  Pose(2, 0, {9, 0, 9});
  Pose(2, 2, {9, 0, 9});
  Pose(kRelay, 1, {9, 0, 9});
  auto* other = Roster().GetPlayer(1)->gameObject()->GetComponent<NetPlayerController>();
  auto* rival = Roster().GetPlayer(3)->gameObject()->GetComponent<NetPlayerController>();
  EXPECT_EQ(other->GoToPosition(), engine::Vector3(3, 0, 3));
  EXPECT_EQ(rival->GoToPosition(), engine::Vector3(4, 0, 4));
  EXPECT_EQ(Roster().GetPlayer(0)->position(), engine::Vector3(-10, 0, 10));
  auto* mine = Roster().GetPlayer(2)->gameObject()->GetComponent<NetPlayerController>();
  EXPECT_EQ(mine->GoToPosition(), engine::Vector3(-10, 0, -10));
  EXPECT_GT(manager_->DroppedPackets(), 0u);
}

TEST_F(RosterTest, AZeroRotationIsRefusedAndTheLastOneKept) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  Frame();
  auto* other = Roster().GetPlayer(1)->gameObject()->GetComponent<NetPlayerController>();
  const engine::Quaternion before = other->GoToRotation();
  other->SetRotation(engine::Vector4{0, 0, 0, 0});
  EXPECT_EQ(other->GoToRotation(), before);
  Frame(5);
  const engine::Quaternion r = Roster().GetPlayer(1)->rotation();
  EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.w));
}

TEST_F(RosterTest, ADuplicateConnectKeepsTheDogItHas) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  engine::Transform* dog = Roster().GetPlayer(1);
  Roster().OnNetPlayerConnected(2);
  Roster().OnNetPlayerConnected(2);
  EXPECT_EQ(Roster().GetPlayer(1), dog);
  EXPECT_EQ(Roster().Players().size(), 2u);
}

// Peer 2's session ends and its rival is handed to this client; when peer 2
// is back, its dog is built anew on its spot, and the relay's hand-back of
// the rival makes this client stop driving it and follow peer 2's poses.
TEST_F(RosterTest, ASurvivorThatTookOverARivalGivesItBackWhenItsDriverReturns) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  Rivals({{3, 1, 4, 5}, {4, 2, 6, 7}});
  relay_.Events().PeerDisconnected(2);
  Frame();
  EXPECT_EQ(Roster().GetPlayer(1), nullptr);
  Receive(op::kRivalDriver, kRelay, Two(4, 1));
  auto* rival = Roster().GetPlayer(3)->gameObject()->GetComponent<NetPlayerController>();
  ASSERT_TRUE(rival->IsPlayer());
  Frame(10);

  relay_.Events().PeerConnected(2);
  Frame();
  engine::Transform* back = Roster().GetPlayer(1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->position(), engine::Vector3(10, 0, 10));  // its start spot, until its first pose
  EXPECT_FALSE(back->gameObject()->GetComponent<NetPlayerController>()->IsPlayer());

  const engine::Vector3 held = rival->Dog()->position();
  Receive(op::kRivalDriver, kRelay, Two(4, 2));
  EXPECT_FALSE(rival->IsPlayer());
  EXPECT_TRUE(rival->IsAI());
  EXPECT_EQ(rival->GoToPosition(), held);
  if (auto* net = rival->gameObject()->GetComponent<NetTransform>()) {
    EXPECT_FALSE(net->IsSending());
  }
  Pose(2, 3, {4, 0, 4});  // its driver's poses move it again
  EXPECT_EQ(rival->GoToPosition(), engine::Vector3(4, 0, 4));
  EXPECT_TRUE(Roster().GetPlayer(2)->gameObject()->GetComponent<NetPlayerController>()->IsPlayer());  // its own rival stays
}

// A human who gets the start after this client told the others its levels
// (it came late, or got back in) missed them: its copies of this client's
// dogs would take its own record's levels, and so other tanks and stats.
// Its first level, heard after that, is answered with this client's levels,
// to it alone and once; one heard before is left to the telling.
TEST_F(RosterTest, AHumanHeardAfterTheLevelsWereToldHearsThemAgainOnce) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  Rivals({{3, 1, 4, 5}, {4, 2, 6, 7}});
  auto told = [&] {
    std::map<int, std::pair<int, std::vector<int>>> out;  // player: level, targets
    for (const auto* s : SentOf(op::kPlayerLevel))
      out[s->fields.GetInt(1).value_or(-1)] = {s->fields.GetInt(2).value_or(-1), s->targets};
    return out;
  };
  auto levelOf = [&](int player) {
    return Roster().GetPlayer(player)->gameObject()->GetComponent<NetPlayerController>()->PlayerLevel();
  };

  // Heard before the telling: the telling covers it.
  Receive(op::kPlayerLevel, 2, Two(1, 9));
  EXPECT_EQ(SentCount(op::kPlayerLevel), 0u);
  FourValues(op::kColours, {0, 1, 2, 3});
  Frame(40);
  const auto first = told();
  ASSERT_EQ(first.size(), 2u);  // this client's human and the rival it drives
  for (const auto& [player, sent] : first) {
    EXPECT_TRUE(player == 0 || player == 2) << player;
    EXPECT_EQ(sent.first, levelOf(player)) << player;
    EXPECT_TRUE(sent.second.empty()) << player;  // to everyone
  }

  // Peer 2 leaves and comes back: its new dog is heard from after the telling.
  relay_.Events().PeerDisconnected(2);
  Frame();
  relay_.Events().PeerConnected(2);
  Frame();
  relay_.sent.clear();
  Receive(op::kPlayerLevel, 2, Two(1, 7));
  EXPECT_EQ(levelOf(1), 7);
  const auto again = told();
  ASSERT_EQ(again.size(), 2u);
  for (const auto& [player, sent] : again) {
    EXPECT_EQ(sent.first, first.at(player).first) << player;
    EXPECT_EQ(sent.second, std::vector<int>{2}) << player;  // to peer 2 alone
  }

  // Its later levels, and a rival's, are not answered.
  relay_.sent.clear();
  Receive(op::kPlayerLevel, 2, Two(1, 8));
  Receive(op::kPlayerLevel, 2, Two(3, 5));
  EXPECT_EQ(SentCount(op::kPlayerLevel), 0u);
  EXPECT_EQ(levelOf(1), 8);
  EXPECT_EQ(levelOf(3), 5);
}

TEST_F(RosterTest, TheMatchColoursMustBeAnOrderOfTheFourPaletteColours) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  const auto before = scene_.palette->matchTeamColors;
  FourValues(op::kColours, {0, 0, 1, 2});
  EXPECT_EQ(scene_.palette->matchTeamColors, before);
  FourValues(op::kColours, {0, 1, 2, 7});
  EXPECT_EQ(scene_.palette->matchTeamColors, before);
  FourValues(op::kColours, {3, 2, 1, 0});
  EXPECT_EQ(scene_.palette->matchTeamColors[0], scene_.palette->teamColors[3]);
  EXPECT_EQ(scene_.palette->matchTeamColors[3], scene_.palette->teamColors[0]);
}

TEST_F(RosterTest, TheInstanceIsClearedWhenTheRosterGoes) {
  Build(1);
  EXPECT_EQ(NetPlayersController::Instance(), scene_.roster);
  engine::World::Get().Destroy(scene_.roster->gameObject());
  Frame();
  EXPECT_EQ(NetPlayersController::Instance(), nullptr);
}

TEST(AIProfileTest, EveryClientDrawsTheSameProfileAndBadTablesAreGuardedAlike) {
  const std::vector<Net::RTSessionInfo::RTPlayer> players = {
      Net::RTSessionInfo::RTPlayer("A", "user-1", 1, 1200, std::vector<int>{1, 2}, "ES")};
  AI_Names names;
  names.ai_Names = {{"ES", {"Lola", "Pepe"}}, {"FR", {}}};
  AI_RandomCountry countries;
  countries.ownCountryCodeProbability = 0.5f;
  countries.countries = {{"FR", -2.0f}, {"ES", 0.5f}};
  // A draw in between on one client must not change what the next profile is.
  const AIProfile a = DrawAIProfile(3, 1, 42, players, "match-1", &names, &countries);
  engine::Random::Range(0, 100);
  const AIProfile b = DrawAIProfile(3, 1, 42, players, "match-1", &names, &countries);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.countryCode, b.countryCode);
  EXPECT_EQ(a.elo, b.elo);
  EXPECT_EQ(a.recentPositions, b.recentPositions);
  EXPECT_EQ(a.recentPositions.size(), 3u);
  // Empty tables and no participants: fallbacks, the same on every draw.
  AI_Names empty;
  AI_RandomCountry none;
  const AIProfile c = DrawAIProfile(4, 2, -7, {}, "", &empty, &none);
  const AIProfile d = DrawAIProfile(4, 2, -7, {}, "", &empty, &none);
  EXPECT_FALSE(c.name.empty());
  EXPECT_EQ(c.name, d.name);
  EXPECT_EQ(c.countryCode, d.countryCode);
  EXPECT_EQ(DrawAIProfile(4, 2, -7, {}, "", nullptr, nullptr).name, DrawAIProfile(4, 2, -7, {}, "", nullptr, nullptr).name);
}

}  // namespace
// Rivals of one match never share a name while the country's list has
// others: a taken name gives way to the next of the list.
TEST(AIProfileTest, RivalsOfOneMatchDrawNamesWithoutRepeats) {
  AI_Names names;
  names.ai_Names = {{"US", {"Junebug", "Waffles", "Biscuit"}}};
  AI_RandomCountry countries;
  countries.countries = {{"US", 1.0f}};
  const AIProfile first = DrawAIProfile(2, 1, 1, {}, "m", &names, &countries);
  const AIProfile same = DrawAIProfile(3, 1, 1, {}, "m", &names, &countries);
  ASSERT_EQ(first.name, same.name);  // the same seed numbers, the same name drawn
  const AIProfile second = DrawAIProfile(3, 1, 1, {}, "m", &names, &countries, {first.name});
  EXPECT_NE(second.name, first.name);
  const AIProfile third = DrawAIProfile(4, 1, 1, {}, "m", &names, &countries, {first.name, second.name});
  EXPECT_NE(third.name, first.name);
  EXPECT_NE(third.name, second.name);
  // Once the list runs out a name repeats rather than none being given.
  EXPECT_FALSE(DrawAIProfile(5, 1, 1, {}, "m", &names, &countries, {"Junebug", "Waffles", "Biscuit"}).name.empty());
}

}  // namespace MatchTesting
