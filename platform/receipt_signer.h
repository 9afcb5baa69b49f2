#pragma once
// Ed25519 signing of store receipts, so a backend can check that a receipt
// came from the store. The secret key is a setting of the build: a Base64
// seed from the environment, a named key file, or a key generated on first
// use and kept in "<data path>/keys/receipt_signing.key", readable only by
// its owner. The public half is written beside it for the backend.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/build_settings.h"

namespace platform {

class ReceiptSigner {
 public:
  static constexpr std::size_t kSeedBytes = 32;
  static constexpr std::size_t kPublicKeyBytes = 32;
  static constexpr std::size_t kSecretKeyBytes = 64;

  // The key named by the settings, creating the default key file when none is
  // named. nullopt (logged) when a named key is unusable.
  static std::optional<ReceiptSigner> FromSettings(const BuildSettings& settings);
  // A signer for a known 32-byte seed given in Base64.
  static std::optional<ReceiptSigner> FromSeedBase64(std::string_view seed);

  ReceiptSigner(const ReceiptSigner&) = default;
  ReceiptSigner& operator=(const ReceiptSigner&) = default;
  ~ReceiptSigner();

  // Detached signature of the bytes, in Base64.
  std::string Sign(std::string_view data) const;
  std::string PublicKeyBase64() const;

  // Whether the Base64 signature is a valid signature of data by the Base64
  // public key. Malformed input gives false.
  static bool Verify(std::string_view data, std::string_view signatureBase64,
                     std::string_view publicKeyBase64);

  static std::filesystem::path DefaultKeyFile();

 private:
  ReceiptSigner() = default;
  static std::optional<ReceiptSigner> FromSeed(const unsigned char* seed);
  static std::optional<ReceiptSigner> FromKeyFile(const std::filesystem::path& file, bool create);

  std::array<unsigned char, kPublicKeyBytes> public_{};
  std::array<unsigned char, kSecretKeyBytes> secret_{};
};

// Base64 (standard alphabet, padded) helpers over libsodium.
std::string ToBase64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace platform
