#include "server/network_server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio.hpp>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "server/server_log.h"
#include "server/testing/net_test_support.h"
#include "wire/rt_ops.h"

namespace server::testing {
namespace {

using nlohmann::json;
using wire::MessageKind;
namespace op = wire::op;

class NetworkServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("network_server_" + std::to_string(rd()) + std::to_string(rd()));
    options_.dataDir = folder_;
    options_.hashStrength = HashStrength::Minimum;
    options_.deviceKey = std::string(32, 'k');
    options_.matchmaking.rivalsAfterSeconds = 0.5;
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  void Start() {
    server_ = NetworkServer::Start(options_);
    ASSERT_NE(server_, nullptr);
  }
  static json Device(const std::string& id) { return json{{"@class", "DeviceAuthenticationRequest"}, {"deviceId", id}}; }
  static json Matchmaking() {
    return json{{"@class", "MatchmakingRequest"}, {"matchShortCode", "MULTI_MCH"}, {"skill", 1000}};
  }

  std::filesystem::path folder_;
  NetworkServerOptions options_;
  std::unique_ptr<NetworkServer> server_;
};

TEST_F(NetworkServerTest, RequestsOverWebSocketGetTheBackendsRepliesWithTheirId) {
  Start();
  EXPECT_GT(server_->Port(), 0);
  EXPECT_GT(server_->RelayPort(), 0);
  WsClient client(server_->Port());
  ASSERT_TRUE(client.Ok());
  auto reply = client.Call(Device("device-1"));
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["@class"], "DeviceAuthenticationResponse");
  EXPECT_EQ((*reply)["requestId"], "1");
  EXPECT_EQ((*reply)["newPlayer"], true);
  auto details = client.Call(json{{"@class", "AccountDetailsRequest"}});
  ASSERT_TRUE(details);
  EXPECT_EQ((*details)["userId"], (*reply)["userId"]);
  ASSERT_TRUE(client.SendText("not json"));
  auto bad = client.Read();
  ASSERT_TRUE(bad);
  EXPECT_TRUE(bad->contains("error"));
}

TEST_F(NetworkServerTest, AMessageOverTheBoundEndsThatConnectionOnly) {
  options_.requests.maxMessageBytes = 1024;
  Start();
  WsClient big(server_->Port());
  ASSERT_TRUE(big.SendText(std::string(4096, 'x')));
  EXPECT_FALSE(big.Read(2));
  WsClient other(server_->Port());
  EXPECT_TRUE(other.Call(Device("device-2")));
}

TEST_F(NetworkServerTest, AnAddressHoldsOnlySoManyConnectionsAndSilentOnesAreClosed) {
  options_.requests.maxConnectionsPerAddress = 2;
  options_.requests.handshakeSeconds = 0.3;
  Start();
  // A connection that never says anything is closed after the handshake time.
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket silent(ioc);
  silent.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server_->Port())});
  WsClient second(server_->Port());
  ASSERT_TRUE(second.Ok());
  WsClient third(server_->Port());  // over the bound: closed at once
  EXPECT_FALSE(third.Ok() && third.Call(Device("d3")));
  char byte;
  boost::system::error_code ec;
  silent.read_some(boost::asio::buffer(&byte, 1), ec);  // returns once the server has closed it
  EXPECT_TRUE(ec);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  WsClient fourth(server_->Port());
  EXPECT_TRUE(fourth.Call(Device("d4")));
}

