#pragma once
// The stored form of the record's password: authenticated encryption under
// a device key from the secure key store, never the password itself.
//
//   "p1:" + Base64(nonce || secretbox(password))
//
// A stored value without the prefix is a plain password of an earlier
// build. A protected value that does not open (another device's key, a lost
// key, damaged or altered text) reads as empty, never as a password.

#include <optional>
#include <string>
#include <string_view>

namespace Data {

class ProtectedPassword {
 public:
  static constexpr std::string_view Prefix = "p1:";
  static constexpr std::string_view KeyAlias = "player_record_password";

  // The stored form of a password (an empty one stays empty); nothing when
  // no key can be had (logged), so the caller stores nothing, not the text.
  static std::optional<std::string> Protect(std::string_view password);
  // The password of a stored value, as above.
  static std::string Unprotect(std::string_view stored);
  static bool IsProtected(std::string_view stored) { return stored.starts_with(Prefix); }
};

}  // namespace Data
