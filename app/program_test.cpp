// glorp as a new user meets it: what each mode says when it stops, fails or
// is told something it does not take, and the exit code that goes with it.
// Each run is its own process.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/asset_folder.h"
#include "app/testing/process_test_support.h"
#include "game/tools/loopback_collector.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProcessTest::Process;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = fs::temp_directory_path() / ("glorp_program_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // glorp with its data in the test's folder.
  std::vector<std::string> Glorp(std::vector<std::string> args) const {
    args.insert(args.begin(), {GLORP_BIN, "--data-dir", (folder_ / "data").string()});
    return args;
  }
  // A run of this mode exits 0 and logs no warning and no error.
  void ExpectClean(const std::vector<std::string>& mode) const;

  fs::path folder_;
};

// A listening socket on a free loopback port that a test answers by hand.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (answering_.joinable()) {
      ::shutdown(fd_, SHUT_RDWR);
      answering_.join();
    }
    ::close(fd_);
  }
  int Port() const { return port_; }
  // Answers every connection with this text, then closes it.
  void Answer(std::string text) {
    answering_ = std::thread([this, text] {
      for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0;) {
        char ignored[512];
        (void)!::read(c, ignored, sizeof ignored);
        (void)!::write(c, text.data(), text.size());
        ::close(c);
      }
    });
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread answering_;
};

// A port nobody listens on: one just let go.
int FreePort() { return Listener().Port(); }

// A signal mid-run: the run says it was stopped, exits 130 and shows no
// ranking of the part played.
TEST_F(Program, ASignalStopsEveryLongRunWithItsOwnExitCode) {
  struct Case {
    std::vector<std::string> args;
    const char* waitFor;  // printed once the run is under way; "" for none
    int signal;
  };
  // The demonstration has no pace of its own and plays a match in
  // milliseconds: it is stopped while it waits for a server that takes the
  // connection and never answers.
  Listener silent;
  const Case cases[] = {
      {{"--seed", "7", "--realtime"}, "Roster: ", SIGINT},
      {{"--rivals-match", "--seed", "7", "--realtime", "--picture", (folder_ / "rivals.png").string()}, "", SIGTERM},
      {{"--match-demo", "--server", "127.0.0.1:" + std::to_string(silent.Port())}, "", SIGINT},
      {{"--boot", "--frames", "0"}, "", SIGTERM},
  };
  for (const auto& c : cases) {
    const std::string name = c.args.front();
    Process p(Glorp(c.args), folder_ / "out", folder_ / "err");
    if (*c.waitFor)
      ASSERT_TRUE(p.WaitForOutput(c.waitFor, 60s)) << name << "\n" << p.Out() << p.Err();
    else
      std::this_thread::sleep_for(1500ms);
    p.Signal(c.signal);
    EXPECT_EQ(p.Wait(30s), 130) << name << "\n" << p.Out() << p.Err();
    const std::string said = c.signal == SIGINT ? "glorp: stopped by SIGINT" : "glorp: stopped by SIGTERM";
    EXPECT_NE(p.Err().find(said), std::string::npos) << name << "\n" << p.Err();
    EXPECT_EQ(p.Out().find("Ranking"), std::string::npos) << name << "\n" << p.Out();
    EXPECT_EQ(p.Out().find('%'), std::string::npos) << name << "\n" << p.Out();  // no shares
    EXPECT_FALSE(fs::exists(folder_ / "rivals.png")) << name;
  }
}


// A second main job on a data folder in use is refused and leaves the first
// one's files alone.
TEST_F(Program, ASecondMainJobOnTheSameDataFolderIsRefused) {
  Process first(Glorp({"--seed", "7", "--realtime"}), folder_ / "out", folder_ / "err");
  ASSERT_TRUE(first.WaitForOutput("Roster: ", 60s)) << first.Out() << first.Err();
  Process second(Glorp({"--seed", "8"}), folder_ / "out2", folder_ / "err2");
  EXPECT_EQ(second.Wait(60s), 1) << second.Out() << second.Err();
  EXPECT_NE(second.Err().find("another glorp is playing a match in " + (folder_ / "data").string()), std::string::npos)
      << second.Err();
  EXPECT_TRUE(second.Out().empty()) << second.Out();
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(fs::exists(folder_ / "data" / "match" / "log.txt"));
  EXPECT_TRUE(fs::exists(folder_ / "data" / "match" / "backend.sqlite"));
  first.Signal(SIGINT);
  EXPECT_EQ(first.Wait(30s), 130);
  // Once the first has gone the folder is free again.
  Process third(Glorp({"--seed", "8", "--seconds", "1"}), folder_ / "out3", folder_ / "err3");
  EXPECT_EQ(third.Wait(60s), 1) << third.Out() << third.Err();  // gave up after a second, not refused
  EXPECT_NE(third.Out().find("Timed out after 1 s"), std::string::npos) << third.Out() << third.Err();
}

