/*
 * Runs the network clients against a real server and relay in the same process, over the loopback
 * address, and cuts the link between them where a test needs it. The fixture starts a server on a
 * folder of its own for each test and removes both afterwards. Results reach a test through
 * handlers while it pumps the backend client or updates its sessions, so the waits are loops that
 * do this until a condition holds or a limit passes. Session tests install the ENet factory before
 * they connect and take it out at the end, because it is set for the whole RTSession class.
 */
#include "platform/network_clients.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "platform/backend_client.h"
#include "platform/testing/lossy_link.h"
#include "server/match_script.h"
#include "server/network_server.h"
#include "wire/rt_ops.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class NetworkClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers in the name keep test runs going on side by side out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() / ("network_clients_" + std::to_string(rd()) + std::to_string(rd()));
    Serve();
    // A fatal failure here skips the test body, so the tests can use server_ without checking it
    // first.
    ASSERT_NE(server_, nullptr);
  }
  // A server (again) whose matches last this long by the relay's clock.
  void Serve(double matchSeconds = server::MatchScriptRules{}.matchLengthSeconds) {
    // The old server goes before the new one starts, so two of them are not working on the same
    // folder at once.
    server_.reset();
    server::NetworkServerOptions options;
    options.dataDir = folder_;
    options.hashStrength = server::HashStrength::Minimum;
    options.deviceKey = std::string(32, 'k');
    options.matches.script.matchLengthSeconds = matchSeconds;
    // The result may be null. The check is left to the caller, since an ASSERT in here would leave
    // this function and not the test.
    server_ = server::NetworkServer::Start(options);
  }
  void TearDown() override {
    RTSession::SetConnectionFactory(nullptr);  // also after a test that stopped short
    // The server has to be gone before its folder is deleted. The error code overload keeps a
    // failed delete from throwing out of the teardown.
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Pumps the client until the condition holds or five seconds passed.
  template <class F>
  bool PumpUntil(BackendClient& client, F done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      client.Pump();
      std::this_thread::sleep_for(2ms);
    }
    // Asked once more after the loop, so a condition met in the last pass counts even if the time
    // ran out with it.
    return done();
  }

  // A session for each of the match's two tokens, the first reaching the
  // relay through firstPort; whether both were admitted, each hearing the other.
  bool OpenBoth(std::vector<std::unique_ptr<RTSession>>& sessions, const server::Relay::NewMatch& match, int firstPort,
                const std::function<RTSession::Handlers(std::size_t)>& handlers) {
    for (std::size_t i = 0; i < 2; ++i) {
      // A test that passes a link's port here can cut the first client alone, as the second one
      // talks to the relay directly. The vector must come in empty, because the wait below looks
      // at places 0 and 1.
      sessions.push_back(std::make_unique<RTSession>("127.0.0.1", i == 0 ? firstPort : server_->RelayPort(),
                                                     match.tokens[i], handlers(i)));
      sessions.back()->Connect();
    }
    // The match has two tokens, so a list of two peers must include the session's own peer as well
    // as the other one.
    return Pump(
        sessions, [&] { return sessions[0]->ActivePeers().size() == 2 && sessions[1]->ActivePeers().size() == 2; },
        10s);
  }
  // Updates the sessions until the condition holds or the limit passed.
  template <class F>
  static bool Pump(const std::vector<std::unique_ptr<RTSession>>& sessions, F done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      // Both sessions move on in the same loop; waiting on one alone would leave the other's
      // incoming events unhandled.
      for (auto& s : sessions) s->Update();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }

  std::filesystem::path folder_;
  std::unique_ptr<server::NetworkServer> server_;
};

