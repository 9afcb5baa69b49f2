#pragma once
// The ad provider over the ad network's library: one interstitial at a time
// and the library's shared rewarded video. The library's callbacks may come
// from any thread; they only set atomic flags, which the provider's frame
// hook turns into bus events on the main thread, at most one per frame.

#include <any>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/manager.h"
#include "framework/services/ads/ad_provider.h"
#include "platform/ad_network.h"

namespace Zelvo::Ads {

class AdMobProvider : public Manager, public IAdProvider {
 public:
  struct AdMobConfig {
    std::string appID;
    std::vector<std::string> placementIDs;
    int rewardedAd = 0;

    AdMobConfig() = default;
    // Keeps the text form of each ad unit, in order.
    AdMobConfig(std::string id, int rewarded, const std::vector<std::any>& placementsName);
  };

  // Frames a rewarded close waits for a reward that the library reports
  // just after the close.
  static constexpr int kLateRewardFrames = 5;

  ~AdMobProvider() override;

  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  void InitAdMobManager(const AdMobConfig& config);

  bool IsAdLoaded() override;
  bool IsRewardedAdLoaded() override;
  void PlayAd() override;
  void PlayRewardedAd() override;
  void LoadAd() override;
  void LoadRewardedAd() override;

  // The network's signed proof of the last rewarded video watched to its
  // end, once: what the game's backend checks before it pays a bonus.
  std::optional<platform::Reward> TakeRewardProof();

  const std::string& AppID() const { return appID; }
  const std::vector<std::string>& PlacementIDs() const { return placementIDs; }
  int RewardedAdIndex() const { return rewardedAd; }

 protected:
  void ManagerUpdate() override;
  void ManagerPause(bool paused) override;

 private:
  // Debug text built on the library's threads, handed to the silent debug
  // log from the main thread.
  void QueueDebug(std::string text);
  void FlushDebug();
  void Unhook();

  std::string appID;
  std::vector<std::string> placementIDs;
  int rewardedAd = 0;
  platform::RewardBasedVideoAd* rewardBasedVideo = nullptr;
  std::unique_ptr<platform::InterstitialAd> interstitial;
  std::atomic<bool> videoFailed{false};
  std::atomic<bool> rewardVideoSeen{false};
  std::atomic<bool> rewardVideoEnded{false};
  std::atomic<bool> videoEnded{false};
  int framesWaitedForReward = 0;

  std::mutex rewardMutex_;
  std::optional<platform::Reward> rewardProof_;

  std::mutex debugMutex_;
  std::vector<std::string> debugQueue_;
};

}  // namespace Zelvo::Ads
