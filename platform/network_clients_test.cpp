#include "platform/network_clients.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/backend_client.h"
#include "platform/testing/lossy_link.h"
#include "server/network_server.h"
#include "wire/rt_ops.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class NetworkClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("network_clients_" + std::to_string(rd()) + std::to_string(rd()));
    server::NetworkServerOptions options;
    options.dataDir = folder_;
    options.hashStrength = server::HashStrength::Minimum;
    options.deviceKey = std::string(32, 'k');
    server_ = server::NetworkServer::Start(options);
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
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
    return done();
  }

  std::filesystem::path folder_;
  std::unique_ptr<server::NetworkServer> server_;
};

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
  server_->Host().Backend().PushMessage(client.UserId(), {{"@class", "MatchFoundMessage"}, {"port", 5}});
  ASSERT_TRUE(PumpUntil(client, [&] { return !pushed.empty(); }));
  EXPECT_EQ(pushed[0]["port"], 5);
}

TEST_F(NetworkClientsTest, ALostServerFailsWhatWaitsAndEndsTheSession) {
  BackendClient client;
  client.SetTransport(MakeWebSocketTransport("127.0.0.1", server_->Port()));
  client.SetDeviceId("device-1");
  bool signedIn = false, terminated = false;
  client.SetMessageHandler("SessionTerminatedMessage", [&](const BackendMessage&) { terminated = true; });
  DeviceAuthenticationRequest(client).Send([&](const AuthenticationResponse&) { signedIn = true; });
  ASSERT_TRUE(PumpUntil(client, [&] { return signedIn; }));
  server_.reset();
  ASSERT_TRUE(PumpUntil(client, [&] { return terminated; }));
  std::optional<AccountDetailsResponse> reply;
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse& r) { reply = r; });
  ASSERT_TRUE(PumpUntil(client, [&] { return reply.has_value(); }));
  EXPECT_TRUE(reply->HasErrors());
  EXPECT_EQ(client.Outstanding(), 0u);
}

TEST_F(NetworkClientsTest, ASessionWithAValidTokenBecomesReadyAndAnotherIsRefused) {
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
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (refused.empty() && std::chrono::steady_clock::now() < end) {
    stranger.Update();
    std::this_thread::sleep_for(2ms);
  }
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
  struct Heard {
    std::vector<bool> readies;
    std::vector<int> left;
    std::vector<std::string> lost;
    int clocks = 0;
  };
  std::array<Heard, 2> heard;
  std::vector<std::unique_ptr<RTSession>> sessions;
  for (std::size_t i = 0; i < 2; ++i) {
    RTSession::Handlers handlers;
    handlers.onReady = [&heard, i](bool ready) { heard[i].readies.push_back(ready); };
    handlers.onPacket = [&heard, i](const RTPacket& p) { heard[i].clocks += p.OpCode == wire::op::kClock ? 1 : 0; };
    handlers.onPlayerDisconnect = [&heard, i](int peer) { heard[i].left.push_back(peer); };
    handlers.onLost = [&heard, i](const std::string& why) { heard[i].lost.push_back(why); };
    sessions.push_back(std::make_unique<RTSession>("127.0.0.1", i == 0 ? link.Port() : server_->RelayPort(),
                                                   match.tokens[i], handlers));
    sessions.back()->Connect();
  }
  auto until = [&](auto done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      for (auto& s : sessions) s->Update();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return sessions[0]->ActivePeers().size() == 2 && sessions[1]->ActivePeers().size() == 2; },
                    10s));
  for (auto& s : sessions) {
    auto ready = RTData::Get();
    ready->SetInt(1, 0);
    ASSERT_EQ(s->SendData(wire::op::kPlayerReady, RTDelivery::Reliable, *ready, {}), 0);
  }
  ASSERT_TRUE(until([&] { return heard[1].clocks > 0; }, 20s));
  const int cutPeer = sessions[0]->PeerId();
  link.Cut(40s);
  ASSERT_TRUE(until([&] { return !heard[0].lost.empty() && !heard[1].left.empty(); }, 30s))
      << heard[0].lost.size() << " " << heard[1].left.size() << " " << heard[0].left.size();
  EXPECT_EQ(heard[0].lost.size(), 1u);
  EXPECT_TRUE(heard[0].left.empty());
  EXPECT_EQ(heard[0].readies, (std::vector<bool>{true, false}));
  EXPECT_EQ(heard[1].left, std::vector<int>{cutPeer});
  EXPECT_TRUE(heard[1].lost.empty());
  EXPECT_TRUE(sessions[1]->Ready());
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
  link.Cut(3s);
  until([] { return false; }, 3s);
  const int beforeBack = clocks;
  EXPECT_TRUE(until([&] { return clocks >= beforeBack + 3; }, 10s)) << "clocks after the cut: " << clocks - beforeBack;
  EXPECT_TRUE(lost.empty()) << lost.front();
  EXPECT_TRUE(session.Ready());
  EXPECT_GT(link.Dropped(), 0u);
  RTSession::SetConnectionFactory(nullptr);
}

}  // namespace
}  // namespace platform
