/*
 * Drives the ads service and its ad network provider through a scriptable network, then checks
 * which bus events come out and on which frame. Most tests hold the network's callbacks back until
 * they deliver them, so the order of closes, rewards and frames is exact; two let callbacks arrive
 * from other threads. The last tests use fake providers to check how one is picked.
 */
#include "framework/services/ads/ads_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/debug_log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/testing/vendor_test_support.h"
#include "platform/ad_network.h"

#include <nlohmann/json.hpp>

namespace Zelvo::Ads {
namespace {

using platform::AdKind;
using platform::AdNetwork;

// Unit 0 serves the interstitial; the fixture passes index 1 for the rewarded video.
const std::vector<std::any> kUnits{std::string("unit-interstitial"), std::string("unit-rewarded")};

struct AdsTest : Testing::VendorServiceTest {
  std::vector<std::string> events;  // in order raised
  AdsManager* ads = nullptr;
  std::vector<engine::Connection> heard;  // the listeners above, removed with the fixture

  void SetUp() override {
    VendorServiceTest::SetUp();
    // Callbacks now wait until a test runs them, so frames can be placed between a request and its
    // answer.
    AdNetwork::Get().SetManualDelivery(true);
    heard.push_back(Notifications<bool>::Connect("Ads_AdCompleted", Callback<bool>([this](bool v) {
                                                  // Each event is recorded with its value, so one
                                                  // comparison checks order, outcome and duplicates.
                                                  events.push_back(std::string("AdCompleted:") + (v ? "true" : "false"));
                                                })));
    heard.push_back(Notifications<bool>::Connect("Ads_RewardedAdCompleted", Callback<bool>([this](bool v) {
                                                  events.push_back(std::string("Rewarded:") + (v ? "true" : "false"));
                                                })));
    heard.push_back(Notifications<>::Connect("Ads_LoadFailed", Callback<>([this] { events.push_back("LoadFailed"); })));
    ads = Game::AddManager<AdsManager>();
  }

  AdMobProvider* Configure() {
    ads->SetAdMobConfig("app-1", 1, kUnits);
    return ads->GetAdMobProvider();
  }
  static void Deliver() { AdNetwork::Get().RunPending(); }

  // A provider with both kinds loaded.
  AdMobProvider* Ready() {
    AdMobProvider* p = Configure();
    // Configure has already requested the interstitial, so only the rewarded video needs asking
    // for; one delivery then answers both.
    p->LoadRewardedAd();
    Deliver();
    EXPECT_TRUE(p->IsAdLoaded());
    EXPECT_TRUE(p->IsRewardedAdLoaded());
    return p;
  }

  // Lists the units of one request kind, such as Load or Show, in the order the network recorded
  // them.
  static std::vector<std::string> Units(const char* kind) {
    std::vector<std::string> out;
    for (const auto& r : AdNetwork::Get().Requests())
      if (r.kind == kind) out.push_back(r.id);
    return out;
  }
};

TEST(AdMobConfigTest, KeepsTheTextOfEachUnitInOrder) {
  // The three units are a std::string, a string literal and an int, so different branches of the
  // text conversion are used.
  AdMobProvider::AdMobConfig config("app", 1, {std::string("a"), "b", 42});
  EXPECT_EQ(config.appID, "app");
  EXPECT_EQ(config.rewardedAd, 1);
  EXPECT_EQ(config.placementIDs, (std::vector<std::string>{"a", "b", "42"}));
}

TEST_F(AdsTest, ConfigurationStartsTheLibraryAndLoadsTheFirstInterstitial) {
  EXPECT_EQ(ads->GetAdMobProvider(), nullptr);
  AdMobProvider* p = Configure();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Game::GetManager<AdMobProvider>(), p);
  EXPECT_TRUE(p->Initialized());
  EXPECT_EQ(AdNetwork::Get().AppId(), "app-1");
  EXPECT_TRUE(AdNetwork::Get().PausesOnBackground());
  EXPECT_EQ(ads->Providers().size(), 1u);

  // Up to here only the interstitial was requested; this call adds the unit at index 1.
  p->LoadRewardedAd();
  EXPECT_EQ(Units("Load"), (std::vector<std::string>{"unit-interstitial", "unit-rewarded"}));
}

TEST_F(AdsTest, AShownInterstitialIsReportedOnTheFrameAfterItsClose) {
  AdMobProvider* p = Ready();
  p->PlayAd();
  EXPECT_FALSE(p->IsAdLoaded());
  // The ad is on show but its close is still undelivered, so this frame has nothing to report.
  Frame();
  EXPECT_TRUE(events.empty()) << "nothing before the close";
  Deliver();
  EXPECT_TRUE(events.empty()) << "callbacks only set flags";
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"AdCompleted:true"}));
  // Further frames must stay silent, because reporting the close also cleared its flag.
  Frames(3);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(AdsTest, PlayAdWithNothingReadyDoesNothing) {
  AdMobProvider* p = Configure();  // load not answered yet
  p->PlayAd();
  // The load is answered only after the play call. The earlier call must not be remembered and
  // show the ad now.
  Deliver();
  Frames(2);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(Units("Show").empty());
}