// Covers the two ways a message can take through the transport: the sign-in reply is matched to
// its request, and the pushed message goes to the message callback.
TEST_F(NetworkClientsTest, RequestsGetTheirRepliesAndPushedMessagesArrive) {
  BackendClient client;
  client.SetTransport(MakeWebSocketTransport("127.0.0.1", server_->Port()));
  client.SetDeviceId("device-1");
  std::optional<AuthenticationResponse> signedIn;
  DeviceAuthenticationRequest(client).Send([&](const AuthenticationResponse& r) { signedIn = r; });
  ASSERT_TRUE(PumpUntil(client, [&] { return signedIn.has_value(); }));
  EXPECT_FALSE(signedIn->HasErrors()) << signedIn->JSONString();
  EXPECT_TRUE(client.Authenticated());

  std::vector<BackendData> pushed;
  client.SetMessageHandler("MatchFoundMessage", [&](const BackendMessage& m) { pushed.push_back(m.JSONData()); });
  // Pushed straight from the server object, with no request to prompt it and no requestId given,
  // so the transport cannot take it for a reply.
  server_->Host().Backend().PushMessage(client.UserId(), {{"@class", "MatchFoundMessage"}, {"port", 5}});
  ASSERT_TRUE(PumpUntil(client, [&] { return !pushed.empty(); }));
  EXPECT_EQ(pushed[0]["port"], 5);
}

// Walks two failures in turn. Destroying the server breaks an open connection, which brings the
// termination message; the next request then makes the transport connect again, and as nobody
// listens any more it comes back as an error.
TEST_F(NetworkClientsTest, ALostServerFailsWhatWaitsAndEndsTheSession) {
  BackendClient client;
  client.SetTransport(MakeWebSocketTransport("127.0.0.1", server_->Port()));
  client.SetDeviceId("device-1");
  bool signedIn = false, terminated = false;
  client.SetMessageHandler("SessionTerminatedMessage", [&](const BackendMessage&) { terminated = true; });
  DeviceAuthenticationRequest(client).Send([&](const AuthenticationResponse&) { signedIn = true; });
  // The reply shows that the connection was open. One that breaks before it opens would bring no
  // termination message.
  ASSERT_TRUE(PumpUntil(client, [&] { return signedIn; }));
  server_.reset();
  ASSERT_TRUE(PumpUntil(client, [&] { return terminated; }));
  std::optional<AccountDetailsResponse> reply;
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse& r) { reply = r; });
  ASSERT_TRUE(PumpUntil(client, [&] { return reply.has_value(); }));
  EXPECT_TRUE(reply->HasErrors());
  // An error has to settle the request as a good reply does, leaving nothing outstanding.
  EXPECT_EQ(client.Outstanding(), 0u);
}

TEST_F(NetworkClientsTest, ASessionWithAValidTokenBecomesReadyAndAnotherIsRefused) {
  // With a single player in the match, that player's ready packet is enough to bring the clock
  // packets awaited below.
  const auto match = server_->Host().Relay().CreateMatch({"a"});
  std::vector<bool> readies;
  std::vector<int> ops;
  RTSession::Handlers handlers;
  handlers.onReady = [&](bool ready) { readies.push_back(ready); };
  handlers.onPacket = [&](const RTPacket& p) { ops.push_back(p.OpCode); };
  RTSession::SetConnectionFactory(&MakeENetConnection);
  RTSession session("127.0.0.1", server_->RelayPort(), match.tokens[0], handlers);
  session.Connect();
  auto until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      session.Update();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return !readies.empty(); }));
  EXPECT_EQ(readies[0], true);
  EXPECT_EQ(session.PeerId(), 1);
  auto ready = RTData::Get();
  ready->SetInt(1, 0);
  EXPECT_EQ(session.SendData(wire::op::kPlayerReady, RTDelivery::Reliable, *ready, {}), 0);
  ASSERT_TRUE(until([&] { return std::find(ops.begin(), ops.end(), wire::op::kClock) != ops.end(); }));

  std::vector<bool> refused;
  RTSession::Handlers other;
  other.onReady = [&](bool r) { refused.push_back(r); };
  RTSession stranger("127.0.0.1", server_->RelayPort(), "forged-token", other);
  stranger.Connect();
  // A loop of its own, because until updates the first session and not this one.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (refused.empty() && std::chrono::steady_clock::now() < end) {
    stranger.Update();
    std::this_thread::sleep_for(2ms);
  }
  // Exactly one false: the refusal is reported once, and no true came before it.
  ASSERT_EQ(refused, (std::vector<bool>{false}));
  EXPECT_FALSE(stranger.Ready());
  RTSession::SetConnectionFactory(nullptr);
}

