#pragma once
// The ads service: holds the ad providers (the ad network's provider alone
// in this game) and plays an interstitial or a rewarded video from one of
// them, chosen at random or by weight.

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/bus_event.h"
#include "framework/core/manager.h"
#include "framework/services/ads/ad_mob_provider.h"
#include "framework/services/ads/ad_provider.h"

namespace Zelvo::Ads {

class AdsManager : public Manager {
 public:
  static constexpr EventName<"Ads_AdStarted"> Event_AdStarted{};  // never raised
  static constexpr BusEvent<"Ads_AdCompleted", bool> Event_AdCompleted{};
  // True when the reward came before the video closed.
  static constexpr BusEvent<"Ads_RewardedAdCompleted", bool> Event_RewardedAdCompleted{};
  static constexpr BusEvent<"Ads_LoadFailed"> Event_FailedAdLoad{};

  AdsManager() { _services.reserve(4); }

  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  // Adds the ad network's provider to the root object and starts it.
  void SetAdMobConfig(std::string appId, int rewarded, const std::vector<std::any>& placements);
  // Null before SetAdMobConfig.
  AdMobProvider* GetAdMobProvider() const { return _admob.Get(); }

  // Each plays from the first provider picked that has an ad ready. Every
  // provider is tried at most once; unready ones are asked to load. When
  // none is ready the call returns false at once and "Ads_LoadFailed" is
  // raised.
  bool PlayAd();
  bool PlayRewardedAd();
  bool PlayAdProbArray(const std::vector<float>& weights);
  bool PlayRewardedAdProbArray(const std::vector<float>& weights);

  // For tests and for services built on other networks. A provider that is
  // an engine object is skipped once destroyed.
  void AddProvider(IAdProvider* provider);
  // The providers still alive, in the order added.
  std::vector<IAdProvider*> Providers() const;

 private:
  enum class Kind { Interstitial, Rewarded };
  struct Entry {
    IAdProvider* provider;
    engine::ObjectId owner;  // none for a provider that is no engine object
  };
  bool Play(Kind kind, const std::vector<float>* weights);

  engine::Ref<AdMobProvider> _admob;
  AdMobProvider::AdMobConfig _admobConfig;
  std::vector<Entry> _services;
};

}  // namespace Zelvo::Ads