// The lines of a log that warn or report an error.
std::vector<std::string> Complaints(const std::string& log) {
  std::vector<std::string> found;
  for (const std::string& line : ProcessTest::Lines(log, "")) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("warn") != std::string::npos || lower.find("error") != std::string::npos) found.push_back(line);
  }
  return found;
}

// A clean run of a seeded mode logs no warning and no error.
void Program::ExpectClean(const std::vector<std::string>& mode) const {
  std::string name;
  for (const std::string& a : mode) name += a + " ";
  Process p(Glorp(mode), folder_ / "out", folder_ / "err");
  ASSERT_EQ(p.Wait(120s), 0) << name << "\n" << p.Err();
  // The main job logs to its match folder's file, the others to standard error.
  const std::string log = mode.front() == "--seed" ? ProcessTest::Read(folder_ / "data" / "match" / "log.txt") : p.Err();
  EXPECT_FALSE(log.empty()) << name;
  EXPECT_EQ(Complaints(log), std::vector<std::string>{}) << name;
  if (mode.front() == "--seed") {
    EXPECT_NE(p.Out().find("(warnings: 0, errors: 0)"), std::string::npos) << p.Out();
  }
}

TEST_F(Program, CleanRunsOfTheSeededModesLogNoWarningOrError) {
  std::vector<std::vector<std::string>> modes = {
      {"--seed", "7", "--walk"},
      {"--rivals-match", "--seed", "7", "--picture", (folder_ / "rivals.png").string()},
      {"--rivals-match", "--autoplay", "--seed", "7", "--picture", (folder_ / "rivals.png").string()},
      {"--arena-demo"},
      {"--dog-demo"},
      {"--sound-demo"},
      {"--gift-demo"},
      {"--shelter-demo"},
      {"--upgrade-demo"},
      {"--shop-screen-demo"},
      {"--feed-demo", "water"},
      {"--tutorial-demo", "gameplay"},
      {"--tutorial-demo", "skills"},
      {"--first-day", "--seed", "5"},
  };
  for (int skill = 0; skill < 8; ++skill) modes.push_back({"--skill-demo", std::to_string(skill)});
  for (const char* kind : {"wash", "exercise", "pet", "love", "bone", "stick", "whistle", "feelings"})
    modes.push_back({"--care-demo", kind});
  for (const auto& mode : modes) ExpectClean(mode);
}

// A new player's first day is seeded and clocked by frames: two runs with
// one seed, each in a fresh data folder of its own, end done and print the
// same, and neither logs a warning or an error.
TEST_F(Program, TheFirstDayPrintsTheSameTwiceWithOneSeed) {
  std::string first;
  for (const char* data : {"data-1", "data-2"}) {
    Process p({GLORP_BIN, "--data-dir", (folder_ / data).string(), "--first-day", "--seed", "5"}, folder_ / "out",
              folder_ / "err");
    ASSERT_EQ(p.Wait(300s), 0) << data << "\n" << p.Out() << p.Err();
    EXPECT_EQ(Complaints(p.Err()), std::vector<std::string>{}) << data;
    EXPECT_NE(p.Out().find("The first day played to its end"), std::string::npos) << p.Out();
    EXPECT_NE(p.Out().find("0 warnings, 0 errors"), std::string::npos) << p.Out();
    if (first.empty())
      first = p.Out();
    else
      EXPECT_EQ(p.Out(), first);
  }
}

