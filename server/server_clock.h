#pragma once
// The backend's clock: milliseconds since 1970-01-01 00:00:00 UTC. The service
// reads every "now" from here, so tests can set the time.

#include <atomic>
#include <cstdint>

namespace server {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() const = 0;
};

class SystemClock : public Clock {
 public:
  std::int64_t NowMs() const override;
};

// A monotonic clock (milliseconds from an arbitrary start): for idle times,
// which must not jump when the wall clock is set.
class SteadyClock : public Clock {
 public:
  std::int64_t NowMs() const override;
};

// A clock that only moves when told to.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::int64_t nowMs = 0) : nowMs_(nowMs) {}
  std::int64_t NowMs() const override { return nowMs_.load(); }
  void SetMs(std::int64_t nowMs) { nowMs_.store(nowMs); }
  void AdvanceMs(std::int64_t deltaMs) { nowMs_.fetch_add(deltaMs); }

 private:
  std::atomic<std::int64_t> nowMs_;
};

}  // namespace server