TEST_F(AdsTest, AFailedInterstitialLoadRaisesLoadFailedAndLeavesItUnready) {
  AdNetwork::Get().ScriptLoad(AdKind::Interstitial, {false, "No fill"});
  std::vector<std::string> debug;
  // The message is queued by the callback and reaches this sink during the frame, when the
  // provider flushes its queue.
  DebugLog::SetSink([&](DebugLog::Kind, std::string_view s) { debug.emplace_back(s); });
  AdMobProvider* p = Configure();
  Deliver();
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"LoadFailed"}));
  EXPECT_FALSE(p->IsAdLoaded());
  EXPECT_EQ(debug, (std::vector<std::string>{"HandleFailedToReceiveAd event received with message: No fill"}));
  // The sink refers to the local debug vector, so it must come off before the test returns.
  DebugLog::SetSink({});
}

// Two flags are raised before any frame runs, so the first frame must report the one with priority
// and the second the other.
TEST_F(AdsTest, OneEventPerFrameInPriorityOrder) {
  struct Case {
    const char* what;
    bool failInterstitialReload;
    std::vector<std::string> frame1, frame2;
  } cases[] = {
      {"closes of both kinds", false, {"AdCompleted:true"}, {"Rewarded:true"}},
      {"a failed load and a close", true, {"LoadFailed"}, {"AdCompleted:true"}},
  };
  for (const Case& c : cases) {
    events.clear();
    // Both managers are replaced so that no flag or provider carries over from the case before;
    // the ads pointer has to be fetched again.
    Game::RemoveManager<AdMobProvider>();
    Game::RemoveManager<AdsManager>();
    ads = Game::AddManager<AdsManager>();
    AdMobProvider* p = Ready();
    p->PlayAd();
    if (c.failInterstitialReload) {
      Deliver();  // the close
      // Scripted after Ready has finished, because its own loads must succeed. The reload then
      // fails while the earlier close is still unreported.
      AdNetwork::Get().ScriptLoad(AdKind::Interstitial, {false, "No fill"});
      p->LoadAd();
    } else {
      p->PlayRewardedAd();
    }
    Deliver();
    Frame();
    EXPECT_EQ(events, c.frame1) << c.what;
    events.clear();
    Frame();
    EXPECT_EQ(events, c.frame2) << c.what;
  }
}

// Covers a reward before the close, no reward, and a reward one frame after the close. Each case
// must give exactly one event.
TEST_F(AdsTest, RewardedAdsPayOnlyTheAdThatWasWatched) {
  using Show = AdNetwork::ShowScript;
  struct Case {
    const char* what;
    Show show;
    std::string expected;
  } cases[] = {
      {"watched to the end", {true, false}, "Rewarded:true"},
      {"closed early", {false, false}, "Rewarded:false"},
      {"reward reported just after the close", {true, true}, "Rewarded:true"},
  };
  AdMobProvider* p = Configure();
  for (const Case& c : cases) {
    events.clear();
    p->LoadRewardedAd();
    Deliver();
    AdNetwork::Get().ScriptShow(AdKind::RewardedVideo, c.show);
    p->PlayRewardedAd();
    // Deliver up to the close, then let a frame pass before anything later.
    while (AdNetwork::Get().PendingCount() > (c.show.rewardAfterClose ? 1u : 0u)) AdNetwork::Get().RunNext();
    // The close is seen here. In the late case its reward is still pending, so the provider starts
    // counting instead of reporting false.
    Frame();
    Deliver();
    // For the early close the frame above counted 1, so the fifth of these six reaches 6 and
    // reports false. In the other cases the spare frames would expose a second event.
    Frames(AdMobProvider::kLateRewardFrames + 1);
    EXPECT_EQ(events, (std::vector<std::string>{c.expected})) << c.what;
  }
}

