/*
 * Registers ad providers and plays an ad from one of them. The four public play calls differ only
 * in ad kind and weights and all go through Play, which takes the live providers, picks a starting
 * one and walks round the list until one is ready. Unready providers met on the way are asked to
 * load, which prepares them for a later call.
 */
#include "framework/services/ads/ads_manager.h"

#include <cmath>
#include <numeric>

#include "engine/app/log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"

namespace Zelvo::Ads {

void AdsManager::Initialize(const Parameters& parameters) { Manager::Initialize(parameters); }

void AdsManager::DeInitialize() { Manager::DeInitialize(); }

void AdsManager::SetAdMobConfig(std::string appId, int rewarded,
                                const std::vector<std::any>& placements) {
  _admobConfig = AdMobProvider::AdMobConfig(std::move(appId), rewarded, placements);
  // Read before _admob is assigned: afterwards it would be set in every case that gets past the
  // null check, and the provider would never be added to the list.
  const bool known = static_cast<bool>(_admob);
  _admob = Game::AddManager<AdMobProvider>();
  if (!_admob) return;
  _admob->InitAdMobManager(_admobConfig);
  if (!known) AddProvider(_admob.Get());
}

void AdsManager::AddProvider(IAdProvider* provider) {
  if (!provider) return;
  auto* object = dynamic_cast<engine::Object*>(provider);
  _services.push_back({provider, object ? object->Id() : engine::ObjectId{}});
}

std::vector<IAdProvider*> AdsManager::Providers() const {
  std::vector<IAdProvider*> live;
  // Liveness is checked through the stored id, so a pointer to a destroyed provider is not
  // followed.
  for (const Entry& e : _services)
    if (!e.owner || engine::Object::IsAlive(e.owner)) live.push_back(e.provider);
  return live;
}

bool AdsManager::PlayAd() { return Play(Kind::Interstitial, nullptr); }
bool AdsManager::PlayRewardedAd() { return Play(Kind::Rewarded, nullptr); }
bool AdsManager::PlayAdProbArray(const std::vector<float>& weights) {
  return Play(Kind::Interstitial, &weights);
}
bool AdsManager::PlayRewardedAdProbArray(const std::vector<float>& weights) {
  return Play(Kind::Rewarded, &weights);
}

bool AdsManager::Play(Kind kind, const std::vector<float>* weights) {
  std::vector<IAdProvider*> providers = Providers();
  const int n = static_cast<int>(providers.size());
  if (n == 0) {
    engine::Log::Warning("AdsManager: no ad provider to play from");
    Notifications<>::Invoke(Event_FailedAdLoad);
    return false;
  }

  int first = -1;
  if (weights) {
    if (static_cast<int>(weights->size()) < n) {
      engine::Log::Warning("AdsManager: fewer weights than providers; picking uniformly");
    } else {
      // Weights match the live providers by position, and extras are ignored. With two providers
      // {0, 5} becomes {0, 1}.
      std::vector<float> normalised(weights->begin(), weights->begin() + n);
      const float sum = std::accumulate(normalised.begin(), normalised.end(), 0.0f);
      // The sum is the divisor, so zero, infinity and NaN are turned away here.
      if (sum > 0 && std::isfinite(sum)) {
        for (float& w : normalised) w /= sum;
        first = RandomHelper::DiceWithWeights(normalised);
      } else {
        engine::Log::Warning("AdsManager: weights do not add up to a positive sum; picking uniformly");
      }
    }
  }
  // Covers missing or rejected weights as well as a weighted pick outside the list.
  if (first < 0 || first >= n) first = RandomHelper::IntInterval(0, n);

  // Each provider once, starting from the pick: a load only completes in a
  // later frame, so waiting here would never end.
  for (int step = 0; step < n; ++step) {
    // The modulo wraps the walk: three providers starting at 2 are tried as 2, 0, 1.
    IAdProvider* p = providers[(first + step) % n];
    if (kind == Kind::Interstitial) {
      if (p->IsAdLoaded()) {
        p->PlayAd();
        return true;
      }
      p->LoadAd();
    } else {
      if (p->IsRewardedAdLoaded()) {
        p->PlayRewardedAd();
        return true;
      }
      p->LoadRewardedAd();
    }
  }
  Notifications<>::Invoke(Event_FailedAdLoad);
  return false;
}

}  // namespace Zelvo::Ads
