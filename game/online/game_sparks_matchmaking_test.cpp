/*
 * Drives matchmaking and the real-time session of a found match, with scripted backend answers on
 * one side and a fake relay on the other. A test usually signs in, starts a wait, pushes a found
 * message and lets the relay accept, and the fixture's helpers stop at the stage it needs. Backend
 * messages and relay events take effect in a following frame, so a frame is run before results are
 * read. The later tests cover lost sessions, the way back in with the same token, and the ready
 * message sent after the arena has loaded.
 */
#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "game/foundation/scenes_names.h"
#include "game/online/testing/online_test_support.h"
#include "game/online/testing/realtime_test_support.h"
#include "wire/rt_ops.h"

namespace Net::testing {
namespace {

// The helpers build on each other: Waiting ends with an accepted matchmaking request, and Admitted
// goes on from there to a session the relay has let in.
class MatchmakingTest : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    // Installed before any match is found, so that the sessions the manager opens land in
    // relay_.opened and not on a network.
    relay_.Install();
  }

  // A complete found message. Tests change the token to tell two matches apart, or remove a field
  // to see the message refused.
  static Json Found(const std::string& token = "token-1", Json participants = Default()) {
    return Json{{"@class", "MatchFoundMessage"}, {"matchShortCode", "MULTI_MCH"}, {"matchId", "m-1"},
                {"host", "relay.test"}, {"port", 7001}, {"accessToken", token}, {"participants", participants}};
  }
  // Ana carries full script data and Bo none, so one message covers both the values read and their
  // defaults.
  static Json Default() {
    return Json::array({{{"id", "u1"}, {"displayName", "Ana"}, {"peerId", 1},
                         {"scriptData", {{"ELO", 1200}, {"LAST_MATCHES", {1, 3}}, {"LOCATION", {{"country", "ES"}}}}}},
                        {{"id", "u2"}, {"displayName", "Bo"}, {"peerId", 2}}});
  }
  void Push(const Json& message) {
    transport_->Push(message.dump());
    // A pushed message is handled in a frame, so Push runs one before it returns.
    Frame();
  }
  // Signed in, matchmaking accepted.
  void Waiting() {
    SignInByDevice();
    // Drops the sign-in traffic. The second Forget below drops the matchmaking request, so a test
    // that begins with Waiting counts its own requests from 0.
    Forget();
    manager_->StartMatchmaking(1000);
    AnswerOk();
    ASSERT_TRUE(manager_->IsMatchmakingActive());
    Forget();
  }

  // In a found match, admitted by the relay as peer 1 of 1 and 2.
  void Admitted() {
    Waiting();
    Push(Found());
    relay_.Accept(1, {1, 2});
    Frame();
  }

  FakeRelay relay_;
};

TEST_F(MatchmakingTest, StartSendsTheShortCodeAndSkillAndTheAnswerSetsTheFlag) {
  manager_->StartMatchmaking(900);
  EXPECT_EQ(SentCount(), 0u);  // not signed in
  SignInByDevice();
  Forget();
  auto started = Listen<>("OnNetStartMatchmaking");
  manager_->StartMatchmaking(1234);
  manager_->StartMatchmaking(1234);  // before the answer: sent again
  ASSERT_EQ(SentCount(), 2u);
  EXPECT_EQ(Sent(0)["@class"], "MatchmakingRequest");
  EXPECT_EQ(Sent(0)["matchShortCode"], "MULTI_MCH");
  EXPECT_EQ(Sent(0)["skill"], 1234);
  EXPECT_FALSE(Sent(0).contains("action"));
  EXPECT_FALSE(manager_->IsMatchmakingActive());
  // Answers one of the two open requests; a single acceptance is enough to raise the flag and the
  // event.
  AnswerOk();
  EXPECT_TRUE(manager_->IsMatchmakingActive());
  EXPECT_EQ(started->size(), 1u);
  manager_->StartMatchmaking(1234);  // active: nothing
  EXPECT_EQ(SentCount(), 2u);
}