// The boot run with a collector set: a build with the developer tools sends
// its log there, without the lines logged private (the sign-in's name and
// account); a build without them sends nothing, not even the separator.
TEST_F(Program, TheRemoteLogSendsOnlyFromADebugBuild) {
  Tools::LoopbackCollector collector;
  ASSERT_TRUE(collector.Ok());
  fs::create_directories(folder_ / "data");
  std::ofstream(folder_ / "data" / "build_settings.json") << R"({"remote_log_url":")" + collector.Url() + R"("})";
  Process run(Glorp({"--boot", "--frames", "90"}), folder_ / "out.txt", folder_ / "err.txt");
  ASSERT_EQ(run.Wait(120s), 0) << run.Err();
  std::this_thread::sleep_for(200ms);  // a request the run left in flight
  const std::vector<std::string> requests = collector.Requests();
#if GLORP_DEBUG_TOOLS
  ASSERT_GE(requests.size(), 2u) << run.Err();
  EXPECT_TRUE(requests[0].ends_with("&addSeparator=true")) << requests[0];
  for (const std::string& r : requests) EXPECT_EQ(r.find("signed+in"), std::string::npos) << r;
#else
  EXPECT_TRUE(requests.empty()) << requests.front();
  EXPECT_FALSE(fs::exists(folder_ / "data" / "remote_log_id"));
#endif
}

// The tutorial demonstration: a build with the developer tools points its
// remote log at a collector of its own and prints each request, none naming
// a rival; a build without them prints no request and sends nothing, to the
// collector the settings name or any other.
TEST_F(Program, TheTutorialDemoPrintsItsRemoteLogOnlyInADebugBuild) {
  Tools::LoopbackCollector settings;
  ASSERT_TRUE(settings.Ok());
  fs::create_directories(folder_ / "data");
  std::ofstream(folder_ / "data" / "build_settings.json") << R"({"remote_log_url":")" + settings.Url() + R"("})";
  Process run(Glorp({"--tutorial-demo", "skills"}), folder_ / "out.txt", folder_ / "err.txt");
  ASSERT_EQ(run.Wait(120s), 0) << run.Out() << run.Err();
  const std::string out = run.Out();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(settings.Count(), 0u) << "the demonstration's log goes to its own collector";
  std::vector<std::string> rivals;
  for (std::size_t at = 0; (at = out.find("rival    ", at)) != std::string::npos; ++at) {
    const std::size_t open = out.find('"', at), close = out.find('"', open + 1);
    rivals.push_back(out.substr(open + 1, close - open - 1));
  }
  ASSERT_EQ(rivals.size(), 3u) << out;
  const std::size_t sent = out.find(" request(s) reached the collector");
#if GLORP_DEBUG_TOOLS
  ASSERT_NE(sent, std::string::npos) << out;
  const std::size_t verdict = out.find("remote   deviceId the log's own id", sent);
  ASSERT_NE(verdict, std::string::npos) << out;
  const std::string requests = out.substr(sent, verdict - sent);
  EXPECT_NE(requests.find("request  1: the separator"), std::string::npos) << requests;
  EXPECT_NE(requests.find("request  2: "), std::string::npos) << requests;
  for (const std::string& rival : rivals) EXPECT_EQ(requests.find(rival), std::string::npos) << rival << "\n" << requests;
#else
  EXPECT_EQ(sent, std::string::npos) << out;
  EXPECT_EQ(out.find("remote   "), std::string::npos) << out;
  EXPECT_EQ(out.find("request  "), std::string::npos) << out;
#endif
}

// The test scenes are reached through the scene table (--scene): a debug
// build goes there once booted, a build without the developer tools has
// none of them and refuses, as both refuse a scene no build has.
TEST_F(Program, TestScenesAnswerOnlyInADebugBuild) {
  const struct {
    const char* scene;
    bool inDebug;
  } cases[] = {{"TestDogsPostmatchMinigames", true}, {"TestGameSparksUI", true}, {"TestDebugTools", true},
               {"Nowhere", false}};
  for (const auto& c : cases) {
    fs::remove_all(folder_ / "data");
    Process run(Glorp({"--boot", "--scene", c.scene, "--frames", "240"}), folder_ / "out.txt", folder_ / "err.txt");
    const std::optional<int> rc = run.Wait(120s);
    const bool answers = GLORP_DEBUG_TOOLS && c.inDebug;
    if (answers) {
      EXPECT_EQ(rc, 0) << c.scene << "\n" << run.Err();
      EXPECT_NE(run.Err().find(std::string("Scene \"") + c.scene + "\" loaded"), std::string::npos) << run.Err();
      EXPECT_NE(run.Out().find(std::string("scene:     ") + c.scene), std::string::npos) << run.Out();
    } else {
      EXPECT_EQ(rc, 2) << c.scene << "\n" << run.Err();
      EXPECT_NE(run.Err().find(std::string("glorp: there is no scene \"") + c.scene + "\" in this build"),
                std::string::npos)
          << run.Err();
      EXPECT_EQ(run.Out(), "") << c.scene;
      EXPECT_FALSE(fs::exists(folder_ / "data" / "backend.sqlite")) << c.scene;  // refused before anything started
    }
  }
}