TEST_F(AdsTest, AWatchedAdLeavesTheNetworksSignedRewardOnce) {
  // A predictable signer lets the test check that the signature covers exactly the data handed
  // out.
  AdNetwork::Get().SetRewardSigning([](std::string_view data) { return "signed:" + std::string(data); });
  AdMobProvider* p = Configure();
  p->LoadRewardedAd();
  Deliver();
  p->PlayRewardedAd();
  Deliver();
  Frame();
  ASSERT_EQ(events, (std::vector<std::string>{"Rewarded:true"}));
  auto proof = p->TakeRewardProof();
  ASSERT_TRUE(proof.has_value());
  const auto data = nlohmann::json::parse(proof->signedData);
  EXPECT_EQ(data["adUnitId"], "unit-rewarded");
  EXPECT_EQ(data["rewardId"].get<std::string>().rfind("reward-", 0), 0u);
  EXPECT_EQ(proof->signature, "signed:" + proof->signedData);
  EXPECT_FALSE(data.contains("userId"));
  // The first call emptied the stored proof, so the same reward cannot be taken twice.
  EXPECT_FALSE(p->TakeRewardProof().has_value());
  // Each reward is named once, and names the viewer the app set.
  platform::RewardBasedVideoAd::Instance().SetUserId("user-7");
  // A second full round shows that the proof is replaced by a new one with its own reward id.
  p->LoadRewardedAd();
  Deliver();
  p->PlayRewardedAd();
  Deliver();
  Frame();
  const auto next = nlohmann::json::parse(p->TakeRewardProof()->signedData);
  EXPECT_NE(next["rewardId"], data["rewardId"]);
  EXPECT_EQ(next["userId"], "user-7");
  platform::RewardBasedVideoAd::Instance().SetUserId("");
  // The signer was set on the shared network object, so it is taken off again before other tests
  // run.
  AdNetwork::Get().SetRewardSigning(nullptr);
}

TEST_F(AdsTest, ARewardArrivingTooLateDoesNotPayTheNextAd) {
  AdMobProvider* p = Configure();
  p->LoadRewardedAd();
  Deliver();
  AdNetwork::Get().ScriptShow(AdKind::RewardedVideo, {true, true});
  p->PlayRewardedAd();
  while (AdNetwork::Get().PendingCount() > 1) AdNetwork::Get().RunNext();
  // Six frames without a reward use up the wait, so the ad is reported as unrewarded before the
  // stray reward is delivered.
  Frames(AdMobProvider::kLateRewardFrames + 1);
  Deliver();  // the stray reward
  EXPECT_EQ(events, (std::vector<std::string>{"Rewarded:false"}));

  events.clear();
  p->LoadRewardedAd();
  Deliver();
  // This ad is closed without a reward. Had PlayRewardedAd not cleared the flag left by the stray
  // one, it would be reported as rewarded.
  AdNetwork::Get().ScriptShow(AdKind::RewardedVideo, {false, false});
  p->PlayRewardedAd();
  Deliver();
  Frames(AdMobProvider::kLateRewardFrames + 1);
  EXPECT_EQ(events, (std::vector<std::string>{"Rewarded:false"}));
}

TEST_F(AdsTest, PlayingARewardedAdWithNoneReadyFailsOnTheNextFrame) {
  AdMobProvider* p = Configure();
  EXPECT_FALSE(p->IsRewardedAdLoaded()) << "before any rewarded load";
  // No rewarded video was ever requested, so the provider has none to ask and only sets its
  // failure flag.
  p->PlayRewardedAd();
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"LoadFailed"}));

  events.clear();
  AdNetwork::Get().ScriptLoad(AdKind::RewardedVideo, {false, "No fill"});
  // This failure only queues debug text; the event comes from the play call further down.
  p->LoadRewardedAd();
  Deliver();
  Frame();
  EXPECT_TRUE(events.empty()) << "a failed rewarded load raises nothing";
  p->PlayRewardedAd();
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"LoadFailed"}));
  // Neither attempt may have reached the network as a show request.
  for (const auto& r : AdNetwork::Get().Requests()) EXPECT_NE(r.kind, "Show");
}

// Callbacks run on a second thread while this one runs frames. The events must still be raised
// here, because only the frame hook raises them.
TEST_F(AdsTest, CallbacksFromAnotherThreadReachTheBusOnTheMainThread) {
  AdMobProvider* p = Ready();
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::thread::id> seenOn;
  heard.push_back(Notifications<bool>::Connect(
      "Ads_RewardedAdCompleted", Callback<bool>([&](bool) { seenOn.push_back(std::this_thread::get_id()); })));
  // Repeating the race gives different interleavings a chance to occur.
  constexpr int kRounds = 20;
  for (int i = 0; i < kRounds; ++i) {
    p->PlayRewardedAd();
    std::thread network([] { AdNetwork::Get().RunPending(); });
    while (AdNetwork::Get().PendingCount() > 0) Frame();  // frames race the callbacks
    network.join();
    // The last flags may be set after the loop's final frame, so two more frames run once the
    // thread has finished.
    Frames(2);
    p->LoadRewardedAd();
    // Joined at once, so the next video is ready before the following round plays it.
    std::thread([] { AdNetwork::Get().RunPending(); }).join();
  }
  ASSERT_EQ(seenOn.size(), static_cast<std::size_t>(kRounds));
  for (auto id : seenOn) EXPECT_EQ(id, mainThread);
  // Exactly one rewarded event per round: none lost, doubled or turned into false by the race.
  EXPECT_EQ(std::count(events.begin(), events.end(), "Rewarded:true"), kRounds);
}

