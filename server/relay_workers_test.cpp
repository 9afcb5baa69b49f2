#include "server/relay_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "server/testing/net_test_support.h"
#include "server/network_server.h"
#include "wire/rt_ops.h"

namespace server::testing {
namespace {

using wire::MessageKind;
namespace op = wire::op;

class RelayWorkersTest : public ::testing::Test {
 protected:
  void Start(std::size_t workers, std::chrono::microseconds period = RelayWorkersOptions().servicePeriod) {
    RelayWorkersOptions options;
    options.workers = workers;
    options.servicePeriod = period;
    options.server = server_;
    pool_ = RelayWorkers::Start(first_, options);
    ASSERT_NE(pool_, nullptr);
  }

  Relay first_{std::make_shared<SystemClock>()};
  RelayServerOptions server_;
  std::unique_ptr<RelayWorkers> pool_;
};

// Workers waking for each datagram (0) or taking them once per period.
class RelayWorkersPeriodTest : public RelayWorkersTest, public ::testing::WithParamInterface<int> {};

TEST_P(RelayWorkersPeriodTest, MatchesGoToTheWorkerHoldingFewestAndAreReachedOnItsPortOnly) {
  Start(2, std::chrono::microseconds(GetParam()));
  ASSERT_EQ(pool_->Size(), 2u);
  EXPECT_NE(pool_->Port(0), pool_->Port(1));
  const auto a = pool_->CreateMatch({"a"});
  const auto b = pool_->CreateMatch({"b1", "b2"});
  const auto c = pool_->CreateMatch({"c"});
  EXPECT_EQ(a.port, pool_->Port(0));
  EXPECT_EQ(b.port, pool_->Port(1));
  EXPECT_EQ(c.port, pool_->Port(0));  // the first among equals
  EXPECT_EQ(first_.MatchCount(), 2u);
  EXPECT_EQ(pool_->RelayOf(1).MatchCount(), 1u);

  // A token admits only on its own worker.
  RelayClient elsewhere(pool_->Port(0));
  ASSERT_TRUE(elsewhere.WaitConnected());
  elsewhere.Join(b.match.tokens[0]);
  EXPECT_TRUE(elsewhere.WaitFor(MessageKind::Refused));

  // Its two players meet on the second worker, which forwards between them.
  RelayClient one(b.port), two(b.port);
  ASSERT_TRUE(one.WaitConnected() && two.WaitConnected());
  one.Join(b.match.tokens[0]);
  two.Join(b.match.tokens[1]);
  ASSERT_TRUE(one.WaitFor(MessageKind::Accept));
  ASSERT_TRUE(two.WaitFor(MessageKind::Accept));
  wire::Fields pose;
  pose.SetInt(1, 0), pose.SetVector3(2, 1, 2, 3), pose.SetVector4(3, 0, 0, 0, 1);
  one.SendPacket(op::kPositionRotation, pose);
  auto got = two.WaitFor(MessageKind::RelayPacket, op::kPositionRotation);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->packet.sender, 1);
  EXPECT_EQ(pool_->RelayOf(1).Counters().forwarded, 1u);
  EXPECT_EQ(first_.Counters().forwarded, 0u);
}

INSTANTIATE_TEST_SUITE_P(Periods, RelayWorkersPeriodTest, ::testing::Values(0, 500, 20000));

TEST_F(RelayWorkersTest, AnAddressBoundHoldsAcrossTheWorkers) {
  server_.maxPeersPerAddress = 1;
  // The first never presents a token: on a loaded machine the second's
  // refusal may only be seen at its own timeout, past the join timeout
  // that would otherwise send the first away too.
  server_.joinTimeoutSeconds = 60;
  Start(2);
  RelayClient first(pool_->Port(0));
  ASSERT_TRUE(first.WaitConnected());
  // The second is sent away by the other worker once ENet's handshake is done.
  RelayClient second(pool_->Port(1));
  EXPECT_TRUE(second.Until(10, [&] {
    first.Service(0);
    return second.disconnected;
  }));
  EXPECT_TRUE(first.Connected());
}

// A storm of connects, or a thousand matches starting at once, waits in the
// socket instead of being dropped by the kernel (ENet would resend the lost
// connects only after doubling waits, past the time a match waits for its
// players): the relay asks for a large buffer, which the system caps.
TEST(RelaySocketTest, TheReceiveBufferIsWhatWasAskedUpToTheSystemsCap) {
  long cap = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> cap;
  if (cap <= 0) GTEST_SKIP() << "the system's cap on receive buffers is unknown";
  for (int asked : {1 << 20, 4 << 20}) {
    SCOPED_TRACE(asked);
    Relay relay(std::make_shared<SystemClock>());
    RelayServerOptions options;
    options.socketBufferBytes = asked;
    ENetRelayServer server(relay, options);
    EXPECT_EQ(server.ReceiveBufferBytes(), 0);
    ASSERT_TRUE(server.Start());
    EXPECT_GE(server.ReceiveBufferBytes(), std::min<long>(asked, cap));
  }
}

TEST_F(RelayWorkersTest, WorkersThatWouldRunPastTheLastPortAreRefused) {
  RelayWorkersOptions options;
  options.workers = 2;
  options.server.port = 65535;
  EXPECT_EQ(RelayWorkers::Start(first_, options), nullptr);
  options.workers = 0;
  options.server.port = 0;
  EXPECT_EQ(RelayWorkers::Start(first_, options), nullptr);
}

// The network server's matchmaking places matches on its workers and tells
// each player the port of the one holding its match.
TEST(NetworkServerRelayWorkersTest, EachMatchedPlayerIsToldItsWorkersPort) {
  std::random_device rd;
  const auto folder =
      std::filesystem::temp_directory_path() / ("relay_workers_" + std::to_string(rd()) + std::to_string(rd()));
  NetworkServerOptions options;
  options.dataDir = folder;
  options.hashStrength = HashStrength::Minimum;
  options.deviceKey = std::string(32, 'k');
  options.relayWorkers = 2;
  options.matchmaking.rivalsAfterSeconds = 0;
  auto server = NetworkServer::Start(options);
  ASSERT_NE(server, nullptr);
  std::vector<int> ports;
  // Each stays in its match, so the next goes to the other worker.
  std::vector<std::unique_ptr<WsClient>> clients;
  std::vector<std::unique_ptr<RelayClient>> peers;
  for (const char* device : {"device-1", "device-2"}) {
    auto& client = *clients.emplace_back(std::make_unique<WsClient>(server->Port()));
    ASSERT_TRUE(client.Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", device}}));
    ASSERT_TRUE(client.Call({{"@class", "MatchmakingRequest"}, {"matchShortCode", "MULTI_MCH"}, {"skill", 1000}}));
    auto found = client.Pushed();
    ASSERT_TRUE(found);
    ASSERT_EQ((*found)["@class"], "MatchFoundMessage");
    ports.push_back((*found)["port"]);
    auto& peer = *peers.emplace_back(std::make_unique<RelayClient>(ports.back()));
    ASSERT_TRUE(peer.WaitConnected());
    peer.Join((*found)["accessToken"]);
    EXPECT_TRUE(peer.WaitFor(MessageKind::Accept)) << device;
  }
  EXPECT_EQ(ports, (std::vector<int>{server->Relays().Port(0), server->Relays().Port(1)}));
  peers.clear();
  server.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace server::testing
