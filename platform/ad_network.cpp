/*
 * Turns load and show requests into scripted callbacks that arrive later. A request is recorded,
 * takes the next script for its ad kind and becomes a batch of steps on one queue, which the
 * worker thread or a caller of RunNext empties from the front. Each step shares ownership of the
 * ad's state and runs the app's callback under that ad's callbackMutex. The network's mutex_
 * guards the queue, scripts and request log and is released before a step runs. A callback may
 * therefore take mutex_ while its ad's callbackMutex is held, so code holding mutex_ must not take
 * a callbackMutex.
 */
#include "platform/ad_network.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "engine/time/time.h"

namespace platform {

namespace detail {

// Shared by an ad object and the callbacks queued for it, so a callback
// that comes after the ad is gone finds it destroyed instead of freed.
struct AdState {
  AdKind kind = AdKind::Interstitial;
  std::string unitId;
  std::string userId;  // the rewarded video's viewer, as the app named it
  // Held while a callback runs and while the callbacks are replaced.
  std::mutex callbackMutex;
  InterstitialAd::Events interstitial;
  RewardBasedVideoAd::Events rewarded;
  // Atomic because IsLoaded reads it without the lock while a delivery thread may be writing it.
  std::atomic<bool> loaded{false};
  std::atomic<bool> destroyed{false};
};

}  // namespace detail

namespace {

using detail::AdState;

// A callback step: runs fn with the callbacks locked unless the ad is gone.
template <class Fn>
std::function<void()> Step(std::shared_ptr<AdState> s, Fn fn) {
  // The flag is tested after the lock is taken, and Destroy sets it before asking for the same
  // lock. A step therefore either finishes before Destroy returns or sees the flag and does
  // nothing.
  return [s = std::move(s), fn = std::move(fn)] {
    std::lock_guard lock(s->callbackMutex);
    if (!s->destroyed) fn(*s);
  };
}

template <class F, class... Args>
void Fire(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

int Slot(AdKind kind) { return kind == AdKind::Interstitial ? 0 : 1; }

}  // namespace

// Answers a load with a fill or a failure, as the network's script says.
template <class Events>
void QueueLoad(AdNetwork& n, const std::shared_ptr<AdState>& state, Events AdState::*events) {
  // The script is used up when the load is requested, not when the answer is delivered, so scripts
  // match loads in request order.
  AdNetwork::LoadScript script = n.NextLoad(state->kind);
  if (script.fill) {
    // The flag is set before the callback fires, so a callback that asks IsLoaded gets true.
    n.Queue({Step(state, [events](AdState& s) {
      s.loaded = true;
      Fire((s.*events).onAdLoaded);
    })});
  } else {
    n.Queue({Step(state, [events, msg = script.errorMessage](AdState& s) {
      s.loaded = false;
      Fire((s.*events).onAdFailedToLoad, msg);
    })});
  }
}

// --- MobileAds ---

void MobileAds::Initialize(std::string_view appId) {
  AdNetwork& n = AdNetwork::Get();
  {
    // The lock ends with this block because Record takes the same non-recursive mutex.
    std::lock_guard lock(n.mutex_);
    n.appId_ = std::string(appId);
  }
  n.Record({"Initialize", AdKind::Interstitial, std::string(appId), true});
}

void MobileAds::SetiOSAppPauseOnBackground(bool pause) {
  AdNetwork& n = AdNetwork::Get();
  {
    std::lock_guard lock(n.mutex_);
    n.pauseOnBackground_ = pause;
  }
  n.Record({"PauseOnBackground", AdKind::Interstitial, pause ? "true" : "false", true});
}

// --- InterstitialAd ---

InterstitialAd::InterstitialAd(std::string unitId) : state_(std::make_shared<AdState>()) {
  state_->kind = AdKind::Interstitial;
  state_->unitId = std::move(unitId);
}

InterstitialAd::~InterstitialAd() { Destroy(); }

const std::string& InterstitialAd::UnitId() const { return state_->unitId; }

void InterstitialAd::SetEvents(Events events) {
  // Queued steps look the callbacks up when they run, so a load requested before this call answers
  // to the new ones.
  std::lock_guard lock(state_->callbackMutex);
  state_->interstitial = std::move(events);
}

void InterstitialAd::LoadAd(const AdRequest&) {
  if (state_->destroyed) return;
  AdNetwork& n = AdNetwork::Get();
  n.Record({"Load", AdKind::Interstitial, state_->unitId, true});
  QueueLoad(n, state_, &AdState::interstitial);
}

bool InterstitialAd::IsLoaded() const { return !state_->destroyed && state_->loaded; }

void InterstitialAd::Show() {
  AdNetwork& n = AdNetwork::Get();
  const bool ready = IsLoaded();
  n.Record({"Show", AdKind::Interstitial, state_->unitId, ready});
  if (!ready) return;
  // One fill pays for one show: a second Show before another fill arrives is recorded as not
  // honoured and queues nothing.
  state_->loaded = false;
  // Uses up one show script to keep the order, but its contents don't matter here: an interstitial
  // just opens and closes.
  n.NextShow(AdKind::Interstitial);
  n.Queue({Step(state_, [](AdState& s) { Fire(s.interstitial.onAdOpening); }),
           Step(state_, [](AdState& s) { Fire(s.interstitial.onAdClosed); })});
}

void InterstitialAd::Destroy() {
  // The first call wins, so the destructor after an explicit Destroy does nothing and records no
  // second request.
  if (state_->destroyed.exchange(true)) return;
  {
    std::lock_guard lock(state_->callbackMutex);  // waits for a running callback
    state_->interstitial = {};
    state_->loaded = false;
  }
  AdNetwork::Get().Record({"Destroy", AdKind::Interstitial, state_->unitId, true});
}

// --- RewardBasedVideoAd ---

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
  static RewardBasedVideoAd instance;
  return instance;
}

RewardBasedVideoAd::RewardBasedVideoAd() : state_(std::make_shared<AdState>()) {
  state_->kind = AdKind::RewardedVideo;
}

void RewardBasedVideoAd::SetEvents(Events events) {
  std::lock_guard lock(state_->callbackMutex);
  state_->rewarded = std::move(events);
}

void RewardBasedVideoAd::LoadAd(const AdRequest&, std::string unitId) {
  AdNetwork& n = AdNetwork::Get();
  n.Record({"Load", AdKind::RewardedVideo, unitId, true});
  {
    std::lock_guard lock(state_->callbackMutex);
    state_->unitId = std::move(unitId);
  }
  QueueLoad(n, state_, &AdState::rewarded);
}

bool RewardBasedVideoAd::IsLoaded() const { return state_->loaded; }

void RewardBasedVideoAd::SetUserId(std::string userId) {
  std::lock_guard lock(state_->callbackMutex);
  state_->userId = std::move(userId);
}

void RewardBasedVideoAd::Show() {
  AdNetwork& n = AdNetwork::Get();
  const bool ready = IsLoaded();
  std::string unit, user;
  {
    // Copied out so that the signing function, called further down, doesn't run under the callback
    // lock.
    std::lock_guard lock(state_->callbackMutex);
    unit = state_->unitId;
    user = state_->userId;
  }
  n.Record({"Show", AdKind::RewardedVideo, unit, ready});
  if (!ready) return;
  state_->loaded = false;
  AdNetwork::ShowScript script = n.NextShow(AdKind::RewardedVideo);
  auto opening = Step(state_, [](AdState& s) { Fire(s.rewarded.onAdOpening); });
  auto started = Step(state_, [](AdState& s) { Fire(s.rewarded.onAdStarted); });
  // The reward is made and signed here, at show time, so its id and timeMs date from the show and
  // not from the delivery. It is made even when the viewer closes early; the step is then simply
  // not queued.
  auto rewarded =
      Step(state_, [reward = n.NewReward(unit, user)](AdState& s) { Fire(s.rewarded.onAdRewarded, reward); });
  auto closed = Step(state_, [](AdState& s) { Fire(s.rewarded.onAdClosed); });
  if (!script.watchedToEnd)
    n.Queue({opening, started, closed});
  else if (script.rewardAfterClose)
    n.Queue({opening, started, closed, rewarded});
  else
    n.Queue({opening, started, rewarded, closed});
}

// --- AdNetwork ---

void AdNetwork::SetRewardSigning(RewardSigning signing) {
  std::lock_guard lock(mutex_);
  rewardSigning_ = std::move(signing);
}

Reward AdNetwork::NewReward(const std::string& unitId, const std::string& userId) const {
  Reward reward;
  unsigned char id[12] = {};
  if (sodium_init() >= 0) randombytes_buf(id, sizeof id);
  // Two hex digits per byte plus the terminator: 12 bytes need 25 characters.
  char hex[sizeof id * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, id, sizeof id);
  nlohmann::json data{{"rewardId", std::string("reward-") + hex},
                      {"adUnitId", unitId},
                      {"rewardType", reward.type},
                      {"rewardAmount", reward.amount},
                      {"timeMs", engine::Time::UtcNowUnixMs()}};
  if (!userId.empty()) data["userId"] = userId;
  // The signature covers this exact text, so a checker must use it as it stands and not serialise
  // the fields again.
  reward.signedData = data.dump();
  RewardSigning signing;
  {
    // Copied under the lock and called outside it, so a slow signer doesn't hold up the queue.
    std::lock_guard lock(mutex_);
    signing = rewardSigning_;
  }
  if (signing) reward.signature = signing(reward.signedData);
  return reward;
}

AdNetwork& AdNetwork::Get() {
  static AdNetwork network;
  return network;
}

AdNetwork::~AdNetwork() {
  {
    // Set under the lock so the worker can't miss it between its test and its wait. The lock must
    // be free again before the join, because the worker needs it to leave its loop. Steps still
    // queued are dropped.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AdNetwork::ScriptLoad(AdKind kind, LoadScript script) {
  std::lock_guard lock(mutex_);
  loadScripts_[Slot(kind)].push_back(std::move(script));
}

void AdNetwork::ScriptShow(AdKind kind, ShowScript script) {
  std::lock_guard lock(mutex_);
  showScripts_[Slot(kind)].push_back(script);
}

AdNetwork::LoadScript AdNetwork::NextLoad(AdKind kind) {
  std::lock_guard lock(mutex_);
  auto& q = loadScripts_[Slot(kind)];
  // With nothing scripted the defaults apply: the load fills, and NextShow likewise gives a video
  // watched to the end and rewarded before the close.
  if (q.empty()) return {};
  LoadScript s = std::move(q.front());
  q.pop_front();
  return s;
}

AdNetwork::ShowScript AdNetwork::NextShow(AdKind kind) {
  std::lock_guard lock(mutex_);
  auto& q = showScripts_[Slot(kind)];
  if (q.empty()) return {};
  ShowScript s = q.front();
  q.pop_front();
  return s;
}

void AdNetwork::Record(Request r) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
}

std::vector<AdNetwork::Request> AdNetwork::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void AdNetwork::Reset() {
  // The worker and running_ are left alone, since a step already taken off the queue may still be
  // running and will count itself out.
  std::lock_guard lock(mutex_);
  queue_.clear();
  for (auto& scripts : loadScripts_) scripts.clear();
  for (auto& scripts : showScripts_) scripts.clear();
  requests_.clear();
  appId_.clear();
  rewardSigning_ = nullptr;
  pauseOnBackground_ = false;
  manual_ = false;
  latencyMs_ = 20;
  wake_.notify_all();
}

void AdNetwork::SetManualDelivery(bool manual) {
  std::lock_guard lock(mutex_);
  manual_ = manual;
  wake_.notify_all();
}

void AdNetwork::Queue(std::vector<std::function<void()>> steps) {
  std::lock_guard lock(mutex_);
  // The batch shares one due time and keeps its order. Delivery looks at the front of the queue
  // alone, so a step due in 5 ms that is queued behind one due in 20 ms waits for it.
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(latencyMs_.load());
  for (auto& s : steps) queue_.push_back({due, std::move(s)});
  if (!manual_ && !worker_.joinable()) worker_ = std::thread([this] { Worker(); });
  wake_.notify_all();
}

void AdNetwork::Worker() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (manual_ || queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // A copy, because the wait releases the mutex and Reset may clear the queue meanwhile. Every
    // wake goes back to the top and tests the whole state again.
    auto due = queue_.front().due;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    auto fn = std::move(queue_.front().fn);
    queue_.pop_front();
    // Counted before the lock is released, so WaitIdle doesn't take an empty queue for idle while
    // the callback runs. The lock is released because a callback that loads an interstitial needs
    // it.
    ++running_;
    lock.unlock();
    fn();
    lock.lock();
    --running_;
    wake_.notify_all();
  }
}

bool AdNetwork::RunNext() {
  std::function<void()> fn;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    // Takes the front step whatever its due time, so manual delivery ignores the latency.
    fn = std::move(queue_.front().fn);
    queue_.pop_front();
    ++running_;
  }
  fn();
  std::lock_guard lock(mutex_);
  --running_;
  wake_.notify_all();
  return true;
}

std::size_t AdNetwork::RunPending() {
  // The count is fixed first, so steps queued by the callbacks wait for the next call: with 2
  // pending that queue 1 more, this returns 2 and leaves 1.
  std::size_t n = PendingCount();
  std::size_t ran = 0;
  while (ran < n && RunNext()) ++ran;
  return ran;
}

std::size_t AdNetwork::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool AdNetwork::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // False means the timeout passed with steps still queued or running.
  return wake_.wait_for(lock, timeout, [this] { return queue_.empty() && running_ == 0; });
}

}  // namespace platform
