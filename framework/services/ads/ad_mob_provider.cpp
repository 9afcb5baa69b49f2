/*
 * Loads and shows an interstitial and a rewarded video, and reports how they ended. Configuration
 * stores the ad units and requests the first interstitial; a rewarded video has to be requested
 * separately. Library callbacks leave flags, queued debug text and the reward behind, and
 * ManagerUpdate later picks up the flags and the text to raise events and write the log. The
 * reward itself stays under its own mutex until TakeRewardProof removes it.
 */
#include "framework/services/ads/ad_mob_provider.h"

#include <sstream>
#include <utility>

#include "engine/app/log.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"
#include "framework/services/parameter_text.h"
#include "framework/services/ads/ads_manager.h"

namespace Zelvo::Ads {

namespace {

// The pointer form of any_cast matches the exact type and gives null otherwise, so each integer
// width has its own test. An unsupported type becomes an empty string rather than being dropped,
// which keeps the positions that rewardedAd indexes.
std::string TextForm(const std::any& a) {
  if (auto text = ParameterText(a)) return *text;
  if (auto* i = std::any_cast<int>(&a)) return std::to_string(*i);
  if (auto* l = std::any_cast<long>(&a)) return std::to_string(*l);
  if (auto* ll = std::any_cast<long long>(&a)) return std::to_string(*ll);
  if (auto* b = std::any_cast<bool>(&a)) return *b ? "True" : "False";
  return {};
}

// Default stream formatting prints 10.0 as 10, where std::to_string would print 10.000000.
std::string AmountText(double amount) {
  std::ostringstream out;
  out << amount;
  return out.str();
}

}  // namespace

AdMobProvider::AdMobConfig::AdMobConfig(std::string id, int rewarded,
                                        const std::vector<std::any>& placementsName)
    : appID(std::move(id)), rewardedAd(rewarded) {
  for (const std::any& p : placementsName) placementIDs.push_back(TextForm(p));
}

AdMobProvider::~AdMobProvider() { Unhook(); }

void AdMobProvider::Unhook() {
  // Both waits for a callback that is running on the library's thread, so
  // none can reach this object once it is gone.
  interstitial.reset();
  // The video is the library's shared instance, not owned here, so it is detached with empty
  // handlers instead of being destroyed.
  if (rewardBasedVideo) rewardBasedVideo->SetEvents({});
}

void AdMobProvider::Initialize(const Parameters& parameters) {
  engine::Log::Info("AdMobProvider::Initialize()");
  Manager::Initialize(parameters);
}

void AdMobProvider::DeInitialize() {
  engine::Log::Info("AdMobProvider::DeInitialize()");
  Manager::DeInitialize();
}

void AdMobProvider::InitAdMobManager(const AdMobConfig& config) {
  appID = config.appID;
  placementIDs = config.placementIDs;
  rewardedAd = config.rewardedAd;
  platform::MobileAds::Initialize(appID);
  platform::MobileAds::SetiOSAppPauseOnBackground(true);
  // LoadAd reads placementIDs, so it has to come after the fields are set.
  LoadAd();
}

void AdMobProvider::QueueDebug(std::string text) {
  std::lock_guard lock(debugMutex_);
  debugQueue_.push_back(std::move(text));
}

void AdMobProvider::FlushDebug() {
  std::vector<std::string> batch;
  {
    std::lock_guard lock(debugMutex_);
    // Swapping the queue out keeps the lock short: the lines are logged after it is released, so
    // library threads can go on queueing.
    batch.swap(debugQueue_);
  }
  for (const auto& line : batch) DebugLog::Log(line);
}

void AdMobProvider::LoadAd() {
  // The old ad goes first, so with no unit configured IsAdLoaded gives false instead of answering
  // for a stale ad.
  interstitial.reset();
  if (placementIDs.empty()) {
    engine::Log::Error("AdMobProvider::LoadAd: no interstitial ad unit is configured");
    return;
  }
  interstitial = std::make_unique<platform::InterstitialAd>(placementIDs[0]);
  platform::InterstitialAd::Events events;
  events.onAdFailedToLoad = [this](const std::string& message) {
    QueueDebug("HandleFailedToReceiveAd event received with message: " + message);
    videoFailed = true;
  };
  events.onAdOpening = [] {};
  events.onAdClosed = [this] { videoEnded = true; };
  // Handlers go in before the request, so an early answer is not missed.
  interstitial->SetEvents(std::move(events));
  interstitial->LoadAd(platform::AdRequest::Build());
}

bool AdMobProvider::IsAdLoaded() { return interstitial && interstitial->IsLoaded(); }

void AdMobProvider::PlayAd() {
  if (IsAdLoaded()) interstitial->Show();
}

void AdMobProvider::LoadRewardedAd() {
  engine::Log::Info("A: " + (rewardBasedVideo ? rewardBasedVideo->ToString() : std::string()));
  rewardBasedVideo = &platform::RewardBasedVideoAd::Instance();
  engine::Log::Info("B: " + rewardBasedVideo->ToString());
  platform::RewardBasedVideoAd::Events events;
  events.onAdFailedToLoad = [this](const std::string& message) {
    // Unlike a failed interstitial load, this sets no flag, so no event follows until someone
    // tries to play.
    QueueDebug("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
  };
  events.onAdRewarded = [this](const platform::Reward& reward) {
    QueueDebug("HandleRewardBasedVideoRewarded event received for " + AmountText(reward.amount) +
               " " + reward.type);
    {
      // The proof is stored before the flag is set, so a listener to the completion event can
      // already take it.
      std::lock_guard lock(rewardMutex_);
      rewardProof_ = reward;
    }
    rewardVideoSeen = true;
  };
  events.onAdClosed = [this] { rewardVideoEnded = true; };
  rewardBasedVideo->SetEvents(std::move(events));
  // With two units, indexes 0 and 1 pass; -1 or 5 is logged and nothing is requested.
  if (rewardedAd < 0 || static_cast<std::size_t>(rewardedAd) >= placementIDs.size()) {
    engine::Log::Error("AdMobProvider::LoadRewardedAd: no rewarded ad unit at index " +
                       std::to_string(rewardedAd));
    return;
  }
  rewardBasedVideo->LoadAd(platform::AdRequest::Build(), placementIDs[rewardedAd]);
}

bool AdMobProvider::IsRewardedAdLoaded() {
  engine::Log::Info("C: " + (rewardBasedVideo ? rewardBasedVideo->ToString() : std::string()));
  return rewardBasedVideo && rewardBasedVideo->IsLoaded();
}

void AdMobProvider::PlayRewardedAd() {
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
    // A reward left over from an earlier ad must not pay this one.
    rewardVideoSeen = false;
    {
      std::lock_guard lock(rewardMutex_);
      rewardProof_.reset();
    }
    framesWaitedForReward = 0;
    rewardBasedVideo->Show();
  } else {
    // The flag defers the failure event to ManagerUpdate, so it is not raised inside this call.
    videoFailed = true;
  }
}

void AdMobProvider::ManagerUpdate() {
  Manager::ManagerUpdate();
  FlushDebug();
  // exchange reads and clears the flag in one step, so a callback setting it meanwhile is not
  // lost. Returning after an event leaves the other flags set for later frames: failure first,
  // then interstitial close, then rewarded close.
  if (videoFailed.exchange(false)) {
    Notifications<>::Invoke(AdsManager::Event_FailedAdLoad);
    return;
  }
  if (videoEnded.exchange(false)) {
    Notifications<bool>::Invoke(AdsManager::Event_AdCompleted, true);
    return;
  }
  // Only read, not cleared: the close must stay pending while its reward may still arrive.
  if (!rewardVideoEnded.load()) return;
  // The reward may be reported just after the close: give it a few frames.
  if (rewardVideoSeen.exchange(false)) {
    rewardVideoEnded = false;
    framesWaitedForReward = 0;
    Notifications<bool>::Invoke(AdsManager::Event_RewardedAdCompleted, true);
  } else if (++framesWaitedForReward > kLateRewardFrames) {
    // With kLateRewardFrames at 5, the sixth frame that finds the close without a reward gives up
    // and reports false.
    rewardVideoEnded = false;
    framesWaitedForReward = 0;
    Notifications<bool>::Invoke(AdsManager::Event_RewardedAdCompleted, false);
  }
}

void AdMobProvider::ManagerPause(bool paused) { Manager::ManagerPause(paused); }

std::optional<platform::Reward> AdMobProvider::TakeRewardProof() {
  std::lock_guard lock(rewardMutex_);
  // Moves the proof out and leaves none, so a second call returns nothing.
  return std::exchange(rewardProof_, std::nullopt);
}

}  // namespace Zelvo::Ads
