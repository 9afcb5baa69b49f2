/*
 * Drives the manager through the engine's world and a controlled clock, and checks what reaches
 * the analytics service, the log and the "SessionEnded" listeners. The fixture listens for the
 * whole of each test and collects the session texts. A typical test adds a manager with chosen
 * parameters, registers events, marks them ready, then runs a frame or pauses or quits the world,
 * and reads the service's recorded calls. Tests that count log lines open the capture after Add,
 * which keeps Initialize's own lines out of the count.
 */
#include "framework/services/analytics/analytics_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "framework/services/testing/vendor_test_support.h"

namespace Zelvo::Analytics {
namespace {

using platform::AnalyticsResult;
using platform::AnalyticsService;

// CustomEvent's constructor is protected, so the tests need a subclass to create one under a given
// name.
struct TestEvent : CustomEvent {
  explicit TestEvent(std::string name) : CustomEvent(std::move(name)) {}
};

// Copied into a std::string so that it can be joined with + to expected log text and travel in a
// parameter's std::any.
const std::string kSelector(AnalyticsManager::kAnalyticsServiceSelector);
const std::string kMobile(AnalyticsManager::kMobileSelector);

struct AnalyticsTest : Testing::VendorServiceTest {
  std::vector<std::string> sessions;
  // Captures this, so it must not be called after the fixture is gone; TearDown takes it off the
  // list before the members go.
  Callback<std::string> sessionListener{[this](const std::string& s) { sessions.push_back(s); }};

  void SetUp() override {
    VendorServiceTest::SetUp();
    Notifications<std::string>::AddListener("SessionEnded", sessionListener);
  }
  void TearDown() override {
    Notifications<std::string>::RemoveListener("SessionEnded", sessionListener);
    VendorServiceTest::TearDown();
  }

  AnalyticsManager* Add(Parameters p) { return Game::AddManager<AnalyticsManager>(p); }

