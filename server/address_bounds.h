#pragma once
// Bounds per network address and time on what a caller of a network server
// may start: a burst, then a steady rate (a token bucket per address). Only
// addresses active lately are kept: one whose bucket is full again is
// forgotten, as it holds nothing a fresh one would not.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/server_limits.h"

namespace server {

// The sign-ins a network address may make (server/server_limits.h has the
// reasons of the defaults); tests lower them.
struct SignInLimits {
  double newAccountsBurst = limits::kNewAccountsBurst;
  double newAccountsPerSecond = limits::kNewAccountsPerSecond;
  double signInsBurst = limits::kSignInsBurst;
  double signInsPerSecond = limits::kSignInsPerSecond;
};

class AddressBuckets {
 public:
  AddressBuckets(double burst, double perSecond);

  // Takes one from the address's bucket at the time (milliseconds of a
  // monotonic clock); false when it is empty.
  bool Take(const std::string& address, std::int64_t nowMs);
  std::size_t Tracked() const;

 private:
  struct Bucket {
    double tokens;
    std::int64_t atMs;
  };
  double Refilled(const Bucket& bucket, std::int64_t nowMs) const;
  void ForgetRested(std::int64_t nowMs);

  double burst_, perMs_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::size_t sweepAt_;
};

}  // namespace server