TEST_F(MatchmakingTest, ARefusedStartReportsTheErrorsAndLeavesTheFlagDown) {
  SignInByDevice();
  auto refused = Listen<Json>("OnNetStartMatchmakingError");
  manager_->StartMatchmaking(1);
  // The error details reach the listener unchanged, so the game can show or examine the reason.
  AnswerError(Json{{"skill", "INVALID"}});
  EXPECT_FALSE(manager_->IsMatchmakingActive());
  ASSERT_EQ(refused->size(), 1u);
  EXPECT_EQ(std::get<0>((*refused)[0]), (Json{{"skill", "INVALID"}}));
}

TEST_F(MatchmakingTest, EndSendsACancelThatClearsTheFlagEvenWhenRefused) {
  Waiting();
  auto canceled = Listen<>("OnMatchMakingCanceled");
  manager_->EndMatchmaking();
  EXPECT_EQ(LastSent()["action"], "cancel");
  EXPECT_EQ(LastSent()["matchShortCode"], "MULTI_MCH");
  // The cancel is refused, yet the wait counts as over. EndMatchmaking never raises the canceled
  // event, whatever the answer.
  AnswerError();
  EXPECT_FALSE(manager_->IsMatchmakingActive());
  EXPECT_TRUE(canceled->empty());

  // A new wait can start right after the refused cancel, which shows that the flag really came
  // down. The second half then takes the main menu's way out, where a successful cancel does raise
  // the event.
  manager_->StartMatchmaking(1);
  AnswerOk();
  manager_->CancelMatchMakingOnMainMenu();
  AnswerOk();
  EXPECT_EQ(canceled->size(), 1u);
  EXPECT_FALSE(manager_->IsMatchmakingActive());
}

TEST_F(MatchmakingTest, GoingToTheBackgroundCancelsTheWaitOnceAndComingBackDoesNot) {
  Waiting();
  // Coming to the front sends nothing, even with a wait active.
  engine::World::Get().SetPaused(false);
  EXPECT_EQ(SentCount(), 0u);
  engine::World::Get().SetPaused(true);
  // The first cancel has not been answered, so the manager still counts as waiting. What holds the
  // second one back is that a cancel was already sent during this wait.
  engine::World::Get().SetPaused(true);
  ASSERT_EQ(SentCount(), 1u);
  EXPECT_EQ(LastSent()["action"], "cancel");
}

TEST_F(MatchmakingTest, GoingToTheBackgroundAfterTheMatchWasFoundCancelsNothing) {
  Waiting();
  Push(Found());
  // The found message marked this wait as successful, and that mark stops the cancel; otherwise
  // switching apps at this moment would send one for a match already made.
  engine::World::Get().SetPaused(true);
  EXPECT_EQ(SentCount(), 0u);
}

TEST_F(MatchmakingTest, LogoutWhileWaitingEndsTheWaitAndSignsOutBeforeTheEvent) {
  Waiting();
  // Starts as true so that the test also fails if the event never arrives. The listener reads the
  // state during the event, which shows that the sign-out is complete by then.
  bool signedInAtEvent = true;
  auto loggedOut = Zelvo::Notifications<>::Connect(
      "OnNetLoggedOut", Zelvo::Callback<>([&] { signedInAtEvent = manager_->IsPlayerAuthenticated(); }));
  manager_->LogoutPlayer();
  EXPECT_FALSE(signedInAtEvent);
  // At least one request, because the sign-out may send more after the cancel. The cancel has to
  // be the first.
  ASSERT_GE(SentCount(), 1u);
  EXPECT_EQ(Sent(0)["@class"], "MatchmakingRequest");
  EXPECT_EQ(Sent(0)["action"], "cancel");
  EXPECT_TRUE(Sent(0).contains("authToken"));  // the cancel goes before the session ends
  EXPECT_FALSE(platform::BackendClient::Instance().Authenticated());
}

