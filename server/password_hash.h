#pragma once
// Account passwords are kept only as libsodium password hashes (Argon2id with
// its own salt and parameters inside the stored text).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

enum class HashStrength {
  Interactive,  // the library's interactive limits: for real accounts
  Minimum,      // the library's minimum limits: for tests and benchmarks only
};

// The stored form of a password, or nothing when hashing failed (out of memory).
std::optional<std::string> HashPassword(std::string_view password, HashStrength strength);
// Whether the password matches a stored hash; a damaged hash never matches.
bool VerifyPassword(std::string_view password, const std::string& storedHash);
// How many full password checks this process has run (tests: an unknown user
// name must cost one, as a wrong password does).
std::uint64_t PasswordChecksRun();

}  // namespace server
