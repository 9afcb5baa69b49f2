/*
 * Checks the remote log from both ends: tests write lines through engine::Log, step frames, and
 * read which requests reached a loopback collector. The plain tests cover the encoding and the
 * address rule as static functions, with no logger alive. The others share a fixture that gives
 * each test its own collector and data folder and clears the queue, which belongs to all loggers
 * and would carry over. Their usual path is Create, log, FramesUntil for the least number of
 * requests, Settle for surplus ones, then exact counts. A logger's first request is its separator,
 * so batches begin at requests[1].
 */
#include "game/tools/remote_logger.h"

#if GLORP_DEBUG_TOOLS

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/tools/loopback_collector.h"
#include "platform/device_id.h"

namespace {

namespace fs = std::filesystem;
using Tools::LoopbackCollector;

// The values of one request's "p0", "p1", ... in order, still encoded.
std::vector<std::string> Params(const std::string& target) {
  std::vector<std::string> values;
  for (std::size_t i = 0;; ++i) {
    // The "=" keeps "&p1=" from matching "&p10=". The search ends at the first number that is
    // missing, so a separator request gives an empty list.
    const std::string key = "&p" + std::to_string(i) + "=";
    const std::size_t at = target.find(key);
    if (at == std::string::npos) return values;
    const std::size_t start = at + key.size();
    // An "&" inside an entry arrives as "%26", so the next plain one ends the value. After the
    // last value find gives npos, and substr takes the rest: "&p0=a&p1=b+c" gives "a" and "b+c".
    values.push_back(target.substr(start, target.find('&', start) - start));
  }
}

struct RemoteLoggerTest : Zelvo::Testing::FrameTest {
  void SetUp() override {
    FrameTest::SetUp();
    previousData = engine::Application::DataPath();
    // The process id keeps test programs that run side by side out of each other's folder.
    data = fs::temp_directory_path() / ("remote-log-test-" + std::to_string(::getpid()));
    fs::create_directories(data);
    engine::Application::SetDataPath(data);
    RemoteLogger::ResetShared();
    // A failed assertion here makes gtest skip the test's body, but TearDown still runs.
    ASSERT_TRUE(collector.Ok());
  }
  void TearDown() override {
    // Loggers go before the shared state is reset, so that none is left to queue a line after it.
    for (auto* logger : engine::World::Get().FindObjectsOfType<RemoteLogger>(true))
      engine::DestroyImmediate(logger->gameObject());
    RemoteLogger::ResetShared();
    // The release-form test turns this off, and the tests after it need it on for anything to be
    // sent.
    engine::Application::SetDebugBuild(true);
    engine::Application::SetDataPath(previousData);
    fs::remove_all(data);
    FrameTest::TearDown();
  }
  // Steps frames (real time passing too) until the collector holds n
  // requests, for at most five seconds.
  bool FramesUntil(std::size_t n) {
    for (int i = 0; i < 1000 && collector.Count() < n; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // True also when more than n have come, so a test that needs the exact number calls Settle and
    // then compares the count.
    return collector.Count() >= n;
  }
  // Steps frames for a while, so that anything still to be sent is sent.
  void Settle() {
    // At least 40 x 5 ms = 200 ms. FramesUntil returns as soon as its number is reached, so a
    // request too many would go unseen without this wait.
    for (int i = 0; i < 40; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Reads back the id the logger has kept in the data folder, or makes it when no logger has yet.
  std::string Id() const { return RemoteLogger::LoadOrCreateLogId(data); }

  fs::path previousData;
  fs::path data;
  LoopbackCollector collector;
};

TEST(RemoteLogEncoding, EntriesArePercentEncodedAsUtf8BytesWithinTheirBound) {
  const struct {
    std::string entry;
    std::size_t bound;
    std::string encoded;
  } cases[] = {
      {"Hello World 42", RemoteLogger::kMaxEntryBytes, "Hello+World+42"},
      {"a&b=c?d", RemoteLogger::kMaxEntryBytes, "a%26b%3dc%3fd"},
      {"caf\xc3\xa9", RemoteLogger::kMaxEntryBytes, "caf%c3%a9"},
      {"-_.~\n", RemoteLogger::kMaxEntryBytes, "%2d%5f%2e%7e%0a"},
      // Cut at whole characters: the "é" (six bytes encoded) does not fit.
      {"ab \xc3\xa9", 8, "ab+"},
      {std::string(3000, 'x'), RemoteLogger::kMaxEntryBytes, std::string(1024, 'x')},
  };
  // With the bound of 8, "ab+" takes three bytes and the "é" would make nine, so the result stops
  // at three instead of splitting the character. The message shows 20 bytes at most, because one
  // entry has 3000.
  for (const auto& c : cases) EXPECT_EQ(RemoteLogger::Encode(c.entry, c.bound), c.encoded) << c.entry.substr(0, 20);
}

// A collector's reader gets the entries back: the encoded ones whole, a
// stray "%" as it is.
TEST(RemoteLogEncoding, EncodedEntriesReadBack) {
  // A "+" and a "%" in the entry itself must come back too: they travel as "%2b" and "%25", which
  // keeps them apart from an encoded space and the start of a code.
  for (const std::string entry : {"Hello World 42", "a&b=c?d+e%f", "caf\xc3\xa9 \xe2\x82\xac", "-_.~\nnext line", ""})
    EXPECT_EQ(RemoteLogger::Decode(RemoteLogger::Encode(entry)), entry) << entry;
  // Input that Encode does not write: upper-case hex digits are read as well, while a "%" at the
  // end, before letters that are not hex digits, or with one digit left stays in the text.
  const struct {
    const char* encoded;
    const char* entry;
  } cases[] = {{"100%25", "100%"}, {"%C3%A9", "\xc3\xa9"}, {"50%", "50%"}, {"%zz%4", "%zz%4"}, {"a+b", "a b"}};
  for (const auto& c : cases) EXPECT_EQ(RemoteLogger::Decode(c.encoded), c.entry) << c.encoded;
}

TEST(RemoteLogAddress, HttpsAnywhereOrHttpToALoopbackAddressOnly) {
  const struct {
    const char* url;
    bool usable;
  } cases[] = {
      {"", false},
      {"https://logs.example/exec", true},
      {"http://127.0.0.1:8080/log", true},
      {"http://127.1.2.3/log", true},
      {"http://localhost/log", true},
      {"http://[::1]:9000/log", true},
      {"http://logs.example/exec", false},
      {"http://127.0.0.1.logs.example/exec", false},
      {"http://someone@127.0.0.1/log", false},
      {"ftp://127.0.0.1/log", false},
      {"https://logs.example/exec?key=1", false},
      {"file:///tmp/log", false},
      {"logs.example/exec", false},
      // No header can ride in on the address.
      {"http://127.0.0.1/log\r\nHost: logs.example", false},
      {"http://127.0.0.1/a log", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoteLogger::UsableAddress(c.url), c.usable) << c.url;
}

TEST_F(RemoteLoggerTest, TwentyFiveLinesGoInThreeBatchesAfterTheSeparator) {
  RemoteLogger::Create(collector.Url());
  // No frame runs between Create and these lines, so capture has to begin within Create itself.
  // The separator still goes out ahead of them.
  for (int i = 0; i < 25; ++i) engine::Log::Info("line " + std::to_string(i));
  ASSERT_TRUE(FramesUntil(4));
  Settle();
  const std::vector<std::string> requests = collector.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The log's own id, kept in the data folder, never the sign-in id.
  const std::string id = Id();
  ASSERT_EQ(id.size(), 32u);
  EXPECT_NE(id, platform::LoadOrCreateDeviceId(data));
  EXPECT_EQ(requests[0], "/log?deviceId=" + id + "&addSeparator=true");
  const std::size_t sizes[] = {10, 10, 5};
  // Counts on across the three batches, so the check covers the order between requests as well as
  // within one: 0 to 9, 10 to 19, 20 to 24.
  int line = 0;
  for (std::size_t r = 1; r < 4; ++r) {
    EXPECT_TRUE(requests[r].starts_with("/log?deviceId=" + id + "&p0=")) << requests[r];
    const std::vector<std::string> params = Params(requests[r]);
    ASSERT_EQ(params.size(), sizes[r - 1]);
    for (const std::string& p : params) EXPECT_EQ(p, "line+" + std::to_string(line++));
  }
  EXPECT_EQ(RemoteLogger::Queued(), 0u);
}

TEST_F(RemoteLoggerTest, PrivateLinesAssertsAndItsOwnLinesAreNeverSent) {
  RemoteLogger::Create(collector.Url());
  // Gets the separator out of the way. The six lines below are then logged without a frame between
  // them, and those that pass share one batch.
  ASSERT_TRUE(FramesUntil(1));
  engine::Log::PrivateInfo("Rival Maple US rating 1200");
  engine::Log::PrivateError("password hunter2");
  engine::Log::Assert("never true");
  engine::Log::Info("shared line");
  engine::Log::Warning("careful");
  engine::Log::Error("broken");
  ASSERT_TRUE(FramesUntil(2));
  Settle();
  const std::vector<std::string> requests = collector.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::vector<std::string> params = Params(requests[1]);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0], "shared+line");
  EXPECT_EQ(params[1], "Warning%3a+careful");
  // Only the start is compared, since more text follows the line break after an error's message.
  EXPECT_TRUE(params[2].starts_with("Error%3a+broken%0a")) << params[2];
  // The request is searched as sent. The single words hold nothing that encoding changes; the
  // logger's own name is looked for with its space as "+".
  for (const char* secret : {"Maple", "hunter2", "never", "Remote+Logger"})
    EXPECT_EQ(requests[1].find(secret), std::string::npos) << secret;
}

TEST_F(RemoteLoggerTest, AFailedBatchIsQueuedAgainOnceThenDropped) {
  collector.SetFailing(true);
  RemoteLogger::Create(collector.Url());
  ASSERT_TRUE(FramesUntil(1));
  engine::Log::Info("first");
  engine::Log::Info("second");
  // The separator, the batch and its one retry make three. The separator failed too, but is not
  // sent again.
  ASSERT_TRUE(FramesUntil(3));
  Settle();
  std::vector<std::string> requests = collector.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(Params(requests[1]), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(requests[2], requests[1]);
  collector.SetFailing(false);
  engine::Log::Info("third");
  ASSERT_TRUE(FramesUntil(4));
  Settle();
  requests = collector.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // "third" travels alone, which shows that the two entries that failed twice were dropped and not
  // kept for a later batch.
  EXPECT_EQ(Params(requests[3]), (std::vector<std::string>{"third"}));
}

// Idle: all heard so far has been sent and answered, a failed batch's one
// retry included; what the tutorial demonstration waits for before it prints.
TEST_F(RemoteLoggerTest, IdleOnlyOnceEverythingHeardWasAnswered) {
  RemoteLogger::Create(collector.Url());
  const auto untilIdle = [&] {
    for (int i = 0; i < 1000 && !RemoteLogger::Idle(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return RemoteLogger::Idle();
  };
  engine::Log::Info("one");
  EXPECT_FALSE(RemoteLogger::Idle()) << "queued";
  ASSERT_TRUE(untilIdle());
  std::vector<std::string> requests = collector.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Params(requests[1]), (std::vector<std::string>{"one"}));
  collector.SetFailing(true);
  engine::Log::Info("two");
  // One frame takes "two" out of the queue and starts its request, so an empty queue alone must
  // not count as idle.
  Frame();
  EXPECT_FALSE(RemoteLogger::Idle()) << "on its way";
  ASSERT_TRUE(untilIdle());
  requests = collector.Requests();
  // The separator and "one" from before, then "two" and its retry.
  ASSERT_EQ(requests.size(), 4u) << "sent, and sent again once";
  EXPECT_EQ(Params(requests[3]), (std::vector<std::string>{"two"}));
  EXPECT_EQ(RemoteLogger::Queued(), 0u);
}

// Plain http is allowed to a loopback address only: a collector there that
// points elsewhere is not followed, the separator's answer nor a batch's.
TEST_F(RemoteLoggerTest, ARedirectIsNeverFollowed) {
  LoopbackCollector elsewhere;
  ASSERT_TRUE(elsewhere.Ok());
  collector.SetRedirect(elsewhere.Url());
  RemoteLogger::Create(collector.Url());
  engine::Log::Info("one");
  ASSERT_TRUE(FramesUntil(2));
  Settle();
  EXPECT_EQ(collector.Count(), 2u);
  // gtest evaluates the message only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_EQ(elsewhere.Count(), 0u) << elsewhere.Requests().front();
  EXPECT_EQ(RemoteLogger::Queued(), 0u) << "a redirect is an answer, not a failure";
}

TEST_F(RemoteLoggerTest, TheQueueKeepsTheNewest200AndRequestsStayWithin8KiB) {
  engine::LogCapture log;
  RemoteLogger::Create(collector.Url());
  for (int i = 0; i < 250; ++i) engine::Log::Info("line " + std::to_string(i));
  EXPECT_EQ(RemoteLogger::Queued(), RemoteLogger::kMaxQueued);
  ASSERT_TRUE(FramesUntil(2));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "50 oldest entries dropped"));
  // 200 entries at ten to a request make 20 batches, plus the separator. The warning about dropped
  // entries is the logger's own line and adds no entry.
  ASSERT_TRUE(FramesUntil(21));
  Settle();
  std::vector<std::string> requests = collector.Requests();
  ASSERT_EQ(requests.size(), 21u);
  EXPECT_EQ(Params(requests[1]).front(), "line+50");
  EXPECT_EQ(Params(requests[20]).back(), "line+249");
  // Long entries: each cut to 1 KiB, seven to a request.
  for (int i = 0; i < 10; ++i) engine::Log::Info(std::string(3000, 'x'));
  ASSERT_TRUE(FramesUntil(23));
  Settle();
  requests = collector.Requests();
  ASSERT_EQ(requests.size(), 23u);
  // Seven entries of 1024 bytes with their four-byte keys take 7196 bytes. An eighth would bring
  // that to 8224, over the 8192 allowed even before the address and id are counted.
  EXPECT_EQ(Params(requests[21]).size(), 7u);
  EXPECT_EQ(Params(requests[22]).size(), 3u);
  // The limit is for the whole address, but the collector records only the part from "/log" on.
  // The length of its URL is therefore taken off, and the four bytes of "/log", present in both,
  // are added back.
  for (const std::string& r : requests) EXPECT_LE(r.size(), RemoteLogger::kMaxRequestBytes - collector.Url().size() + 4);
  for (const std::string& p : Params(requests[21])) EXPECT_EQ(p.size(), RemoteLogger::kMaxEntryBytes);
}

TEST_F(RemoteLoggerTest, EnableAfterDisableRestartsSendingWithoutASecondSeparator) {
  RemoteLogger::Create(collector.Url());
  ASSERT_TRUE(FramesUntil(1));
  RemoteLogger::Disable();
  EXPECT_FALSE(RemoteLogger::IsEnabled());
  engine::Log::Info("while disabled");
  Settle();
  EXPECT_EQ(collector.Count(), 1u);
  // Lines heard while disabled are not held for later; the batch after Enable has "enabled again"
  // alone.
  EXPECT_EQ(RemoteLogger::Queued(), 0u);
  RemoteLogger::Enable();
  EXPECT_TRUE(RemoteLogger::IsEnabled());
  engine::Log::Info("enabled again");
  ASSERT_TRUE(FramesUntil(2));
  Settle();
  const std::vector<std::string> requests = collector.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Params(requests[1]), (std::vector<std::string>{"enabled+again"}));
}

TEST_F(RemoteLoggerTest, ASecondLoggerRemovesItselfAndTheFirstKeepsSending) {
  RemoteLogger* first = RemoteLogger::Create(collector.Url());
  ASSERT_TRUE(FramesUntil(1));
  // Keeps the object and not the logger, because the second logger component removes itself and a
  // pointer to it would not stay valid.
  engine::GameObject* second = RemoteLogger::Create(collector.Url())->gameObject();
  Frame();
  EXPECT_EQ(engine::World::Get().FindObjectsOfType<RemoteLogger>(true).size(), 1u);
  engine::DestroyImmediate(second);  // the object it was on stays
  // The end of the second logger must not clear the shared instance, which still belongs to the
  // first.
  EXPECT_EQ(RemoteLogger::Instance(), first);
  engine::Log::Info("once");
  ASSERT_TRUE(FramesUntil(2));
  Settle();
  EXPECT_EQ(collector.Count(), 2u);  // no second separator, no second copy
}

TEST_F(RemoteLoggerTest, AnEmptyOrRefusedAddressSendsNothingAndIsLoggedOnce) {
  engine::LogCapture log;
  RemoteLogger::Create("");
  engine::Log::Info("not queued");
  Settle();
  EXPECT_EQ(RemoteLogger::Queued(), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Remote Logger - Error: Google Script Url is empty"));
  // The first logger has to go, or the next one would be a second logger and remove itself. That
  // the error count then stays at one shows the message is given once for all loggers, not once
  // for each.
  for (auto* logger : engine::World::Get().FindObjectsOfType<RemoteLogger>(true))
    engine::DestroyImmediate(logger->gameObject());
  RemoteLogger::Create("");
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  for (auto* logger : engine::World::Get().FindObjectsOfType<RemoteLogger>(true))
    engine::DestroyImmediate(logger->gameObject());
  // Also forgets that a refusal was logged; without this the next one would be silent.
  RemoteLogger::ResetShared();
  const std::string plainHttp = "http://" + std::string("logs.example") + "/exec";
  RemoteLogger::Create(plainHttp);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "plain http goes to a loopback address only"));
  EXPECT_FALSE(log.Contains("logs.example"));  // the address itself is not logged
}

TEST_F(RemoteLoggerTest, AReleaseFormLoggerQueuesAndSendsNothingNotEvenTheSeparator) {
  // Set before Create, so the logger wakes in release form. The explicit Enable below must not
  // start it either.
  engine::Application::SetDebugBuild(false);
  RemoteLogger::Create(collector.Url());
  RemoteLogger::Enable();
  engine::Log::Info("a line");
  engine::Log::Error("an error");
  Settle();
  EXPECT_EQ(collector.Count(), 0u);
  EXPECT_EQ(RemoteLogger::Queued(), 0u);
  EXPECT_FALSE(RemoteLogger::IsEnabled());
}

}  // namespace

#endif  // GLORP_DEBUG_TOOLS