TEST_F(MatchmakingTest, AFoundMatchBecomesTheSessionInfoAndOpensASession) {
  Waiting();
  auto found = Listen<>("OnMatchFound");
  Push(Found("secret-1"));
  EXPECT_EQ(found->size(), 1u);
  // Exactly one connection is opened, with the host, port and token taken from the message.
  ASSERT_EQ(relay_.opened.size(), 1u);
  EXPECT_EQ(relay_.opened[0].host, "relay.test");
  EXPECT_EQ(relay_.opened[0].port, 7001);
  EXPECT_EQ(relay_.opened[0].token, "secret-1");
  const RTSessionInfo& info = manager_->SessionInfo();
  EXPECT_EQ(info.GetMatchID(), "m-1");
  EXPECT_EQ(info.GetAccessToken(), "secret-1");
  ASSERT_EQ(info.GetPlayerCount(), 2);
  const auto& ana = info.GetPlayerList()[0];
  EXPECT_EQ(ana._displayName, "Ana");
  EXPECT_EQ(ana._id, "u1");
  EXPECT_EQ(ana._peerId, 1);
  EXPECT_EQ(ana._elo, 1200);
  EXPECT_EQ(ana._lastMatches, (std::vector<int>{1, 3}));
  EXPECT_EQ(ana._countryCode, "ES");
  const auto& bo = info.GetPlayerList()[1];
  // Bo came without script data: rating 0, no list of last matches, which differs from an empty
  // list, and the country code "B".
  EXPECT_EQ(bo._elo, 0);
  EXPECT_FALSE(bo._lastMatches);
  EXPECT_EQ(bo._countryCode, "B");
}

// Reads messages directly through RTSessionInfo, without the manager, to check how a participant's
// fields depend on each other.
TEST_F(MatchmakingTest, ParticipantsWithPartialDataGetDefaults) {
  struct Case {
    Json participant;
    int elo;
    bool hasMatches;
    const char* country;
  };
  // In the first case LAST_MATCHES is present but ELO is not, and the matches are ignored as well.
  // The other two show that ELO alone is enough, and that LOCATION and LAST_MATCHES may each be
  // missing without affecting the other.
  const Case cases[] = {
      {{{"peerId", 1}, {"scriptData", {{"LAST_MATCHES", {2}}}}}, 0, false, "B"},  // script data without ELO
      {{{"peerId", 1}, {"scriptData", {{"ELO", 7}, {"LOCATION", {{"country", "PT"}}}}}}, 7, false, "PT"},
      {{{"peerId", 1}, {"scriptData", {{"ELO", 7}, {"LAST_MATCHES", {4}}}}}, 7, true, "B"},  // no LOCATION
  };
  for (const Case& c : cases) {
    auto info = RTSessionInfo::FromMessage(Found("t", Json::array({c.participant})));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->GetPlayerCount(), 1) << c.participant.dump();
    const auto& p = info->GetPlayerList()[0];
    EXPECT_EQ(p._elo, c.elo) << c.participant.dump();
    EXPECT_EQ(p._lastMatches.has_value(), c.hasMatches) << c.participant.dump();
    EXPECT_EQ(p._countryCode, c.country) << c.participant.dump();
  }
  // No port: no match; a participant without a peer id is left out.
  Json noPort = Found();
  // Without a port there is nothing to connect to, so the whole message is refused instead of
  // being filled with a default.
  noPort.erase("port");
  EXPECT_FALSE(RTSessionInfo::FromMessage(noPort));
  auto info = RTSessionInfo::FromMessage(Found("t", Json::array({{{"displayName", "x"}}, {{"peerId", 9}}})));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetPlayerCount(), 0);
}

TEST_F(MatchmakingTest, AMessageWithoutPortOpensNothing) {
  Waiting();
  auto found = Listen<>("OnMatchFound");
  Json message = Found();
  message.erase("port");
  Push(message);
  // The handler returns before it stores or raises anything, so the game is not told of a match it
  // could not join.
  EXPECT_TRUE(found->empty());
  EXPECT_TRUE(relay_.opened.empty());
}