TEST_F(AdsTest, TheNetworksOwnThreadDeliversWithoutHelp) {
  AdNetwork::Get().SetLatency(std::chrono::milliseconds(1));
  // Undoes the fixture's manual mode, so the network delivers by itself after the short latency.
  AdNetwork::Get().SetManualDelivery(false);
  AdMobProvider* p = Configure();
  ASSERT_TRUE(AdNetwork::Get().WaitIdle(std::chrono::seconds(10)));
  EXPECT_TRUE(p->IsAdLoaded());
  p->PlayAd();
  ASSERT_TRUE(AdNetwork::Get().WaitIdle(std::chrono::seconds(10)));
  // Even with automatic delivery the close is only a flag until a frame runs.
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"AdCompleted:true"}));
}

TEST_F(AdsTest, CallbacksForARemovedProviderAreDropped) {
  AdMobProvider* p = Ready();
  p->PlayAd();
  p->PlayRewardedAd();
  // Both ads are still open, so their closes are pending when the provider is destroyed and
  // detaches its handlers.
  Game::RemoveManager<AdMobProvider>();
  Deliver();
  Frames(2);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ads->GetAdMobProvider(), nullptr);
  EXPECT_TRUE(ads->Providers().empty());
  // With no live provider left the call fails at once. It also raises LoadFailed, which is why the
  // events are checked before it.
  EXPECT_FALSE(ads->PlayAd());
}

TEST_F(AdsTest, ARewardedIndexOutsideTheUnitsIsLoggedAndNotLoaded) {
  ads->SetAdMobConfig("app", 5, kUnits);
  engine::LogCapture log;
  ads->GetAdMobProvider()->LoadRewardedAd();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no rewarded ad unit at index 5"));
  // The one load is the interstitial's from configuration; the bad index added none.
  EXPECT_EQ(Units("Load").size(), 1u);
}

// A provider whose readiness the test decides.
struct FakeProvider : IAdProvider {
  bool ready = false;
  int plays = 0, loads = 0;
  bool IsAdLoaded() override { return ready; }
  bool IsRewardedAdLoaded() override { return ready; }
  void PlayAd() override { ++plays; }
  void PlayRewardedAd() override { ++plays; }
  void LoadAd() override { ++loads; }
  void LoadRewardedAd() override { ++loads; }
};

TEST_F(AdsTest, PlayTriesEachProviderOnceAndReportsWhenNoneIsReady) {
  FakeProvider a, b, c;
  // The fakes are not engine objects, so they carry no id to check and always count as alive.
  for (auto* f : {&a, &b, &c}) ads->AddProvider(f);
  EXPECT_FALSE(ads->PlayAd());
  EXPECT_FALSE(ads->PlayRewardedAdProbArray({1, 1, 1}));
  // Two failed calls, one uniform and one weighted, each ask every provider to load once,
  // whichever was picked first.
  for (auto* f : {&a, &b, &c}) EXPECT_EQ(f->loads, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"LoadFailed", "LoadFailed"}));

  // With only b ready, any starting pick must walk on to it and stop there.
  b.ready = true;
  EXPECT_TRUE(ads->PlayRewardedAd());
  EXPECT_EQ(b.plays, 1);
  EXPECT_EQ(a.plays + c.plays, 0);
}

TEST_F(AdsTest, WeightsChooseTheFirstProviderTriedAndBadWeightsFallBackToUniform) {
  RandomHelper::Seed(7);
  FakeProvider a, b;
  // With both ready the first one tried always plays, so the play counts show which was picked.
  a.ready = b.ready = true;
  ads->AddProvider(&a);
  ads->AddProvider(&b);
  // The weights normalise to {0, 1}, so b must be picked all 20 times.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(ads->PlayAdProbArray({0, 5}));
  EXPECT_EQ(b.plays, 20);

  engine::LogCapture log;
  // One weight for two providers is too few, and {0, 0} below has no positive sum. Each logs a
  // warning but still plays, which takes the total from 20 to 22.
  EXPECT_TRUE(ads->PlayAdProbArray({1}));
  EXPECT_TRUE(ads->PlayAdProbArray({0, 0}));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
  EXPECT_EQ(a.plays + b.plays, 22);
}

}  // namespace
}  // namespace Zelvo::Ads