  // Names in the order the service recorded them, which is what the ordering tests compare.
  static std::vector<std::string> SentNames() {
    std::vector<std::string> names;
    for (const auto& c : AnalyticsService::Get().Calls()) names.push_back(c.name);
    return names;
  }
};

TEST(CustomEventTest, PropertiesCanBeSetReplacedRemovedAndReset) {
  TestEvent e("match_end");
  e.SetProperty("place", 2);
  e.SetProperty("dog", "Rex");
  e.SetProperty("place", 1);
  EXPECT_EQ(e.GetProperty("place"), PropertyValue(1));
  EXPECT_EQ(e.GetProperty("dog"), PropertyValue("Rex"));
  EXPECT_EQ(e.GetProperty("missing"), std::nullopt);
  EXPECT_EQ(e.GetProperty(""), std::nullopt);
  EXPECT_TRUE(e.RemoveProperty("dog"));
  EXPECT_FALSE(e.RemoveProperty("dog"));

  e.SetDataReady(true);
  e.ResetEvent();
  EXPECT_FALSE(e.DataReady());
  EXPECT_TRUE(e.Data().empty());
  EXPECT_EQ(e.Name(), "match_end");
}

TEST_F(AnalyticsTest, InitializeReadsSelectorAndMobileAndIgnoresTheRest) {
  engine::LogCapture log;
  // The 7 and "other" match neither selector and must not stop the loop before the two that do.
  AnalyticsManager* m = Add({std::any(7), std::string("other"), kSelector, std::string(kMobile)});
  EXPECT_TRUE(m->Initialized());
  EXPECT_TRUE(m->AnalyticsServiceEnabled());
  EXPECT_TRUE(m->IsMobileDevice());
  EXPECT_TRUE(log.Contains("AnalyticsManager::Initialize()"));
  EXPECT_TRUE(log.Contains("AnalyticsManager::Initialize: " + kSelector + " Enabled"));
  EXPECT_TRUE(log.Contains("AnalyticsManager::Initialize:  App marked as mobile"));
}

TEST_F(AnalyticsTest, ReadyEventsGoOutAtNextPhysicsStepInRegistrationOrder) {
  AnalyticsManager* m = Add({kSelector});
  TestEvent a("first"), b("second"), idle("never_ready");
  m->RegisterEvent(&a);
  m->RegisterEvent(&idle);
  m->RegisterEvent(&b);
  // b is made ready before a, so an order of readiness would give "second" first; the expected
  // order follows the registrations.
  b.SetProperty("x", 1);
  b.SetDataReady(true);
  a.SetProperty("y", true);
  a.SetDataReady(true);
  EXPECT_TRUE(AnalyticsService::Get().Calls().empty());

  Frame();
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(AnalyticsService::Get().Calls()[1].properties.at("x"), PropertyValue(1));
  EXPECT_FALSE(a.DataReady());
  EXPECT_TRUE(a.Data().empty());
  // Sending empties an event but leaves it registered, so all three entries remain.
  EXPECT_EQ(m->RegisteredEvents().size(), 3u);

  // The same object can be filled and sent again.
  a.SetProperty("y", false);
  a.SetDataReady(true);
  Frame();
  EXPECT_EQ(SentNames().size(), 3u);
}

TEST_F(AnalyticsTest, AnEventRegisteredTwiceIsSentOncePerReadiness) {
  AnalyticsManager* m = Add({kSelector});
  TestEvent e("twice");
  m->RegisterEvent(&e);
  m->RegisterEvent(&e);
  e.SetDataReady(true);
  Frame();
  // The first of the two entries sends and resets e, so the second sees it not ready.
  EXPECT_EQ(SentNames().size(), 1u);
  m->UnregisterEvent(&e);
  EXPECT_EQ(m->RegisteredEvents().size(), 1u);
}

TEST_F(AnalyticsTest, WithoutTheSelectorReadyEventsAreResetUnsentAndSilently) {
  AnalyticsManager* m = Add({kMobile});
  TestEvent e("dropped");
  m->RegisterEvent(&e);
  e.SetProperty("k", 1);
  e.SetDataReady(true);
  engine::LogCapture log;
  // The manager empties e here without calling the service, and PrintResult is not reached, hence
  // no log line.
  Frame();
  EXPECT_TRUE(AnalyticsService::Get().Calls().empty());
  EXPECT_FALSE(e.DataReady());
  EXPECT_TRUE(e.Data().empty());
  EXPECT_TRUE(log.Lines().empty());

  // Although the app is marked mobile, the pause returns early with sending off, before the
  // session is announced.
  engine::World::Get().SetPaused(true);
  EXPECT_TRUE(sessions.empty());
}

TEST_F(AnalyticsTest, AnEventWithoutNameWarnsAtEveryStepAndStaysReady) {
  AnalyticsManager* m = Add({kSelector});
  TestEvent e("");
  m->RegisterEvent(&e);
  e.SetProperty("k", 1);
  e.SetDataReady(true);
  engine::LogCapture log;
  // Each frame holds one physics step here, so two frames give two warnings; the early return
  // skips the reset, and e keeps its flag and property.
  Frames(2);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "CustomEvent::SendData: eventName is empty!"));
  EXPECT_TRUE(e.DataReady());
  EXPECT_EQ(e.Data().size(), 1u);
  EXPECT_TRUE(AnalyticsService::Get().Calls().empty());
}

TEST_F(AnalyticsTest, PauseReportsTheSessionAndFlushesWhatItMadeReady) {
  AnalyticsManager* m = Add({kSelector, kMobile});
  TestEvent pending("pending"), session("session");
  m->RegisterEvent(&pending);
  m->RegisterEvent(&session);
  // Ready before the pause with no frame run in between, so only the pause's own check can send
  // it.
  pending.SetDataReady(true);
  // Fills the event while "SessionEnded" is being raised. MobilePause checks for ready events
  // after the notification, so this one still leaves in the same pause.
  Callback<std::string> fill([&](const std::string& s) {
    session.SetProperty("length", s);
    session.SetDataReady(true);
  });
  engine::Connection filling = Notifications<std::string>::Connect("SessionEnded", fill);

  clock->AdvanceSeconds(12.5);
  engine::World::Get().SetPaused(true);

  EXPECT_EQ(sessions, (std::vector<std::string>{"12.5"}));
  ASSERT_EQ(SentNames(), (std::vector<std::string>{"pending", "session"}));
  EXPECT_EQ(AnalyticsService::Get().Calls()[1].properties.at("length"), PropertyValue("12.5"));
}