// A raw loopback connection that sends what it is given a byte at a time.
class Trickle {
 public:
  explicit Trickle(int port) : socket_(ioc_) {
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  }
  // Sends the bytes one at a time, a pause apart, until the server closes the
  // connection (true) or everything was sent or the time is up (false).
  bool SentUntilClosed(const std::string& bytes, double pauseSeconds, double limitSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    for (char byte : bytes) {
      if (std::chrono::steady_clock::now() > end) return false;
      boost::system::error_code ec;
      boost::asio::write(socket_, boost::asio::buffer(&byte, 1), ec);
      if (ec || ClosedWithin(pauseSeconds)) return true;
    }
    return false;
  }
  // Sends the bytes at once and reads the server's answer up to its blank line.
  std::string Exchange(const std::string& bytes) {
    boost::asio::write(socket_, boost::asio::buffer(bytes));
    boost::asio::streambuf answer;
    boost::system::error_code ec;
    boost::asio::read_until(socket_, answer, "\r\n\r\n", ec);
    return std::string(boost::asio::buffers_begin(answer.data()), boost::asio::buffers_end(answer.data()));
  }
  // Sends the bytes at once; what comes back within the time.
  std::string Send(const std::string& bytes, double seconds) {
    boost::asio::write(socket_, boost::asio::buffer(bytes));
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{socket_.native_handle(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::recv(socket_.native_handle(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // A masked frame of a client, as the protocol asks (a payload under 126 bytes).
  static std::string Frame(char opcode, const std::string& payload) {
    std::string frame = {static_cast<char>(0x80 | opcode), static_cast<char>(0x80 | payload.size()), 'm', 'a', 's', 'k'};
    for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ "mask"[i % 4]);
    return frame;
  }
  static std::string TextFrame(const std::string& text) { return Frame(0x1, text); }
  static std::string Upgrade() {
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  }

 private:
  // Whether the server closed the connection within the time (what it sent before is skipped).
  bool ClosedWithin(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{socket_.native_handle(), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(1, left.count()))) <= 0) continue;
      char buffer[512];
      const ssize_t got = ::recv(socket_.native_handle(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
    }
    return false;
  }

  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::socket socket_;
};

// Each byte of a slow sender used to restart the idle time: a handshake or a
// request must now be whole within its deadline from its first byte, and a
// connection that is idle between requests is left alone.
TEST_F(NetworkServerTest, AHandshakeAndARequestMustBeWholeInTimeFromTheirFirstByte) {
  options_.requests.handshakeSeconds = 1;
  options_.requests.requestSeconds = 1;
  Start();
  const std::string request = json{{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "slow-device"}}.dump();
  const auto started = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  Trickle handshake(server_->Port());
  EXPECT_TRUE(handshake.SentUntilClosed(Trickle::Upgrade(), 0.15, 6));
  EXPECT_LT(seconds(), 3);

  Trickle slow(server_->Port());
  ASSERT_NE(slow.Exchange(Trickle::Upgrade()).find("101"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // idle longer than a request may take: kept
  const auto sending = std::chrono::steady_clock::now();
  ASSERT_LT(request.size(), 126u);
  EXPECT_TRUE(slow.SentUntilClosed(Trickle::TextFrame(request), 0.15, 6));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sending).count(), 3);

  // A ping between requests is no request; one sent whole after an idle while is answered.
  Trickle quiet(server_->Port());
  ASSERT_NE(quiet.Exchange(Trickle::Upgrade()).find("101"), std::string::npos);
  EXPECT_EQ(quiet.Send(Trickle::Frame(0x9, "still here"), 1.3).find("still here"), 2u);  // its pong
  EXPECT_NE(quiet.Send(Trickle::TextFrame(request), 1).find("DeviceAuthenticationResponse"), std::string::npos);
}

// A flood of new devices' sign-ins from twelve addresses, as a review saw
// one: each address makes no more accounts than its bound, the session table
// fills no further than its size, and the idle player who signed in first
// keeps its session. Every connection stops after its sign-ins or 10 s.
TEST_F(NetworkServerTest, AFloodOfSignInsIsBoundedAndEndsNoIdlePlayersSession) {
  constexpr int kAddresses = 12, kSignIns = 30;
  options_.requests.requestsPerSecond = 10000;  // the connections' own bound is not what is tested here
  options_.signIns.newAccountsBurst = 5;
  options_.signIns.newAccountsPerSecond = 0.001;
  options_.signIns.signInsBurst = 20;
  options_.signIns.signInsPerSecond = 0.001;
  options_.sessions.maxSessions = 40;
  Start();
  WsClient idle(server_->Port());
  ASSERT_TRUE(idle.Call(Device("idle-player")));
  std::mutex mutex;
  std::map<std::string, int> refusals;
  std::vector<int> made(kAddresses, 0);
  std::vector<std::thread> flood;
  for (int a = 0; a < kAddresses; ++a)
    flood.emplace_back([&, a] {
      WsClient client(server_->Port(), "127.0.0.1", "127.0.0." + std::to_string(a + 2));
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (int i = 0; i < kSignIns && std::chrono::steady_clock::now() < end; ++i) {
        const auto reply = client.Call(Device("flood-" + std::to_string(a) + "-" + std::to_string(i)));
        std::lock_guard lock(mutex);
        if (!reply) {
          ++refusals["no reply"];
          return;
        }
        if (reply->contains("error"))
          ++refusals[reply->at("error").dump()];
        else
          made[a] += reply->value("newPlayer", false) ? 1 : 0;
      }
    });
  for (auto& t : flood) t.join();
  int total = 0;
  for (int a = 0; a < kAddresses; ++a) {
    EXPECT_LE(made[a], 5) << "address " << a;
    total += made[a];
  }
  EXPECT_EQ(total, 39);  // the table's room beside the idle player
  for (const auto& [why, count] : refusals)
    EXPECT_TRUE(why == R"({"authentication":"SERVER_FULL"})" || why == R"({"rate":"TOO_MANY_NEW_ACCOUNTS"})" ||
                why == R"({"rate":"TOO_MANY_SIGN_INS"})")
        << why << " x" << count;
  EXPECT_GT(refusals[R"({"authentication":"SERVER_FULL"})"], 0);
  EXPECT_EQ(refusals[R"({"rate":"TOO_MANY_SIGN_INS"})"], kAddresses * (kSignIns - 20));
  const auto details = idle.Call(json{{"@class", "AccountDetailsRequest"}});
  ASSERT_TRUE(details);
  EXPECT_FALSE(details->contains("error")) << details->dump();
}

TEST_F(NetworkServerTest, TooManyRequestsAreRefusedWithTheirId) {
  options_.requests.requestsPerSecond = 1;  // bursts of two
  Start();
  WsClient client(server_->Port());
  ASSERT_TRUE(client.Call(Device("device-1")));
  ASSERT_TRUE(client.Call(json{{"@class", "AccountDetailsRequest"}}));
  auto refused = client.Call(json{{"@class", "AccountDetailsRequest"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["error"]["rate"], "TOO_MANY_REQUESTS");
  EXPECT_EQ((*refused)["@class"], "AccountDetailsResponse");
}

// Requests sent without waiting run in the order sent: a cancel that follows
// its matchmaking at once ends it, and every reply comes back in turn.
TEST_F(NetworkServerTest, OneConnectionsRequestsRunInTheOrderSent) {
  Start();
  WsClient client(server_->Port());
  auto signedIn = client.Call(Device("device-1"));
  ASSERT_TRUE(signedIn);
  const json token = (*signedIn)["authToken"];
  std::vector<json> requests = {Matchmaking(), Matchmaking()};
  requests[1]["action"] = "cancel";
  for (int i = 0; i < 24; ++i) requests.push_back(json{{"@class", "AccountDetailsRequest"}});
  // Sign-ins by device go to the store's writer without a worker: they keep their place too.
  requests.insert(requests.begin() + 2, Device("device-1"));
  requests.insert(requests.begin() + 12, Device("device-1"));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    requests[i]["requestId"] = "r" + std::to_string(i);
    requests[i]["authToken"] = token;
    ASSERT_TRUE(client.SendText(requests[i].dump()));
  }
  for (std::size_t i = 0; i < requests.size(); ++i) {
    auto reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["requestId"], "r" + std::to_string(i)) << reply->dump();
    EXPECT_FALSE(reply->contains("error")) << reply->dump();
  }
  // Past the wait for computer rivals: no match was made for the cancelled wait.
  auto pushed = client.Pushed(options_.matchmaking.rivalsAfterSeconds + 1);
  EXPECT_FALSE(pushed) << pushed->dump();
}

TEST_F(NetworkServerTest, StoppingWithSignInsOnTheirWayDropsTheirReplies) {
  Start();
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int c = 0; c < 4; ++c) {
    clients.push_back(std::make_unique<WsClient>(server_->Port()));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(clients.back()->SendText(Device("d-" + std::to_string(c * 8 + i)).dump()));
  }
  server_.reset();
  for (auto& client : clients) {
    // Whatever came before the stop is whole; then the connection ends.
    while (auto reply = client->Read()) EXPECT_EQ((*reply)["@class"], "DeviceAuthenticationResponse");
  }
}

// Two players over the network: matched, admitted by their tokens, started.
class NetworkMatchTest : public NetworkServerTest {
 protected:
  void SetUp() override {
    NetworkServerTest::SetUp();
    options_.matches.script.matchLengthSeconds = 2;  // counts are taken after the end
    Start();
    for (int i = 0; i < 2; ++i) {
      ws_.push_back(std::make_unique<WsClient>(server_->Port()));
      ASSERT_TRUE(ws_[i]->Call(Device("device-" + std::to_string(i))));
    }
    for (auto& c : ws_) ASSERT_TRUE(c->Call(Matchmaking()));
    for (auto& c : ws_) {
      auto found = c->Pushed();
      ASSERT_TRUE(found);
      ASSERT_EQ((*found)["@class"], "MatchFoundMessage") << found->dump();
      found_.push_back(*found);
    }
  }
  // Both peers joined and ready; the start packets taken.
  void Started() {
    for (int i = 0; i < 2; ++i) {
      relay_.push_back(std::make_unique<RelayClient>(found_[i]["port"].get<int>(), found_[i]["host"]));
      ASSERT_TRUE(relay_[i]->WaitConnected());
      relay_[i]->Join(found_[i]["accessToken"]);
      auto accepted = relay_[i]->WaitFor(MessageKind::Accept);
      ASSERT_TRUE(accepted);
      peers_.push_back(accepted->peer);
    }
    for (auto& r : relay_) {
      wire::Fields ready;
      ready.SetInt(1, 1);
      r->SendPacket(op::kPlayerReady, ready);
    }
    for (auto& r : relay_) ASSERT_TRUE(r->WaitFor(MessageKind::RelayPacket, op::kRivals));
  }
  // Services every relay client for a while.
  void Run(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
      for (auto& r : relay_) r->Service(2);
  }

  std::vector<std::unique_ptr<WsClient>> ws_;
  std::vector<json> found_;
  std::vector<std::unique_ptr<RelayClient>> relay_;
  std::vector<int> peers_;
};

TEST_F(NetworkMatchTest, MatchedPlayersAreToldTheRelayAndTheirOwnTokens) {
  EXPECT_EQ(found_[0]["matchId"], found_[1]["matchId"]);
  EXPECT_NE(found_[0]["accessToken"], found_[1]["accessToken"]);
  EXPECT_EQ(found_[0]["host"], "127.0.0.1");
  EXPECT_EQ(found_[0]["port"], server_->RelayPort());
  EXPECT_EQ(found_[0]["participants"].size(), 2u);
}

TEST_F(NetworkMatchTest, TokensAdmitOncePacketsAreStampedAndForgeriesDropped) {
  Started();
  EXPECT_EQ(peers_, (std::vector<int>{1, 2}));
  // A used token admits nobody.
  RelayClient thief(server_->RelayPort());
  ASSERT_TRUE(thief.WaitConnected());
  thief.Join(found_[0]["accessToken"]);
  auto refused = thief.WaitFor(MessageKind::Refused);
  ASSERT_TRUE(refused);

  wire::Fields mine, theirs;
  mine.SetInt(1, peers_[0] - 1), mine.SetVector3(2, 1, 2, 3), mine.SetVector4(3, 0, 0, 0, 1);
  theirs.SetInt(1, peers_[1] - 1), theirs.SetVector3(2, 9, 9, 9), theirs.SetVector4(3, 0, 0, 0, 1);
  relay_[0]->SendPacket(op::kPositionRotation, theirs, {}, false);  // speaks for the other's dog
  relay_[0]->SendPacket(op::kPositionRotation, mine, {}, false);
  auto got = relay_[1]->WaitFor(MessageKind::RelayPacket, op::kPositionRotation);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->packet.sender, peers_[0]);
  EXPECT_EQ(got->packet.fields.GetVector3(2), (std::array<float, 3>{1, 2, 3}));
  Run(0.3);
  EXPECT_FALSE(relay_[1]->Take(MessageKind::RelayPacket, op::kPositionRotation));
  EXPECT_EQ(server_->Host().Relay().Counters().forged, 1u);
}

TEST_F(NetworkMatchTest, BothFollowOneClockAndTheirCountsEndWithResults) {
  Started();
  auto a = relay_[0]->WaitFor(MessageKind::RelayPacket, op::kClock, 3);
  auto b = relay_[1]->WaitFor(MessageKind::RelayPacket, op::kClock, 3);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->packet.fields.GetLong(1), b->packet.fields.GetLong(1));
  Run(2.2);  // past the match's end by the relay's clock: a count before it would be ignored
  wire::Fields counts;
  for (int i = 1; i <= 4; ++i) counts.SetInt(i, i);
  counts.SetInt(5, 10);
  // Both humans count alike: the relay decides as soon as the second is in.
  for (auto& r : relay_) r->SendPacket(op::kCounts, counts);
  for (auto& r : relay_) {
    auto results = r->WaitFor(MessageKind::RelayPacket, op::kResults);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->packet.fields.GetInt(5), 10000);
  }
}

