/*
 * Checks the log's two outputs: first the sink with the minimum level, then the listeners,
 * including resets during a call and from another thread. LogCapture takes the sink's place for
 * its scope, so a test can see what was written. Sink, level and listeners are process-wide, so
 * each test puts back what it changed, or lets a scope end do it, before the next one runs.
 */
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>


namespace engine {
namespace {

TEST(Log, CaptureSeesLevelsAndTextAndRestoresThePreviousSink) {
  std::vector<std::string> outer;
  Log::SetSink([&](LogLevel level, std::string_view text) {
    outer.push_back(std::string(LogLevelName(level)) + ":" + std::string(text));
  });
  {
    LogCapture capture;
    Log::Info("hello");
    Log::Warning("careful");
    Log::Error("broken thing");
    EXPECT_EQ(capture.Lines().size(), 3u);
    EXPECT_TRUE(capture.Contains("careful"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "broken"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "broken"));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
    {
      // Captures nest: this one takes the lines until its block ends, and the outer capture misses
      // them.
      LogCapture inner;
      Log::Error("inner only");
      EXPECT_TRUE(inner.Contains("inner only"));
    }
    EXPECT_FALSE(capture.Contains("inner only"));
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
  }
  Log::Error("after");
  // Only the last line arrives here, so the captures passed nothing on and their end put this sink
  // back.
  EXPECT_EQ(outer, (std::vector<std::string>{"error:after"}));
  // The sink refers to a local vector, so it has to go before the test returns.
  Log::SetSink({});
}

TEST(Log, MinimumLevelDropsQuieterLines) {
  LogCapture capture;
  Log::SetMinimumLevel(LogLevel::Warning);
  Log::Info("dropped");
  Log::Warning("kept");
  // Info is the level the log starts with; left at Warning, later tests would lose their Info
  // lines.
  Log::SetMinimumLevel(LogLevel::Info);
  Log::Info("kept too");
  EXPECT_FALSE(capture.Contains("dropped"));
  EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST(Log, ASinkMayLogAgainAndOtherThreadsMayLog) {
  int depth = 0;
  std::vector<std::string> seen;
  Log::SetSink([&](LogLevel, std::string_view text) {
    seen.emplace_back(text);
    // The counter stops the recursion: the first call sees 0 and logs again, the nested one sees 1
    // and does not. This would deadlock if the sink were called with its mutex held.
    if (depth++ == 0) Log::Info("from the sink");
  });
  Log::Info("first");
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "from the sink"}));
  // Removed before the worker starts, since this sink changes unguarded locals.
  Log::SetSink({});
  std::thread t([] { Log::Info("from a worker"); });  // reaches the default sink
  t.join();
}

// Owns copies of the text and trace, because a message's views end with the call.
struct Heard {
  std::string text;
  LogKind kind;
  std::string trace;
  LogPrivacy privacy;
};

TEST(LogNotice, ListenersHearEveryKindWithItsTraceAndMarkBesideTheSink) {
  LogCapture sink;
  std::vector<Heard> heard;
  LogListener listening = Log::Listen([&](const LogMessage& m) {
    heard.push_back({std::string(m.text), m.kind, std::string(m.stackTrace), m.privacy});
  });
  Log::Info("plain");
  Log::Warning("careful");
  Log::Error("broken");
  Log::Assert("should not happen");
  Log::Exception("thrown");
  Log::PrivateInfo("rival Maple from US");
  // Stops the test on a wrong count, since the loop below indexes the six expected rows by
  // position.
  ASSERT_EQ(heard.size(), 6u);
  const struct {
    LogKind kind;
    bool traced;
    LogPrivacy privacy;
  } expected[] = {
      {LogKind::Log, false, LogPrivacy::Shareable},      {LogKind::Warning, false, LogPrivacy::Shareable},
      {LogKind::Error, true, LogPrivacy::Shareable},     {LogKind::Assert, true, LogPrivacy::Shareable},
      {LogKind::Exception, true, LogPrivacy::Shareable}, {LogKind::Log, false, LogPrivacy::Private},
  };
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(heard[i].text);
    EXPECT_EQ(heard[i].kind, expected[i].kind);
    EXPECT_EQ(heard[i].trace.empty(), !expected[i].traced);
    EXPECT_EQ(heard[i].privacy, expected[i].privacy);
  }
  // The trace names the caller's frames, not the log's own, and no folders.
  EXPECT_EQ(heard[2].trace.find("engine3Log"), std::string::npos);
  EXPECT_EQ(heard[2].trace.find('/'), std::string::npos);
  // The sink sees asserts and exceptions as errors, and the private line as any other.
  EXPECT_EQ(sink.Count(LogLevel::Error), 3u);
  EXPECT_TRUE(sink.Contains(LogLevel::Info, "rival Maple"));
}

