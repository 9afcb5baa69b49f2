#pragma once
// What the ads service asks of each ad network it can show from.

namespace Zelvo::Ads {

class IAdProvider {
 public:
  virtual ~IAdProvider() = default;
  virtual bool IsAdLoaded() = 0;
  virtual bool IsRewardedAdLoaded() = 0;
  virtual void PlayAd() = 0;
  virtual void PlayRewardedAd() = 0;
  virtual void LoadAd() = 0;
  virtual void LoadRewardedAd() = 0;
};

}  // namespace Zelvo::Ads
