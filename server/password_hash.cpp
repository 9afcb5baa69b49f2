/*
 * Hashes and checks passwords with libsodium, and counts the checks in a process-wide counter.
 */
#include "server/password_hash.h"

#include <sodium.h>

#include <atomic>

namespace server {

namespace {
std::atomic<std::uint64_t> g_checks{0};

bool SodiumReady() {
  // A static local is initialised once even when threads race here; sodium_init() returns 1 if
  // already done, so only a negative value is failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}
}  // namespace

std::optional<std::string> HashPassword(std::string_view password, HashStrength strength) {
  if (!SodiumReady()) return std::nullopt;
  const bool minimum = strength == HashStrength::Minimum;
  const unsigned long long ops = minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const std::size_t mem = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) return std::nullopt;
  return std::string(out);
}

bool VerifyPassword(std::string_view password, const std::string& storedHash) {
  // crypto_pwhash_STRBYTES includes the closing zero, so text that long cannot be a hash. Such
  // input returns before the counter moves.
  if (!SodiumReady() || storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
  g_checks.fetch_add(1, std::memory_order_relaxed);
  // Needs no strength: the limits are read from the stored text.
  return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

std::uint64_t PasswordChecksRun() { return g_checks.load(std::memory_order_relaxed); }

}  // namespace server