TEST_F(NetworkMatchTest, ALeavingDriversRivalsGoToTheOther) {
  Started();
  relay_[0].reset();  // gone without a word: ENet's disconnect
  auto handed = relay_[1]->WaitFor(MessageKind::RelayPacket, op::kRivalDriver, 10);
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->packet.fields.GetInt(2), peers_[1]);
  auto left = relay_[1]->Take(MessageKind::PeerDisconnected);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->peer, peers_[0]);
}

TEST_F(NetworkServerTest, ARelayPeerMustPresentAValidTokenFirstAndInTime) {
  options_.relay.joinTimeoutSeconds = 0.3;
  Start();
  RelayClient stranger(server_->RelayPort());
  ASSERT_TRUE(stranger.WaitConnected());
  stranger.Join("no-such-token");
  EXPECT_TRUE(stranger.WaitFor(MessageKind::Refused));
  EXPECT_TRUE(stranger.Until(3, [&] { return stranger.disconnected; }));

  RelayClient early(server_->RelayPort());
  ASSERT_TRUE(early.WaitConnected());
  early.SendPacket(op::kUsesSkill, wire::Fields());
  EXPECT_TRUE(early.Until(3, [&] { return early.disconnected; }));

  // The silent one goes; one that presented its token in time stays past the limit.
  const auto made = server_->Host().Relay().CreateMatch({"player-a"});
  RelayClient silent(server_->RelayPort());
  RelayClient joined(server_->RelayPort());
  ASSERT_TRUE(silent.WaitConnected());
  ASSERT_TRUE(joined.WaitConnected());
  joined.Join(made.tokens.at(0));
  ASSERT_TRUE(joined.WaitFor(MessageKind::Accept));
  EXPECT_TRUE(silent.Until(3, [&] { return silent.disconnected; }));
  joined.Until(0.5, [] { return false; });
  EXPECT_FALSE(joined.disconnected);

  RelayClient garbage(server_->RelayPort());
  ASSERT_TRUE(garbage.WaitConnected());
  garbage.SendBytes({0xff, 0x00});
  garbage.Join("still-no-token");
  EXPECT_TRUE(garbage.WaitFor(MessageKind::Refused));
}

}  // namespace
}  // namespace server::testing
