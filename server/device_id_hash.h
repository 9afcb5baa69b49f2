#pragma once
// A device id is the device account's only credential, so the store keeps a
// keyed hash of it (BLAKE2b under a secret key) instead of the id itself:
// someone who reads the store cannot sign in as the device, and without the
// key cannot test guesses either.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class DeviceIdHasher {
 public:
  static constexpr std::size_t kKeyBytes = 32;

  // Nothing when the key is not kKeyBytes long or the crypto library fails.
  static std::optional<DeviceIdHasher> FromKey(std::string_view key);

  // The stored form of a device id: 64 hex digits.
  std::string Hash(std::string_view deviceId) const;
  // A value the store keeps to tell whether it was made under this key.
  std::string KeyCheck() const;

 private:
  DeviceIdHasher() = default;
  std::array<unsigned char, kKeyBytes> key_{};
};

}  // namespace server
