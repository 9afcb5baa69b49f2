/*
 * Runs real transfers against file addresses and a local port, so no outside network is needed.
 * Requests finish on worker threads, so the tests poll with a bound and fail rather than hang. The
 * files they fetch live in a temporary folder that the fixture removes after each test.
 */
#include "engine/app/http.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/objects/world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Whether the process has libcurl mapped.
bool CurlLoaded() {
  // Each mapped file is listed here with its path, so a loaded library shows up by its file name.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libcurl") != std::string::npos) return true;
  return false;
}
// Taken as the program loads, before any test runs.
const bool g_curlAtStart = CurlLoaded();

// Polls like a frame loop would, with a generous bound.
bool WaitDone(const HttpRequest& request) {
  // At least 2000 x 5 ms = 10 seconds pass before this gives up.
  for (int i = 0; i < 2000 && !request.IsDone(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return request.IsDone();
}

struct HttpTest : ::testing::Test {
  HttpTest() {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("http-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~HttpTest() override { fs::remove_all(dir); }
  std::string FileUrl(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // request can read it.
    std::ofstream(p, std::ios::binary) << text;
    return "file://" + p.string();
  }
  fs::path dir;
};

TEST_F(HttpTest, LibcurlIsLoadedAtItsFirstUseNotWithTheProgram) {
  // Checks the value taken at load, because an earlier test in this process may already have
  // loaded libcurl.
  EXPECT_FALSE(g_curlAtStart);
  EXPECT_EQ(AbsoluteUrlScheme("HTTPS://example.org/a"), "https");
  EXPECT_TRUE(CurlLoaded());
}

TEST_F(HttpTest, AFileUrlGivesItsText) {
  auto request = HttpRequest::Get(FileUrl("a.txt", "hello\nworld"));
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->Text(), "hello\nworld");
  EXPECT_EQ(request->Progress(), 1.0f);
}

TEST_F(HttpTest, ARefusedConnectionIsAnError) {
  auto request = HttpRequest::Get("http://127.0.0.1:1/");
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_NE(request->Error(), "");
  EXPECT_EQ(request->Text(), "");
  EXPECT_EQ(request->Url(), "http://127.0.0.1:1/");
}

TEST_F(HttpTest, MissingFilesAndBadUrlsAreErrors) {
  const std::string urls[] = {"file://" + (dir / "missing.txt").string(), "not a url",
                              "nosuchscheme://x"};
  for (const std::string& url : urls) {
    auto request = HttpRequest::Get(url);
    ASSERT_TRUE(WaitDone(*request)) << url;
    EXPECT_NE(request->Error(), "") << url;
  }
}

TEST_F(HttpTest, ABodyOverTheLimitFails) {
  HttpRequest::Options options;
  // The size check comes before the append, so a chunk that would pass the limit is refused whole
  // and 100 bytes against 10 leave no partial text.
  options.maxBodyBytes = 10;
  auto request = HttpRequest::Get(FileUrl("big.txt", std::string(100, 'x')), options);
  ASSERT_TRUE(WaitDone(*request));
  EXPECT_NE(request->Error().find("larger than 10 bytes"), std::string::npos);
  EXPECT_EQ(request->Text(), "");
}

TEST_F(HttpTest, ARoutineCanWaitForARequest) {
  struct Host : Component {};
  auto* host = GameObject::Create("web")->AddComponent<Host>();
  std::string got;
  const std::string url = FileUrl("b.txt", "payload");
  // The lambda needs a name that outlives the routine: a coroutine reaches its captures through
  // the lambda object, not through its own frame.
  auto fetch = [&]() -> Routine {
    auto request = HttpRequest::Get(url);
    co_await WaitFor{request};
    // A failure also gives non-empty text, so the loop below ends at once and the mismatch shows
    // the reason.
    got = request->Error().empty() ? request->Text() : "error: " + request->Error();
  };
  host->StartRoutine(fetch());
  for (int i = 0; i < 2000 && got.empty(); ++i) {
    World::Get().Step(0.01f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(got, "payload");
}

TEST_F(HttpTest, DroppingTheRequestEarlyIsSafe) {
  std::weak_ptr<HttpRequest> weak;
  {
    auto request = HttpRequest::Get(FileUrl("c.txt", "x"));
    // Once the block ends only the worker's reference is left, so this expires when the transfer's
    // thread lets go.
    weak = request;
  }
  for (int i = 0; i < 2000 && !weak.expired(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace engine
