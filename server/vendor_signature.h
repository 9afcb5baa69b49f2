#pragma once
// Ed25519 signatures of the vendors the backend trusts: the store signs each
// purchase it hands over, the ad network each reward it pays. The vendor
// keeps its secret key; the backend holds only the vendor's public key, as a
// setting of its own, and checks every signed text against it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// A vendor's signing half, for the vendors' stand-ins that run beside the
// backend (the embedded game, tests). Never handed to the game's client code.
class VendorSigner {
 public:
  static constexpr std::size_t kSeedBytes = 32;

  // A signer for a 32-byte seed; nothing when the seed has another length.
  static std::optional<VendorSigner> FromSeed(std::string_view seed);
  VendorSigner(const VendorSigner&) = default;
  VendorSigner& operator=(const VendorSigner&) = default;
  ~VendorSigner();

  // The detached signature of the text, in Base64.
  std::string Sign(std::string_view text) const;
  // The public key in Base64: what the backend is given.
  std::string PublicKeyBase64() const;

 private:
  VendorSigner() = default;
  std::array<unsigned char, 32> public_{};
  std::array<unsigned char, 64> secret_{};
};

// Whether the Base64 signature is the vendor's (Base64 public key) over the
// text. Malformed input of any kind is false.
bool VerifyVendorSignature(std::string_view text, std::string_view signatureBase64,
                           std::string_view publicKeyBase64);

}  // namespace server
