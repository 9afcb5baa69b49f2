// Online play across processes on loopback: a glorp-server and glorp clients
// running the match demonstration, each its own process. Every process is
// bounded in time and ended by these tests.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/testing/process_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProcessTest::Lines;
using ProcessTest::Process;

class OnlinePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = fs::temp_directory_path() / ("online_play_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    clients_.clear();
    server_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The server's arguments: free loopback ports, every file in the test's folder.
  std::vector<std::string> ServerArgs(const std::string& rivalsAfter = "1") const {
    return {GLORP_SERVER_BIN,
            "--port",
            "0",
            "--data-dir",
            (folder_ / "server").string(),
            "--device-key-file",
            (folder_ / "keys" / "device_ids.key").string(),
            "--vendor-key-dir",
            (folder_ / "keys").string(),
            "--rivals-after",
            rivalsAfter,
            // The relay takes counts after its match's end: a short match, so
            // the demonstration's count is taken in a few seconds.
            "--match-seconds",
            "6"};
  }
  // A server on free loopback ports; its request port.
  int StartServer(const std::string& rivalsAfter = "1", std::vector<std::string> extra = {}) {
    std::vector<std::string> args = ServerArgs(rivalsAfter);
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<Process>(args, folder_ / "server.out", folder_ / "server.err");
    if (!server_->WaitForOutput("relay on", 20s)) return 0;
    std::smatch m;
    const std::string out = server_->Out();
    return std::regex_search(out, m, std::regex("glorp --server 127\\.0\\.0\\.1:([0-9]+)\\)")) ? std::stoi(m[1]) : 0;
  }
  // A client in its own data folder running the mode; on the server at the port, else embedded.
  Process& Client(const std::string& name, std::vector<std::string> extra, int port = 0,
                  const std::string& mode = "--match-demo") {
    std::vector<std::string> args = {GLORP_BIN, "--data-dir", (folder_ / name).string(), mode};
    if (port) args.insert(args.end(), {"--server", "127.0.0.1:" + std::to_string(port)});
    args.insert(args.end(), extra.begin(), extra.end());
    clients_.push_back(std::make_unique<Process>(args, folder_ / (name + ".out"), folder_ / (name + ".err")));
    return *clients_.back();
  }
  static std::string Diagnose(const Process& p) { return "stdout:\n" + p.Out() + "\nstderr (end):\n" + Tail(p.Err()); }
  static std::string Tail(const std::string& text) { return text.size() > 3000 ? text.substr(text.size() - 3000) : text; }

  fs::path folder_;
  std::unique_ptr<Process> server_;
  std::vector<std::unique_ptr<Process>> clients_;
};

TEST_F(OnlinePlay, AComputerOnlyMatchOnTheEmbeddedRelayReachesItsResults) {
  Process& solo = Client("solo", {});
  ASSERT_EQ(solo.Wait(60s), 0) << Diagnose(solo);
  const std::string out = solo.Out();
  EXPECT_NE(out.find("Embedded backend"), std::string::npos);
  EXPECT_EQ(Lines(out, "Rival ").size(), 3u) << out;
  EXPECT_NE(out.find("Results: 4000 3000 2000 1000 (sum 10000)"), std::string::npos) << out;
}

// The store's and the ad network's stand-ins sign an unpaid purchase or an
// unwatched ad for any signed-in player: a server runs them only when asked,
// and says so either way.
TEST_F(OnlinePlay, TheServerRunsTheVendorsStandInsOnlyWhenAsked) {
  ASSERT_GT(StartServer(), 0) << Diagnose(*server_);
  EXPECT_EQ(Lines(server_->Out(), "glorp-server: the store and ad stand-ins are off").size(), 1u) << server_->Out();
  EXPECT_FALSE(fs::exists(folder_ / "keys" / "store_receipt_signing.key"));
  server_.reset();
  ASSERT_GT(StartServer("1", {"--vendor-stand-ins"}), 0) << Diagnose(*server_);
  EXPECT_EQ(Lines(server_->Out(), "glorp-server: the store and ad stand-ins are on").size(), 1u) << server_->Out();
  EXPECT_TRUE(fs::exists(folder_ / "keys" / "store_receipt_signing.key"));
  EXPECT_TRUE(fs::exists(folder_ / "keys" / "ad_reward_signing.key"));
}

