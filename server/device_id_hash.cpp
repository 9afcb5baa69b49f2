/*
 * Hashes text under a fixed 32-byte key with libsodium and returns it as hex. An object comes only
 * from FromKey, so the library is initialised and the key complete before Hash or KeyCheck runs.
 */
#include "server/device_id_hash.h"

#include <sodium.h>

#include <cstring>

namespace server {

namespace {

std::string KeyedHex(std::string_view text, const unsigned char* key, std::size_t keyBytes) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), key, keyBytes);
  // Two digits per byte and the terminating zero: 32 * 2 + 1 = 65.
  char hex[sizeof out * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

}  // namespace

std::optional<DeviceIdHasher> DeviceIdHasher::FromKey(std::string_view key) {
  // sodium_init returns 1 when already initialised, so only a negative result is a failure.
  if (key.size() != kKeyBytes || sodium_init() < 0) return std::nullopt;
  DeviceIdHasher hasher;
  std::memcpy(hasher.key_.data(), key.data(), kKeyBytes);
  return hasher;
}

std::string DeviceIdHasher::Hash(std::string_view deviceId) const {
  return KeyedHex(deviceId, key_.data(), key_.size());
}

std::string DeviceIdHasher::KeyCheck() const {
  // Kept apart from the device hashes, so a device id equal to the label
  // gains nothing.
  return KeyedHex("glorp backend device key check", key_.data(), key_.size());
}

}  // namespace server