// The hacks and test scenes are compiled out of a build without the
// developer tools: none of their names is in the program at all, so no
// button, menu or line can reach them. A debug build has every one.
TEST_F(Program, TheHacksAndTestScenesAreInTheProgramOnlyOfADebugBuild) {
  std::ifstream file(GLORP_BIN, std::ios::binary);
  ASSERT_TRUE(file) << GLORP_BIN;
  std::string program(fs::file_size(GLORP_BIN), '\0');
  ASSERT_TRUE(file.read(program.data(), static_cast<std::streamsize>(program.size()))) << GLORP_BIN;
  for (const char* name : {"Hack_TutorialIntro", "Hack_GetMoney", "Hack_DogState",
                           "TestDogsPostmatchMinigames", "TestGameSparksUI", "TestDebugTools", "addSeparator",
                           "the log goes to a collector started on 127.0.0.1"})
    EXPECT_EQ(::memmem(program.data(), program.size(), name, std::strlen(name)) != nullptr, GLORP_DEBUG_TOOLS != 0) << name;
}

// Every seed the behaviour record plays, one test each.
class CleanMainJob : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(CleanMainJob, LogsNoWarningOrError) { ExpectClean({"--seed", std::to_string(GetParam())}); }

INSTANTIATE_TEST_SUITE_P(Seeds, CleanMainJob, ::testing::Range(1, 41));