// One client's link is cut for longer than a session lasts: the relay drops
// that client's peer and tells the other it left; the cut client hears its
// own session end, and not that the other, still playing, left.
TEST_F(NetworkClientsTest, ACutClientHearsItLostTheRelayNotThatTheOtherLeft) {
  const auto match = server_->Host().Relay().CreateMatch({"a", "b"});
  testing::LossyLink link(server_->RelayPort(), {.seed = 7, .lifetime = std::chrono::seconds(50)});
  ASSERT_GT(link.Port(), 0);
  RTSession::SetConnectionFactory(&MakeENetConnection);
  // What one client was told. Index 0 is the client behind the link, index 1 the one connected
  // directly.
  struct Heard {
    std::vector<bool> readies;
    std::vector<int> left;
    std::vector<std::string> lost;
    int clocks = 0;
  };
  std::array<Heard, 2> heard;
  std::vector<std::unique_ptr<RTSession>> sessions;
  // The index is captured by value, as the parameter is gone by the time the handlers run. The
  // array is captured by reference and declared before the sessions, so it is destroyed after
  // them.
  ASSERT_TRUE(OpenBoth(sessions, match, link.Port(), [&heard](std::size_t i) {
    RTSession::Handlers handlers;
    handlers.onReady = [&heard, i](bool ready) { heard[i].readies.push_back(ready); };
    handlers.onPacket = [&heard, i](const RTPacket& p) { heard[i].clocks += p.OpCode == wire::op::kClock ? 1 : 0; };
    handlers.onPlayerDisconnect = [&heard, i](int peer) { heard[i].left.push_back(peer); };
    handlers.onLost = [&heard, i](const std::string& why) { heard[i].lost.push_back(why); };
    return handlers;
  }));
  auto until = [&](auto done, std::chrono::seconds limit) { return Pump(sessions, done, limit); };
  for (auto& s : sessions) {
    auto ready = RTData::Get();
    ready->SetInt(1, 0);
    ASSERT_EQ(s->SendData(wire::op::kPlayerReady, RTDelivery::Reliable, *ready, {}), 0);
  }
  // A clock packet shows that the match is running before the link is cut.
  ASSERT_TRUE(until([&] { return heard[1].clocks > 0; }, 20s));
  const int cutPeer = sessions[0]->PeerId();
  // A session ends after 12 seconds of silence and the wait below lasts at most 30, so a cut of 40
  // seconds cannot end while the test is still waiting.
  link.Cut(40s);
  ASSERT_TRUE(until([&] { return !heard[0].lost.empty() && !heard[1].left.empty(); }, 30s))
      << heard[0].lost.size() << " " << heard[1].left.size() << " " << heard[0].left.size();
  EXPECT_EQ(heard[0].lost.size(), 1u);
  EXPECT_TRUE(heard[0].left.empty());
  EXPECT_EQ(heard[0].readies, (std::vector<bool>{true, false}));
  EXPECT_EQ(heard[1].left, std::vector<int>{cutPeer});
  EXPECT_TRUE(heard[1].lost.empty());
  // Losing the other player must leave this session as it was.
  EXPECT_TRUE(sessions[1]->Ready());
  RTSession::SetConnectionFactory(nullptr);
}