TEST_F(MatchmakingTest, TheSessionsReadyConnectAndDisconnectBecomeTheirEvents) {
  Waiting();
  Push(Found());
  auto ready = Listen<int, std::vector<int>>("OnNetGameSessionReady");
  auto connected = Listen<int>("OnNetPlayerConnected");
  auto gone = Listen<int>("OnNetPlayerDisconnected");
  // The first number is this client's own peer id, the list is everyone in the match including
  // itself.
  relay_.Accept(2, {1, 2});
  EXPECT_TRUE(ready->empty());  // in a later frame, never inside the relay's call
  Frame();
  ASSERT_EQ(ready->size(), 1u);
  EXPECT_EQ((*ready)[0], std::make_tuple(2, std::vector<int>{1, 2}));
  // Peer 3 joins and peer 1 leaves in the same frame. Starting from 1 and 2, the active list ends
  // as 2 and 3, and each change raises its own event.
  relay_.Events().PeerConnected(3);
  relay_.Events().PeerDisconnected(1);
  Frame();
  EXPECT_EQ(*connected, (std::vector<std::tuple<int>>{{3}}));
  EXPECT_EQ(*gone, (std::vector<std::tuple<int>>{{1}}));
  EXPECT_EQ(manager_->Session()->ActivePeers(), (std::vector<int>{2, 3}));
}

// The other players did not leave: this client lost them, and says so once.
TEST_F(MatchmakingTest, ALostRelayIsHeardAsThisClientsSessionEndingNotAsTheOthersLeaving) {
  Admitted();
  auto gone = Listen<int>("OnNetPlayerDisconnected");
  auto lost = Listen<std::string>("OnNetSessionLost");
  relay_.Events().Lost("timed out");
  Frame();
  EXPECT_TRUE(gone->empty());
  EXPECT_EQ(*lost, (std::vector<std::tuple<std::string>>{{"timed out"}}));
  EXPECT_FALSE(manager_->Session()->Ready());
  EXPECT_TRUE(relay_.opened[0].closed);
  // The send returns 1 when nothing went out because the session is not ready; after a successful
  // way back in, the same call returns 0.
  EXPECT_EQ(manager_->SendPlayerUsesSkill(0, 1, {}), 1);
}

TEST_F(MatchmakingTest, ANewMatchLeavesTheOldSessionAndItsEventsAreIgnored) {
  Waiting();
  Push(Found("first"));
  auto oldEvents = relay_.opened[0];
  // The second match arrives while the first session is still connecting. The first must be closed
  // before the new one takes its place.
  Push(Found("second"));
  ASSERT_EQ(relay_.opened.size(), 2u);
  EXPECT_TRUE(relay_.opened[0].closed);
  EXPECT_FALSE(relay_.opened[1].closed);
  auto ready = Listen<int, std::vector<int>>("OnNetGameSessionReady");
  relay_.opened[0].events->Accepted(1, {1});  // the stale session speaks
  Frame();
  EXPECT_TRUE(ready->empty());
  // The listener has been connected since before the stale call, so a count of 1 shows that just
  // the current session was heard.
  relay_.Accept(3, {3});
  Frame();
  EXPECT_EQ(ready->size(), 1u);
}

TEST_F(MatchmakingTest, LogoutDisconnectsAReadySessionOnly) {
  Waiting();
  Push(Found());
  manager_->LogoutPlayer();
  EXPECT_FALSE(relay_.opened[0].closed);  // connecting, not ready: left alone
  Forget();

  SignInByDevice();
  // No new matchmaking request is made here: a found message is acted on whether or not a wait is
  // active.
  Push(Found());
  relay_.Accept(1, {1});
  Frame();
  // This session was admitted, so signing out closes it. The first one, still connecting, was left
  // open by the same call.
  manager_->LogoutPlayer();
  EXPECT_TRUE(relay_.opened[1].closed);
}

TEST_F(MatchmakingTest, TheSessionTerminatedMessageSignsOut) {
  SignInByDevice();
  auto out = Listen<>("OnNetLoggedOut");
  auto lost = Listen<std::string>("OnNetSessionLost");
  // There is no session yet, so the handler skips the lost event and goes straight to the
  // sign-out.
  Push(Json{{"@class", "SessionTerminatedMessage"}});
  EXPECT_EQ(out->size(), 1u);
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  EXPECT_TRUE(lost->empty());  // no match was being played
}

