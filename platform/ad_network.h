#pragma once
// Stand-in for an ad network's mobile library: interstitial ads and the
// library's one shared rewarded-video object, each with load, is-loaded and
// show. Everything the network reports arrives through the ad's callbacks,
// which run on the network's own delivery thread (or, in manual mode, on
// whichever thread calls RunPending), some time after the request.
//
// Tests script fills and viewer behaviour (watched to the end or closed
// early, reward before or after the close) and read back every request.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

enum class AdKind { Interstitial, RewardedVideo };

struct AdRequest {
  static AdRequest Build() { return {}; }
};

struct Reward {
  std::string type = "Reward";
  double amount = 1;
  // The network's proof that it paid this reward, for the app's backend:
  // JSON text naming the reward once ("rewardId", "adUnitId", "rewardType",
  // "rewardAmount", "timeMs", and "userId" when the app set one) and its
  // Base64 Ed25519 signature by the network's key. The signature is empty
  // when the network signs nothing.
  std::string signedData;
  std::string signature;
};

class MobileAds {
 public:
  static void Initialize(std::string_view appId);
  static void SetiOSAppPauseOnBackground(bool pause);
};

namespace detail {
struct AdState;
}

class InterstitialAd {
 public:
  struct Events {
    std::function<void()> onAdLoaded;
    std::function<void(const std::string& message)> onAdFailedToLoad;
    std::function<void()> onAdOpening;
    std::function<void()> onAdClosed;
    std::function<void()> onAdLeavingApplication;
  };

  explicit InterstitialAd(std::string unitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  // Replaces the callbacks. Once it returns, no earlier callback is running
  // or will run. Callbacks must not call SetEvents or Destroy themselves.
  void SetEvents(Events events);
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  void Show();
  // Unhooks every callback; the ad can no longer load or show.
  void Destroy();
  const std::string& UnitId() const;

 private:
  std::shared_ptr<detail::AdState> state_;
};

class RewardBasedVideoAd {
 public:
  struct Events {
    std::function<void()> onAdLoaded;
    std::function<void(const std::string& message)> onAdFailedToLoad;
    std::function<void()> onAdOpening;
    std::function<void()> onAdStarted;
    std::function<void(const Reward& reward)> onAdRewarded;
    std::function<void()> onAdClosed;
    std::function<void()> onAdLeavingApplication;
  };

  // The library's one shared instance.
  static RewardBasedVideoAd& Instance();

  // As InterstitialAd::SetEvents.
  void SetEvents(Events events);
  void LoadAd(const AdRequest& request, std::string unitId);
  bool IsLoaded() const;
  void Show();
  // The app's user the rewards of the next shows are for, signed into each
  // reward so that the app's backend pays only that user ("" for none).
  void SetUserId(std::string userId);
  // The text form the library gives the object in log lines.
  std::string ToString() const { return "RewardBasedVideoAd"; }

 private:
  RewardBasedVideoAd();
  std::shared_ptr<detail::AdState> state_;
};

// The network itself: scripting, delivery and the record of requests.
class AdNetwork {
 public:
  struct LoadScript {
    bool fill = true;
    std::string errorMessage = "No fill";
  };
  struct ShowScript {
    bool watchedToEnd = true;
    bool rewardAfterClose = false;  // the reward callback comes after the close
  };
  struct Request {
    std::string kind;  // "Initialize", "Load", "Show", "Destroy", "PauseOnBackground"
    AdKind ad = AdKind::Interstitial;
    std::string id;  // app id or unit id
    bool honoured = true;  // false for a show with nothing loaded
  };

  static AdNetwork& Get();
  ~AdNetwork();

  // The next loads (per kind) and shows (per kind) go like this, in order.
  void ScriptLoad(AdKind kind, LoadScript script);
  void ScriptShow(AdKind kind, ShowScript script);

  // Manual delivery: callbacks wait until RunPending/RunNext. Otherwise the
  // network's own thread delivers them after the latency.
  void SetManualDelivery(bool manual);
  void SetLatency(std::chrono::milliseconds latency) { latencyMs_ = latency.count(); }
  // Delivers the callbacks queued so far on the calling thread.
  std::size_t RunPending();
  bool RunNext();
  std::size_t PendingCount() const;
  // Waits (background mode) until nothing is queued or the timeout passes.
  bool WaitIdle(std::chrono::milliseconds timeout);

  std::vector<Request> Requests() const;

  // Back to the network of a new process: nothing queued, scripted or
  // requested, no app id or reward signing, delivery on its own thread.
  void Reset();

  // Signs a reward's proof with the network's key; called when the ad is
  // shown, on the showing thread. Where the network's signing runs beside a backend, the
  // network signs through it and the app never holds the key; empty: rewards
  // carry no signature.
  using RewardSigning = std::function<std::string(std::string_view signedData)>;
  void SetRewardSigning(RewardSigning signing);
  // A reward of the rewarded unit, shown to the user, with its signed proof.
  Reward NewReward(const std::string& unitId, const std::string& userId = {}) const;
  const std::string& AppId() const { return appId_; }
  bool PausesOnBackground() const { return pauseOnBackground_; }

 private:
  friend class MobileAds;
  friend class InterstitialAd;
  friend class RewardBasedVideoAd;
  template <class Events>
  friend void QueueLoad(AdNetwork&, const std::shared_ptr<detail::AdState>&,
                        Events detail::AdState::*);
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::function<void()> fn;
  };

  AdNetwork() = default;
  void Record(Request r);
  void Queue(std::vector<std::function<void()>> steps);
  LoadScript NextLoad(AdKind kind);
  ShowScript NextShow(AdKind kind);
  void Worker();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> queue_;
  std::deque<LoadScript> loadScripts_[2];
  std::deque<ShowScript> showScripts_[2];
  std::vector<Request> requests_;
  std::string appId_;
  RewardSigning rewardSigning_;
  bool pauseOnBackground_ = false;
  bool manual_ = false;
  bool stop_ = false;
  int running_ = 0;  // callbacks being delivered right now
  std::atomic<std::int64_t> latencyMs_{20};
  std::thread worker_;
};

}  // namespace platform
