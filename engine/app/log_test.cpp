#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

#include <gtest/gtest.h>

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
      LogCapture inner;
      Log::Error("inner only");
      EXPECT_TRUE(inner.Contains("inner only"));
    }
    EXPECT_FALSE(capture.Contains("inner only"));
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
  }
  Log::Error("after");
  EXPECT_EQ(outer, (std::vector<std::string>{"error:after"}));
  Log::SetSink({});
}

TEST(Log, MinimumLevelDropsQuieterLines) {
  LogCapture capture;
  Log::SetMinimumLevel(LogLevel::Warning);
  Log::Info("dropped");
  Log::Warning("kept");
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
    if (depth++ == 0) Log::Info("from the sink");
  });
  Log::Info("first");
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "from the sink"}));
  Log::SetSink({});
  std::thread t([] { Log::Info("from a worker"); });  // reaches the default sink
  t.join();
}

}  // namespace
}  // namespace engine