TEST_F(AnalyticsTest, QuitAfterResumeReportsTheTimeSinceTheResume) {
  Add({kSelector, kMobile});
  clock->AdvanceSeconds(100);
  // The first session ends at 100 s. The resume at 150 s sets a new start, and the quit at 153 s
  // gives 3; without the restart it would read 153.
  engine::World::Get().SetPaused(true);
  clock->AdvanceSeconds(50);
  engine::World::Get().SetPaused(false);
  clock->AdvanceSeconds(3);
  engine::World::Get().Quit();
  EXPECT_EQ(sessions, (std::vector<std::string>{"100", "3"}));
}

TEST_F(AnalyticsTest, ASessionLastsAsLongAsItLastedWhateverTheWallClockDoes) {
  Add({kSelector, kMobile});
  clock->AdvanceSeconds(4);
  // Measured on local time, the first session would read 4 + 7200 + 6 = 7210 seconds; the
  // monotonic clock gives 10.
  clock->SetLocalOffsetMinutes(120);  // a trip across a time zone
  clock->AdvanceSeconds(6);
  engine::World::Get().SetPaused(true);
  engine::World::Get().SetPaused(false);
  clock->AdvanceSeconds(10);
  // On the wall clock the second session would come out as 10 - 40 = -30 seconds.
  clock->SetUtcNowUnixMs(clock->UtcNowUnixMs() - 40'000);  // the clock is set back
  engine::World::Get().SetPaused(true);
  EXPECT_EQ(sessions, (std::vector<std::string>{"10", "10"}));
}

TEST_F(AnalyticsTest, OffMobilePauseAndResumeDoNothingButQuitStillReports) {
  AnalyticsManager* m = Add({kSelector});
  TestEvent e("e");
  m->RegisterEvent(&e);
  e.SetDataReady(true);
  clock->AdvanceSeconds(4);
  // Without the mobile selector the pause reaches neither the notification nor the check, so e
  // waits, still ready, for the quit.
  engine::World::Get().SetPaused(true);
  EXPECT_TRUE(sessions.empty());
  EXPECT_TRUE(AnalyticsService::Get().Calls().empty());
  engine::World::Get().SetPaused(false);
  clock->AdvanceSeconds(1);
  engine::World::Get().Quit();
  // 4 + 1 = 5: the resume did not move the start.
  EXPECT_EQ(sessions, (std::vector<std::string>{"5"}));
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"e"}));
}

TEST_F(AnalyticsTest, EachResultOfTheServiceIsLoggedAsItsOwnLine) {
  const std::string prefix = "ZelvoAnalytics (" + kSelector + "): ";
  const std::string name = AnalyticsService::Get().DisplayName();
  // WriteFailed has no row, as PrintResult writes no line for it; the full-disk test below covers
  // it.
  struct Case {
    AnalyticsResult result;
    engine::LogLevel level;
    std::string text;
  } cases[] = {
      {AnalyticsResult::Ok, engine::LogLevel::Info, "Analytics correctly sent"},
      {AnalyticsResult::NotInitialized, engine::LogLevel::Error, "Caution! " + name + " not initialized"},
      {AnalyticsResult::AnalyticsDisabled, engine::LogLevel::Error, "Caution! " + name + " is disabled"},
      {AnalyticsResult::TooManyItems, engine::LogLevel::Error,
       "Caution! Limit of 10 parameters per custom event reached"},
      {AnalyticsResult::SizeLimitReached, engine::LogLevel::Error,
       "Caution! Limit of 500 characters for the dictionary content per custom event reached"},
      {AnalyticsResult::TooManyRequests, engine::LogLevel::Error,
       "Caution! Limit of 100 custom events per hour per user reached"},
      {AnalyticsResult::InvalidData, engine::LogLevel::Error, "Caution! Invalid argument type"},
      {AnalyticsResult::UnsupportedPlatform, engine::LogLevel::Error,
       "Caution! This platform doesn't support Analytics"},
  };
  AnalyticsManager* m = Add({kSelector});
  TestEvent e("e");
  m->RegisterEvent(&e);
  for (const Case& c : cases) {
    AnalyticsService::Get().ScriptResult(c.result);
    e.SetDataReady(true);
    // A fresh capture per case, so the count of one line holds for each result alone.
    engine::LogCapture log;
    Frame();
    ASSERT_EQ(log.Lines().size(), 1u) << c.text;
    EXPECT_EQ(log.Lines()[0].level, c.level) << c.text;
    EXPECT_EQ(log.Lines()[0].text, prefix + c.text);
    EXPECT_FALSE(e.DataReady()) << "reset after any result, not retried";
  }
}