TEST(LogNotice, QuieterLinesThanTheMinimumReachNoListener) {
  LogCapture sink;
  int calls = 0;
  LogListener listening = Log::Listen([&](const LogMessage&) { ++calls; });
  Log::SetMinimumLevel(LogLevel::Warning);
  Log::Info("dropped");
  Log::Warning("kept");
  Log::SetMinimumLevel(LogLevel::Info);
  // Only "kept" is logged at or above the minimum; raising and lowering the level notifies nobody.
  EXPECT_EQ(calls, 1);
}

TEST(LogNotice, AResetOrDestroyedSubscriptionHearsNothingMore) {
  LogCapture sink;
  int first = 0;
  int second = 0;
  LogListener a = Log::Listen([&](const LogMessage&) { ++first; });
  {
    LogListener b = Log::Listen([&](const LogMessage&) { ++second; });
    Log::Info("both");
    // The subscription moves with the handle: the emptied one ends nothing when destroyed, while
    // this one unsubscribes at the end of the block.
    LogListener moved = std::move(b);
    EXPECT_FALSE(b.Active());
    EXPECT_TRUE(moved.Active());
    Log::Info("both again");
  }
  Log::Info("first only");
  a.Reset();
  EXPECT_FALSE(a.Active());
  Log::Info("nobody");
  // The first hears "both", "both again" and "first only", which makes 3; the second was gone
  // after two.
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 2);
}

TEST(LogNotice, AListenerMayResetItselfOrAnotherAndLogWhileCalled) {
  LogCapture sink;
  std::vector<std::string> order;
  // Declared before the first listener, which captures it, but filled after it, so the first is
  // called first.
  LogListener second;
  // Held by pointer so that the listener can destroy its own handle in mid-call; the log's copy of
  // the list keeps the running function alive.
  auto owner = std::make_unique<LogListener>();
  *owner = Log::Listen([&](const LogMessage& m) {
    order.push_back("first:" + std::string(m.text));
    Log::Info("said by the first");  // to the sink only
    second.Reset();                   // not called for this message any more
    owner.reset();                    // destroys its own subscription
  });
  second = Log::Listen([&](const LogMessage& m) { order.push_back("second:" + std::string(m.text)); });
  // The second is already in the list copied for this message, yet is skipped because the first
  // has reset it. By "two" no subscription is left.
  Log::Info("one");
  Log::Info("two");
  EXPECT_EQ(order, (std::vector<std::string>{"first:one"}));
  EXPECT_TRUE(sink.Contains("said by the first"));
}

TEST(LogNotice, ResetWaitsForACallUnderWayOnAnotherThread) {
  LogCapture sink;
  std::atomic<bool> inside{false};
  std::atomic<bool> finished{false};
  LogListener listening = Log::Listen([&](const LogMessage&) {
    inside = true;
    // Keeps the call open long enough for the main thread, which waits for inside, to reach Reset
    // while it is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished = true;
  });
  std::thread worker([] { Log::Warning("from a worker"); });
  while (!inside) std::this_thread::yield();
  listening.Reset();
  // Holds because Reset had to wait for the mutex that is locked around the call.
  EXPECT_TRUE(finished);
  // Joined before the locals the listener refers to go out of scope.
  worker.join();
}

}  // namespace
}  // namespace engine