// Each way an online run can fail is said in words, and the run exits 1.
TEST_F(Program, AFailedOnlineRunSaysWhatFailed) {
  const int nobody = FreePort();
  Listener web;
  web.Answer("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  Listener silent;  // takes connections, answers nothing
  const std::string at = "127.0.0.1:";
  const struct {
    int port;
    const char* said;
  } cases[] = {
      {nobody, "nobody is listening at 127.0.0.1:"},
      {web.Port(), " is not a glorp server"},
      {silent.Port(), " took the connection but did not answer as a glorp server within 5 s (timeout)"},
  };
  for (const auto& c : cases) {
    const std::string server = at + std::to_string(c.port);
    Process match(Glorp({"--server", server, "--seed", "1"}), folder_ / "out", folder_ / "err");
    EXPECT_EQ(match.Wait(60s), 1) << server << "\n" << match.Out() << match.Err();
    EXPECT_NE(match.Out().find("Sign-in failed: "), std::string::npos) << match.Out();
    EXPECT_NE(match.Out().find(c.said), std::string::npos) << match.Out();
    EXPECT_EQ(match.Out().find("UNAVAILABLE"), std::string::npos) << match.Out();
  }
  // The boot run: exit 1 with the reason, and no local backend file named.
  const std::string server = at + std::to_string(nobody);
  Process boot(Glorp({"--boot", "--server", server, "--seconds", "2", "--realtime"}), folder_ / "out", folder_ / "err");
  EXPECT_EQ(boot.Wait(60s), 1) << boot.Out() << boot.Err();
  EXPECT_NE(boot.Err().find("glorp: not signed in to the server at " + server + ": nobody is listening at " + server),
            std::string::npos)
      << boot.Err();
  EXPECT_NE(boot.Out().find("backend:   the server at " + server), std::string::npos) << boot.Out();
  EXPECT_EQ(boot.Out().find("backend.sqlite"), std::string::npos) << boot.Out();
}

// Both programs name their version; a line they refuse says why, with the
// usage, on standard error only, and exits 2.
TEST_F(Program, VersionsAndRefusedLines) {
  const struct {
    std::vector<std::string> args;
    int rc;
    std::string out, errStart;
  } cases[] = {
      {{GLORP_BIN, "--version"}, 0, "glorp " GLORP_VERSION "\n", ""},
      {{GLORP_SERVER_BIN, "--version"}, 0, "glorp-server " GLORP_VERSION "\n", ""},
      {{GLORP_SERVER_BIN, "--port"}, 2, "", "glorp-server: missing value for --port\n"},
      {{GLORP_SERVER_BIN, "--data-dir", "--port", "0"}, 2, "", "glorp-server: missing value for --data-dir\n"},
      {{GLORP_SERVER_BIN, "--port", "x"}, 2, "", "glorp-server: --port needs a valid value, not \"x\""},
      {{GLORP_SERVER_BIN, "--bogus"}, 2, "", "glorp-server: unknown option --bogus\n"},
      {{GLORP_BIN, "--sound-demo", "--touch-script", "t.txt"}, 2, "",
       "glorp: --touch-script goes with --touch-script or --arena-demo, not with --sound-demo\n"},
      {{GLORP_BIN, "--frames", "5", "--seed", "1"}, 2, "", "glorp: --frames goes with --boot, not with --match\n"},
  };
  for (const auto& c : cases) {
    Process p(c.args, folder_ / "out", folder_ / "err");
    EXPECT_EQ(p.Wait(30s), c.rc) << c.args[1];
    EXPECT_EQ(p.Out(), c.out) << c.args[1];
    EXPECT_TRUE(p.Err().starts_with(c.errStart)) << p.Err();
    if (c.rc == 2) {
      EXPECT_NE(p.Err().find("usage: "), std::string::npos) << p.Err();
    }
  }
}

// The assets are found beside the program, through the environment or in
// the source folder, in that order of trust; none found names each place.
TEST_F(Program, TheAssetsAreFoundWhereverTheProgramIs) {
  const fs::path shipped = folder_ / "shipped", installed = folder_ / "prefix" / "share" / "glorp" / "assets";
  for (const fs::path& f : {shipped, installed}) {
    fs::create_directories(f / "Dogs");
    std::ofstream(f / "Dogs" / "DogList.json") << "{}";
  }
  const fs::path bin = folder_ / "prefix" / "bin", nowhere = folder_ / "nowhere";
  fs::create_directories(bin);
  EXPECT_EQ(engine::AssetFolder::Find(nullptr, bin, shipped.parent_path() / "none").folder, installed);
  EXPECT_EQ(engine::AssetFolder::Find("", nowhere, folder_).folder, std::nullopt);
  fs::create_directories(nowhere / "assets");
  fs::rename(shipped, folder_ / "assets");
  EXPECT_EQ(engine::AssetFolder::Find(nullptr, nowhere, folder_).folder, folder_ / "assets");  // the source folder, last
  EXPECT_EQ(engine::AssetFolder::Find(installed.c_str(), nowhere, folder_).folder, installed);

  const engine::AssetFolder::Found none = engine::AssetFolder::Find(nullptr, nowhere, folder_ / "moved");
  EXPECT_FALSE(none.folder);
  for (const fs::path& place : {nowhere / "assets", folder_ / "share" / "glorp" / "assets", folder_ / "moved" / "assets"})
    EXPECT_NE(none.error.find(place.string()), std::string::npos) << none.error;
  EXPECT_NE(none.error.find("GLORP_ASSET_DIR"), std::string::npos) << none.error;
  const engine::AssetFolder::Found wrong = engine::AssetFolder::Find(nowhere.c_str(), bin, folder_);
  EXPECT_FALSE(wrong.folder);
  EXPECT_EQ(wrong.error, "GLORP_ASSET_DIR names " + nowhere.string() + ", which holds no game assets (no Dogs/DogList.json in it)");

  // The program itself: a wrong setting stops it with the reason, exit 1.
  ::setenv("GLORP_ASSET_DIR", nowhere.c_str(), 1);
  Process p(Glorp({"--sound-demo"}), folder_ / "out", folder_ / "err");
  ::unsetenv("GLORP_ASSET_DIR");
  EXPECT_EQ(p.Wait(30s), 1);
  EXPECT_EQ(p.Err(), "glorp: " + wrong.error + "\n");
  EXPECT_TRUE(p.Out().empty()) << p.Out();
}

}  // namespace