TEST_F(OnlinePlay, TwoClientsOfOneServerShareTheMatchItsClockAndItsResults) {
  const int port = StartServer();
  ASSERT_GT(port, 0) << Diagnose(*server_);
  Process& a = Client("a", {}, port);
  Process& b = Client("b", {}, port);
  ASSERT_EQ(a.Wait(90s), 0) << Diagnose(a);
  ASSERT_EQ(b.Wait(90s), 0) << Diagnose(b);
  const std::string outA = a.Out(), outB = b.Out();
  for (const char* prefix : {"Match found: ", "Roster: ", "Start spots: ", "Colours: ", "Rival "}) {
    EXPECT_FALSE(Lines(outA, prefix).empty()) << prefix << "\n" << outA;
    EXPECT_EQ(Lines(outA, prefix), Lines(outB, prefix)) << prefix;
  }
  EXPECT_NE(outA.find(", 2 player(s)"), std::string::npos) << outA;
  // The same clock: the first packets carried the same times.
  const auto clocksA = Lines(outA, "Clock "), clocksB = Lines(outB, "Clock ");
  ASSERT_GE(clocksA.size(), 3u);
  ASSERT_GE(clocksB.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(clocksA.begin(), clocksA.begin() + 3),
            std::vector<std::string>(clocksB.begin(), clocksB.begin() + 3));
  for (const std::string* out : {&outA, &outB}) {
    const auto results = Lines(*out, "Results: ");
    ASSERT_EQ(results.size(), 1u) << *out;
    EXPECT_NE(results[0].find("(sum 10000)"), std::string::npos) << results[0];
    EXPECT_EQ(Lines(*out, "Dropped packets: 0").size(), 1u) << *out;
  }
}

TEST_F(OnlinePlay, KillingAClientMidMatchHandsItsRivalsToTheOther) {
  const int port = StartServer();
  ASSERT_GT(port, 0) << Diagnose(*server_);
  Process& a = Client("a", {"--counts-after", "0", "--until-handover"}, port);
  Process& b = Client("b", {"--counts-after", "0", "--until-handover"}, port);
  ASSERT_TRUE(a.WaitForOutput("Clock ", 60s)) << Diagnose(a);
  ASSERT_TRUE(b.WaitForOutput("Clock ", 60s)) << Diagnose(b);
  std::smatch m;
  const std::string outB = b.Out();
  ASSERT_TRUE(std::regex_search(outB, m, std::regex("Session ready: peer ([0-9])"))) << outB;
  const std::string peerB = m[1];
  a.Signal(SIGKILL);  // no goodbye: the relay notices the silence
  ASSERT_EQ(b.Wait(60s), 0) << Diagnose(b);
  EXPECT_FALSE(Lines(b.Out(), "Rival ").empty());
  EXPECT_NE(b.Out().find("now driven by peer " + peerB), std::string::npos) << b.Out();
  EXPECT_NE(b.Out().find(" left"), std::string::npos) << b.Out();
}

// The rivals of one match as two clients of it see them, whichever drives
// them: the profile each client draws from the relay's seeds and the match
// id, the breed from the roster, the level the driver drew and sent. The
// clients' own seeds differ. A client that dies leaves its rival to the
// other, which takes it over as it was.
std::string WithoutThisClient(std::string line) {
  const std::string mark = " (this client)";
  if (const auto at = line.find(mark); at != std::string::npos) line.erase(at, mark.size());
  return line;
}

