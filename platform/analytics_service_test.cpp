/*
 * Drives the process-wide analytics service through CustomEvent and checks the result of each kind
 * of refusal, the hourly limit and scripted results; the last test checks that values keep their
 * kind. The fixture resets the service around each of its tests and gives the engine a clock that
 * moves only by hand.
 */
#include "platform/analytics_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/time/time.h"

namespace platform {
namespace {

struct AnalyticsServiceTest : ::testing::Test {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>(1'000'000);
  void SetUp() override {
    // The process id keeps the folders of test programs running at the same time apart.
    engine::Application::SetDataPath(std::filesystem::temp_directory_path() /
                                     ("glorp-analytics-" + std::to_string(::getpid())));
    engine::Time::SetClock(clock);
    AnalyticsService::Get().Reset();
    AnalyticsService::Get().SetLogFile({});
  }
  void TearDown() override {
    AnalyticsService::Get().Reset();
    engine::Time::SetClock(nullptr);
  }
  AnalyticsService& svc = AnalyticsService::Get();
};

TEST_F(AnalyticsServiceTest, ChecksStateAndLimitsLikeTheRealService) {
  AnalyticsProperties eleven, big, nan{{"v", std::nan("")}};
  for (int i = 0; i < 11; ++i) eleven.emplace("k" + std::to_string(i), i);
  // The value alone has exactly 500 characters; the four of its key bring the whole to 504.
  big.emplace("text", std::string(500, 'x'));
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string name;
    AnalyticsProperties props;
    AnalyticsResult expected;
  } cases[] = {
      {"ok", [] {}, "e", {{"a", 1}}, AnalyticsResult::Ok},
      {"eleven parameters", [] {}, "e", eleven, AnalyticsResult::TooManyItems},
      {"over 500 characters", [] {}, "e", big, AnalyticsResult::SizeLimitReached},
      {"no name", [] {}, "", {}, AnalyticsResult::InvalidData},
      {"not a number", [] {}, "e", nan, AnalyticsResult::InvalidData},
      {"disabled", [this] { svc.SetEnabled(false); }, "e", {}, AnalyticsResult::AnalyticsDisabled},
      {"not started", [this] { svc.SetInitialized(false); }, "e", {}, AnalyticsResult::NotInitialized},
      {"unsupported", [this] { svc.SetPlatformSupported(false); }, "e", {},
       AnalyticsResult::UnsupportedPlatform},
  };
  // Nothing is reset between rows, so what prepare switches off stays off and the order of the
  // rows matters: the last one runs with the service also disabled and not initialized, and still
  // expects UnsupportedPlatform.
  for (auto& c : cases) {
    c.prepare();
    EXPECT_EQ(svc.CustomEvent(c.name, c.props), c.expected) << c.what;
  }
  // Refused calls are recorded too: eight calls, though only the first was Ok.
  EXPECT_EQ(svc.Calls().size(), std::size(cases));
}

TEST_F(AnalyticsServiceTest, AllowsOneHundredEventsPerHour) {
  for (int i = 0; i < 100; ++i) ASSERT_EQ(svc.CustomEvent("e", {}), AnalyticsResult::Ok);
  EXPECT_EQ(svc.CustomEvent("e", {}), AnalyticsResult::TooManyRequests);
  // The clock has stood still so far, so all 101 calls fell in the same moment.
  clock->AdvanceSeconds(3600);
  EXPECT_EQ(svc.CustomEvent("e", {}), AnalyticsResult::Ok);
}

TEST_F(AnalyticsServiceTest, ScriptedResultsWinInOrder) {
  svc.ScriptResult(AnalyticsResult::TooManyRequests);
  svc.ScriptResult(AnalyticsResult::Ok);
  EXPECT_EQ(svc.CustomEvent("e", {}), AnalyticsResult::TooManyRequests);
  EXPECT_EQ(svc.CustomEvent("", {}), AnalyticsResult::Ok);
  // The script is used up, so the empty name that passed one line above is refused again.
  EXPECT_EQ(svc.CustomEvent("", {}), AnalyticsResult::InvalidData);
}

TEST(AnalyticsValueTest, KeepsTheKindOfEachValue) {
  EXPECT_TRUE(AnalyticsValue("text").Is<std::string>());
  EXPECT_TRUE(AnalyticsValue(3).Is<std::int64_t>());
  EXPECT_TRUE(AnalyticsValue(true).Is<bool>());
  EXPECT_TRUE(AnalyticsValue(2.5f).Is<double>());
  EXPECT_EQ(AnalyticsValue(true).ToText(), "True");
  EXPECT_EQ(AnalyticsValue(2.5).ToText(), "2.5");
}

}  // namespace
}  // namespace platform