TEST_F(AnalyticsTest, SentEventsAreAppendedToTheEventFileOneLineEach) {
  AnalyticsManager* m = Add({kSelector});
  TestEvent e("gift_opened");
  m->RegisterEvent(&e);
  // The second round refills the event that the first send emptied, which is why both properties
  // are set again.
  for (int i = 0; i < 2; ++i) {
    e.SetProperty("count", i);
    e.SetProperty("first", i == 0);
    e.SetDataReady(true);
    Frame();
  }
  std::ifstream in(dataDir / "analytics" / "events.jsonl");
  std::vector<nlohmann::json> lines;
  // Parsing each line on its own proves that a line is a complete JSON document; parse throws
  // otherwise.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["name"], "gift_opened");
  EXPECT_EQ(lines[1]["properties"]["count"], 1);
  EXPECT_EQ(lines[1]["properties"]["first"], false);
}

TEST_F(AnalyticsTest, AnEventTheFullDiskDidNotTakeIsLoggedAsLostNotAsSent) {
  AnalyticsService::Get().SetLogFile("/dev/full");  // every write: no space left
  AnalyticsManager* m = Add({kSelector});
  TestEvent e("gift_opened");
  m->RegisterEvent(&e);
  e.SetProperty("count", 1);
  e.SetDataReady(true);
  engine::LogCapture log;
  Frame();
  // PrintResult stays silent on WriteFailed, so the errors expected below come from the service.
  EXPECT_FALSE(log.Contains("Analytics correctly sent"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the event \"gift_opened\" could not be written"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No space left on device"));
  ASSERT_EQ(AnalyticsService::Get().Calls().size(), 1u);
  EXPECT_EQ(AnalyticsService::Get().Calls()[0].result, AnalyticsResult::WriteFailed);
}

TEST_F(AnalyticsTest, AnEventDestroyedWhileRegisteredLeavesTheList) {
  AnalyticsManager* m = Add({kSelector});
  auto e = std::make_unique<TestEvent>("short_lived");
  m->RegisterEvent(e.get());
  e->SetDataReady(true);
  // The destructor strikes the event from the list of every live manager.
  e.reset();
  EXPECT_TRUE(m->RegisteredEvents().empty());
  // With a leftover entry this step would read a destroyed event.
  Frame();
  EXPECT_TRUE(AnalyticsService::Get().Calls().empty());
}

TEST_F(AnalyticsTest, TransactionsAreReportedOnlyWhenSendingIsOn) {
  AnalyticsManager* off = Add({kMobile});
  off->Transaction("pack1", 1.99, "USD", "receipt", "sig");
  EXPECT_TRUE(AnalyticsService::Get().Calls().empty());
  Game::RemoveManager<AnalyticsManager>();

  AnalyticsManager* on = Add({kSelector});
  engine::LogCapture log;
  on->Transaction("pack1", 1.99, "USD", "receipt", "sig");
  ASSERT_EQ(AnalyticsService::Get().Calls().size(), 1u);
  const auto& call = AnalyticsService::Get().Calls()[0];
  EXPECT_EQ(call.kind, AnalyticsService::Call::Kind::Transaction);
  EXPECT_EQ(call.properties.at("usingPurchasingService"), PropertyValue(false));
  EXPECT_EQ(call.properties.at("price"), PropertyValue(1.99));
  EXPECT_TRUE(log.Contains("Analytics correctly sent"));
}

TEST_F(AnalyticsTest, DeInitializeEmptiesTheListButLeavesTheEvents) {
  AnalyticsManager* m = Add({kSelector});
  TestEvent e("kept");
  m->RegisterEvent(&e);
  e.SetProperty("k", 1);
  m->DeInitialize();
  EXPECT_FALSE(m->Initialized());
  EXPECT_TRUE(m->RegisteredEvents().empty());
  // The property set before is still there: the list was emptied, not its events.
  EXPECT_EQ(e.Data().size(), 1u);
}

TEST(AnalyticsSecondsText, WritesTheShortestRoundTripForm) {
  EXPECT_EQ(AnalyticsManager::SecondsText(12.5), "12.5");
  // A whole number carries no decimal point, and 0.1 comes out as typed although the double only
  // approximates it.
  EXPECT_EQ(AnalyticsManager::SecondsText(3), "3");
  EXPECT_EQ(AnalyticsManager::SecondsText(0.1), "0.1");
}

}  // namespace
}  // namespace Zelvo::Analytics