// The sign-out ends a match's session too: the match hears first that its
// session is gone, once, and not that the others left; nothing tries to get back in.
TEST_F(MatchmakingTest, ASignOutByTheServerMidMatchIsHeardAsTheSessionLost) {
  Admitted();
  auto lost = Listen<std::string>("OnNetSessionLost");
  auto gone = Listen<int>("OnNetPlayerDisconnected");
  Push(Json{{"@class", "SessionTerminatedMessage"}});
  // Several frames leave room for an attempt to get back in. The count of opened connections below
  // shows that none was made.
  Frame(3);
  ASSERT_EQ(lost->size(), 1u);
  // Only the start of the reason is compared, since the text goes on with an explanation.
  EXPECT_NE(std::get<0>((*lost)[0]).find("the backend ended this player's session"), std::string::npos);
  EXPECT_TRUE(gone->empty());
  EXPECT_TRUE(relay_.opened[0].closed);
  EXPECT_EQ(relay_.opened.size(), 1u);
}

// A session cut off after it was admitted makes a new connection with the
// same token; admitted again, the game hears it ready once more, and who
// came and went while it was away, but lost only once.
TEST_F(MatchmakingTest, ALostSessionGetsBackInWithItsTokenAndHearsWhoCameAndWent) {
  Admitted();
  // Connected after the first admission, so whatever these lists hold comes from the loss and the
  // way back.
  auto ready = Listen<int, std::vector<int>>("OnNetGameSessionReady");
  auto lost = Listen<std::string>("OnNetSessionLost");
  auto came = Listen<int>("OnNetPlayerConnected");
  auto gone = Listen<int>("OnNetPlayerDisconnected");
  relay_.Events().Lost("timed out");
  // The first attempt comes within two frames and without a pause; the pause applies after an
  // attempt has failed.
  Frame(2);
  ASSERT_EQ(relay_.opened.size(), 2u);
  EXPECT_TRUE(relay_.opened[0].closed);
  EXPECT_EQ(relay_.opened[1].token, "token-1");
  EXPECT_EQ(relay_.opened[1].port, 7001);
  EXPECT_TRUE(manager_->Session()->Rejoining());
  EXPECT_EQ(manager_->SendPlayerUsesSkill(0, 1, {}), 1);  // nothing goes out while away

  // The relay's new list is compared with the one from before the loss: 1 and 2 then, 1 and 3 now.
  // So peer 2 is reported gone and peer 3 as connected, although the relay sent neither event.
  relay_.Accept(1, {1, 3});
  Frame();
  EXPECT_TRUE(manager_->Session()->Ready());
  EXPECT_FALSE(manager_->Session()->Rejoining());
  EXPECT_EQ(*ready, (std::vector<std::tuple<int, std::vector<int>>>{{1, {1, 3}}}));
  EXPECT_EQ(*gone, (std::vector<std::tuple<int>>{{2}}));
  EXPECT_EQ(*came, (std::vector<std::tuple<int>>{{3}}));
  EXPECT_EQ(lost->size(), 1u);
  EXPECT_EQ(manager_->SendPlayerUsesSkill(0, 1, {}), 0);
}

// An attempt that does not get in is tried again a pause later; a relay that
// lets the session go (its match over, or the token refused) ends the tries.
TEST_F(MatchmakingTest, AFailedAttemptIsTriedAgainAfterAPauseAndTheRelayLettingGoEndsTheTries) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Time::SetClock(clock);
  // Its destructor restores the engine's clock even when an ASSERT returns early. The clock is
  // shared, so a manual one left behind would reach the tests that follow.
  struct PutBack {
    ~PutBack() { engine::Time::SetClock(nullptr); }
  } putBack;
  Admitted();
  auto lost = Listen<std::string>("OnNetSessionLost");
  relay_.Events().Lost("timed out");
  Frame(2);
  ASSERT_EQ(relay_.opened.size(), 2u);
  // The second connection fails before it is admitted. That is not a new loss for the game, so
  // OnNetSessionLost stays at one.
  relay_.Events().Lost("cannot reach the relay");
  Frame(3);
  EXPECT_EQ(relay_.opened.size(), 2u);  // not before the pause
  // Frames alone did not bring the next attempt; moving the clock by the pause does.
  clock->AdvanceSeconds(platform::RTSession::kRejoinPauseSeconds);
  Frame(2);
  ASSERT_EQ(relay_.opened.size(), 3u);
  EXPECT_TRUE(relay_.opened[1].closed);
  // Over, unlike Lost, is final. Ten more seconds and three more frames open nothing further.
  relay_.Events().Over("refused: UNKNOWN_TOKEN");
  Frame(2);
  EXPECT_FALSE(manager_->Session()->Rejoining());
  clock->AdvanceSeconds(10);
  Frame(3);
  EXPECT_EQ(relay_.opened.size(), 3u);
  EXPECT_EQ(lost->size(), 1u);
}