TEST_F(OnlinePlay, TwoClientsOfOneMatchSeeTheSameRivalsAndTheSurvivorTakesOverTheOthersRival) {
  const int port = StartServer("5");  // both clients are in before the rivals come
  ASSERT_GT(port, 0) << Diagnose(*server_);
  Process& a = Client("a", {"--seed", "5", "--seconds", "90"}, port, "--match");
  Process& b = Client("b", {"--seed", "6", "--seconds", "90"}, port, "--match");
  ASSERT_TRUE(a.WaitForOutput("Countdown: GLORP!", 60s)) << Diagnose(a);
  ASSERT_TRUE(b.WaitForOutput("Countdown: GLORP!", 60s)) << Diagnose(b);
  const auto rivalsA = Lines(a.Out(), "Rival peer "), rivalsB = Lines(b.Out(), "Rival peer ");
  ASSERT_EQ(rivalsA.size(), 2u) << a.Out();
  ASSERT_EQ(rivalsB.size(), 2u) << b.Out();
  int drivenByA = -1;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(WithoutThisClient(rivalsA[i]), WithoutThisClient(rivalsB[i]));
    EXPECT_NE(rivalsA[i].ends_with("(this client)"), rivalsB[i].ends_with("(this client)")) << rivalsA[i];
    if (rivalsA[i].ends_with("(this client)")) drivenByA = static_cast<int>(i);
    EXPECT_EQ(rivalsA[i].find(" level 0"), std::string::npos) << rivalsA[i];  // the level came
  }
  ASSERT_GE(drivenByA, 0);

  a.Signal(SIGKILL);
  ASSERT_TRUE(b.WaitForOutput("Rival taken over: ", 30s)) << Diagnose(b);
  const auto taken = Lines(b.Out(), "Rival taken over: ");
  ASSERT_EQ(taken.size(), 1u) << b.Out();
  // The same dog, name, rating, places, breed and level, now driven here.
  const std::string before = rivalsA[static_cast<std::size_t>(drivenByA)];
  const std::string identity = before.substr(0, before.find(", driven by peer"));
  EXPECT_EQ(taken[0].substr(0, taken[0].find(", driven by peer")), "Rival taken over: " + identity.substr(6));
  EXPECT_TRUE(taken[0].ends_with("(this client)")) << taken[0];
}

TEST_F(OnlinePlay, AClientForgingAnotherPlayersPacketsHasThemDropped) {
  const int port = StartServer();
  ASSERT_GT(port, 0) << Diagnose(*server_);
  Process& forger = Client("forger", {"--forge"}, port);
  Process& honest = Client("honest", {}, port);
  ASSERT_EQ(forger.Wait(90s), 0) << Diagnose(forger);
  ASSERT_EQ(honest.Wait(90s), 0) << Diagnose(honest);
  std::smatch m;
  const std::string out = honest.Out();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Session ready: peer ([0-9])"))) << out;
  const std::string own = "dog " + m[1].str() + ":";
  const auto poses = Lines(out, "Poses seen:");
  ASSERT_EQ(poses.size(), 1u) << out;
  EXPECT_EQ(poses[0].find(own), std::string::npos) << poses[0];  // nobody may move this client's dog
  EXPECT_NE(poses[0].find("dog "), std::string::npos) << poses[0];  // the forger's own dog did move
  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->Wait(20s), 0);
  EXPECT_NE(server_->Err().find("a packet for a dog it does not drive"), std::string::npos) << Tail(server_->Err());
}

// Two clients whose server is gone mid-match: each hears its relay session
// lost, the watchdog leaves the match, no results screen opens on the local
// count, nothing is paid or booked, and each run says so with an exit code
// of its own; neither says the other left.
TEST_F(OnlinePlay, ClientsThatLostTheServerSayNoResultsCameAndBookNothing) {
  const int port = StartServer("5");  // both clients are in before the rivals come
  ASSERT_GT(port, 0) << Diagnose(*server_);
  Process& a = Client("a", {"--seed", "5", "--seconds", "90"}, port, "--match");
  Process& b = Client("b", {"--seed", "6", "--seconds", "90"}, port, "--match");
  ASSERT_TRUE(a.WaitForOutput("Countdown: GLORP!", 60s)) << Diagnose(a);
  ASSERT_TRUE(b.WaitForOutput("Countdown: GLORP!", 60s)) << Diagnose(b);
  server_->Signal(SIGKILL);
  for (Process* p : {&a, &b}) {
    ASSERT_EQ(p->Wait(60s), 3) << Diagnose(*p);
    const std::string out = p->Out();
    EXPECT_EQ(Lines(out, "Results not received, nothing booked").size(), 1u) << out;
    EXPECT_EQ(Lines(out, "Lost the relay: ").size(), 1u) << out;
    for (const char* never : {"Peer ", "Paid ", "Booked: ", "Podium shares", "Results from the relay"})
      EXPECT_TRUE(Lines(out, never).empty()) << never << "\n" << out;
  }
}

// Only an account the server has can be marked for the developers' money tools.
TEST_F(OnlinePlay, TheServerMarksNoTestAccountItDoesNotHave) {
  std::vector<std::string> args = ServerArgs();
  args.insert(args.end(), {"--test-account", "no-such-account"});
  Process server(args, folder_ / "server.out", folder_ / "server.err");
  ASSERT_EQ(server.Wait(20s), 1);
  EXPECT_NE(server.Err().find("no account no-such-account to mark as a test account"), std::string::npos)
      << server.Err();
}

}  // namespace