// A cut longer than a session lasts, then the link back: the cut client
// gets back into its match with the same token, as the same peer, and takes
// back the rival it drove; the other hears it left and came back, and both
// get the same results from their counts.
TEST_F(NetworkClientsTest, AClientCutLongerThanASessionLastsGetsBackIntoItsMatch) {
  // Replaces the server from SetUp with one whose matches last 30 seconds, so that the results
  // come within the waits of this test.
  Serve(30);
  ASSERT_NE(server_, nullptr);
  const auto match = server_->Host().Relay().CreateMatch({"a", "b"});
  testing::LossyLink link(server_->RelayPort(), {.seed = 9, .delayMs = 5, .lifetime = std::chrono::seconds(110)});
  ASSERT_GT(link.Port(), 0);
  RTSession::SetConnectionFactory(&MakeENetConnection);
  struct Heard {
    std::vector<bool> readies;
    std::vector<int> came, left;
    std::vector<std::string> lost;
    std::vector<std::pair<int, int>> drivers;  // rival, driver: ops 400 and 401
    std::vector<std::vector<int>> results;
    int clocks = 0;
  };
  std::array<Heard, 2> heard;
  std::vector<std::unique_ptr<RTSession>> sessions;
  ASSERT_TRUE(OpenBoth(sessions, match, link.Port(), [&heard](std::size_t i) {
    RTSession::Handlers handlers;
    handlers.onReady = [&heard, i](bool ready) { heard[i].readies.push_back(ready); };
    handlers.onPacket = [&heard, i](const RTPacket& p) {
      Heard& h = heard[i];
      if (p.OpCode == wire::op::kClock) ++h.clocks;
      // Field 1 holds the count, and four fields follow for each rival. Rival r has its number in
      // field 2 + 4r and its driver in 3 + 4r, so the second one is read from fields 6 and 7. A
      // missing count reads as 0 and adds nothing.
      if (p.OpCode == wire::op::kRivals)
        for (int r = 0; r < p.Data.GetInt(1).value_or(0); ++r)
          h.drivers.emplace_back(*p.Data.GetInt(2 + 4 * r), *p.Data.GetInt(3 + 4 * r));
      if (p.OpCode == wire::op::kRivalDriver) h.drivers.emplace_back(*p.Data.GetInt(1), *p.Data.GetInt(2));
      if (p.OpCode == wire::op::kResults) {
        std::vector<int> shares;
        // A missing field becomes -1, which matches none of the expected results.
        for (unsigned f = 1; f <= 5; ++f) shares.push_back(p.Data.GetInt(f).value_or(-1));
        h.results.push_back(shares);
      }
    };
    handlers.onPlayerConnect = [&heard, i](int peer) { heard[i].came.push_back(peer); };
    handlers.onPlayerDisconnect = [&heard, i](int peer) { heard[i].left.push_back(peer); };
    handlers.onLost = [&heard, i](const std::string& why) { heard[i].lost.push_back(why); };
    return handlers;
  }));
  auto until = [&](auto done, std::chrono::seconds limit) { return Pump(sessions, done, limit); };
  auto send = [&](std::size_t i, int opCode, auto fill) {
    auto data = RTData::Get();
    fill(*data);
    return sessions[i]->SendData(opCode, RTDelivery::Reliable, *data, {});
  };
  for (std::size_t i = 0; i < 2; ++i) ASSERT_EQ(send(i, wire::op::kPlayerReady, [](RTData& d) { d.SetInt(1, 0); }), 0);
  ASSERT_TRUE(until([&] { return heard[0].clocks > 0 && heard[1].clocks > 0; }, 20s));
  const int cutPeer = sessions[0]->PeerId();
  // Rival 3 starts with peer 1 as its driver and rival 4 with peer 2. These two entries are the
  // base for the count of three after the return.
  ASSERT_EQ(heard[0].drivers, (std::vector<std::pair<int, int>>{{3, 1}, {4, 2}}));

  const std::size_t cameBefore = heard[1].came.size();  // peer 1 may have come after it
  // Two seconds more than the 12-second session timeout: the session is lost first, and the link
  // is back soon after for the rejoin.
  link.Cut(14s);
  ASSERT_TRUE(until([&] { return !heard[0].lost.empty(); }, 30s));
  EXPECT_TRUE(sessions[0]->Rejoining());
  // Two driver entries came at the start, so the third is the one that hands the rival back after
  // the rejoin.
  ASSERT_TRUE(until([&] { return sessions[0]->Ready() && heard[0].drivers.size() == 3; }, 60s))
      << "lost: " << heard[0].lost.size() << ", readies: " << heard[0].readies.size();
  EXPECT_EQ(sessions[0]->PeerId(), cutPeer);
  // Admitted, lost, and admitted again.
  EXPECT_EQ(heard[0].readies, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(heard[0].lost.size(), 1u);
  EXPECT_TRUE(heard[0].left.empty());
  EXPECT_EQ(heard[0].drivers.back(), std::make_pair(3, cutPeer));  // its rival came back to it
  EXPECT_EQ(heard[1].left, std::vector<int>{cutPeer});
  EXPECT_EQ(heard[1].came.size(), cameBefore + 1);
  EXPECT_EQ(heard[1].came.back(), cutPeer);
  EXPECT_EQ(heard[1].drivers.back(), std::make_pair(3, cutPeer));
  EXPECT_TRUE(heard[1].lost.empty());

  // Counts until the relay takes them (those before the match's end are not).
  auto next = std::chrono::steady_clock::now();
  ASSERT_TRUE(until(
      [&] {
        if (std::chrono::steady_clock::now() >= next) {
          // Stepping from the time that was due, not from now, keeps two rounds a second even when
          // a pass runs late.
          next += 500ms;
          for (std::size_t i = 0; i < 2; ++i)
            send(i, wire::op::kCounts, [](RTData& d) { d.SetInt(1, 1).SetInt(2, 2).SetInt(3, 3).SetInt(4, 4).SetInt(5, 10); });
        }
        return !heard[0].results.empty() && !heard[1].results.empty();
      },
      45s));
  EXPECT_EQ(heard[0].results, heard[1].results);
  // The first four counts, 1 to 4, add up to the fifth, 10. As parts of 10000 they give 1000,
  // 2000, 3000 and 4000, and 10 of 10 gives 10000.
  EXPECT_EQ(heard[0].results[0], (std::vector<int>{1000, 2000, 3000, 4000, 10000}));
  RTSession::SetConnectionFactory(nullptr);
}

// Over a slow, lossy, reordering link a three-second cut, longer than the
// retries of the old timeouts allowed, keeps the session: the relay's clock
// comes through again afterwards and nobody hears it lost.
TEST_F(NetworkClientsTest, ASessionOverABadLinkSurvivesAThreeSecondCut) {
  const auto match = server_->Host().Relay().CreateMatch({"a"});
  testing::LossyLink link(server_->RelayPort(), {.seed = 25, .delayMs = 40, .jitterMs = 20, .dropRate = 0.03,
                                                 .lifetime = std::chrono::seconds(50)});
  ASSERT_GT(link.Port(), 0);
  RTSession::SetConnectionFactory(&MakeENetConnection);
  std::vector<bool> readies;
  std::vector<std::string> lost;
  int clocks = 0;
  RTSession::Handlers handlers;
  handlers.onReady = [&](bool ready) { readies.push_back(ready); };
  handlers.onLost = [&](const std::string& why) { lost.push_back(why); };
  handlers.onPacket = [&](const RTPacket& p) { clocks += p.OpCode == wire::op::kClock ? 1 : 0; };
  RTSession session("127.0.0.1", link.Port(), match.tokens[0], handlers);
  session.Connect();
  auto until = [&](auto done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      session.Update();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return !readies.empty(); }, 10s));
  ASSERT_EQ(readies[0], true);
  auto ready = RTData::Get();
  ready->SetInt(1, 0);
  ASSERT_EQ(session.SendData(wire::op::kPlayerReady, RTDelivery::Reliable, *ready, {}), 0);
  ASSERT_TRUE(until([&] { return clocks > 0; }, 20s));
  // Three seconds stay well below the 12-second session timeout, so the session has to outlast the
  // silence.
  link.Cut(3s);
  // The condition never holds, so this waits out the three seconds while still updating the
  // session, which a plain sleep would not do.
  until([] { return false; }, 3s);
  // Read when the cut is over, so the three further clock packets asked for next have to come
  // after it.
  const int beforeBack = clocks;
  EXPECT_TRUE(until([&] { return clocks >= beforeBack + 3; }, 10s)) << "clocks after the cut: " << clocks - beforeBack;
  // The message is built when the check fails, so front() is not called on an empty vector.
  EXPECT_TRUE(lost.empty()) << lost.front();
  EXPECT_TRUE(session.Ready());
  // Makes sure the link did lose packets; otherwise the test would say nothing about a bad one.
  EXPECT_GT(link.Dropped(), 0u);
  RTSession::SetConnectionFactory(nullptr);
}

}  // namespace
}  // namespace platform