// A session let go for good (its match is over) does not try to get back in.
TEST_F(MatchmakingTest, ASessionWhoseMatchIsOverTriesNothing) {
  Admitted();
  auto lost = Listen<std::string>("OnNetSessionLost");
  relay_.Events().Over("the match is over");
  Frame(3);
  // The game hears a finished match through the same event as a lost one, and the reason text
  // tells them apart.
  EXPECT_EQ(*lost, (std::vector<std::tuple<std::string>>{{"the match is over"}}));
  EXPECT_EQ(relay_.opened.size(), 1u);
  EXPECT_FALSE(manager_->Session()->Rejoining());
}

// --- The arena's ready (op 202) ---

class ArenaReadyTest : public MatchmakingTest {
 protected:
  void SetUp() override {
    MatchmakingTest::SetUp();
    auto& world = engine::World::Get();
    // Loading a scene destroys the objects of the old one. Keeping root_ lets what hangs below it
    // survive the loads in these tests.
    world.DontDestroyOnLoad(root_);
    // The world is shared between tests in one process, so the scenes are added once and found
    // again by later tests.
    if (world.BuildIndexOf(ScenesNames::Gameplay()) < 0) {
      world.AddSceneToBuild(ScenesNames::Gameplay(), [](engine::Scene&) {});
      world.AddSceneToBuild("Elsewhere", [](engine::Scene&) {});
    }
    Waiting();
    Push(Found());
    relay_.Accept(1, {1});
    Frame();
  }
  void Load(std::string_view scene) {
    engine::World::Get().LoadScene(scene);
    Frame();
    // LevelLoaded is called by hand in place of the game's event. It looks at the active scene and
    // not at the number passed, so the frame above must have finished the load first.
    manager_->LevelLoaded(engine::World::Get().ActiveScene().buildIndex());
  }
};

TEST_F(ArenaReadyTest, TwoSecondsAfterTheArenaLoadedTheSelectedDogIsSent) {
  Record().SelectedDog = 2;
  Load(ScenesNames::Gameplay());
  // At 30 frames a second this is 1.97 seconds, just short of the wait. Two more frames make 61,
  // or 2.03 seconds, and the message is out.
  Frame(59);
  EXPECT_EQ(relay_.LastSent(wire::op::kPlayerReady), nullptr);
  Frame(2);
  const auto* ready = relay_.LastSent(wire::op::kPlayerReady);
  ASSERT_NE(ready, nullptr);
  // Field 1 holds the dog selected in the record. The empty target list below means the message
  // names no particular peer.
  EXPECT_EQ(ready->fields.GetInt(1), 2);
  EXPECT_EQ(ready->delivery, platform::RTDelivery::Reliable);
  EXPECT_TRUE(ready->targets.empty());
}

TEST_F(ArenaReadyTest, NothingIsSentForAnArenaLeftBeforeTheWaitEnded) {
  auto cleared = Listen<>("ClearNetPlayersController");
  Load(ScenesNames::Gameplay());
  Frame(30);
  // The second load comes one second into the wait and raises the load count. The waiting routine
  // is not stopped: it wakes at its time, finds its count outdated and ends without sending.
  Load("Elsewhere");
  EXPECT_EQ(cleared->size(), 1u);
  // Another two seconds, so the first arena's wait has certainly ended by the time the relay is
  // checked.
  Frame(60);
  EXPECT_EQ(relay_.LastSent(wire::op::kPlayerReady), nullptr);
}

}  // namespace
}  // namespace Net::testing
