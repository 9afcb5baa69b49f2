#include "server/address_bounds.h"

#include <algorithm>

namespace server {

namespace {
// The table is swept of rested addresses when it reaches this size, and then
// at twice what the sweep left: the sweeps cost a constant per address added.
constexpr std::size_t kFirstSweep = 1024;
}  // namespace

AddressBuckets::AddressBuckets(double burst, double perSecond)
    : burst_(std::max(1.0, burst)), perMs_(std::max(0.0, perSecond) / 1000.0), sweepAt_(kFirstSweep) {}

double AddressBuckets::Refilled(const Bucket& bucket, std::int64_t nowMs) const {
  const auto elapsed = static_cast<double>(std::max<std::int64_t>(0, nowMs - bucket.atMs));
  return std::min(burst_, bucket.tokens + elapsed * perMs_);
}

void AddressBuckets::ForgetRested(std::int64_t nowMs) {
  for (auto it = buckets_.begin(); it != buckets_.end();)
    it = Refilled(it->second, nowMs) >= burst_ ? buckets_.erase(it) : std::next(it);
  sweepAt_ = std::max(kFirstSweep, buckets_.size() * 2);
}

bool AddressBuckets::Take(const std::string& address, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= sweepAt_) ForgetRested(nowMs);
  Bucket& bucket = buckets_.try_emplace(address, Bucket{burst_, nowMs}).first->second;
  bucket.tokens = Refilled(bucket, nowMs);
  bucket.atMs = std::max(bucket.atMs, nowMs);
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

std::size_t AddressBuckets::Tracked() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace server
