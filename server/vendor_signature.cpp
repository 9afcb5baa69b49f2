/*
 * Signs texts with Ed25519 through libsodium and checks such signatures, with keys and signatures
 * passed as padded Base64. FromSeed derives both key halves before it hands out a signer, so Sign
 * needs no check of its own. Verification needs no signer, only the three strings.
 */
#include "server/vendor_signature.h"

#include <sodium.h>

namespace server {

namespace {

std::optional<std::string> FromBase64(std::string_view text) {
  // Decoding never yields more bytes than characters, so this is room enough: 88 characters shrink
  // to a 64-byte signature.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string ToBase64(const unsigned char* bytes, std::size_t size) {
  // The length counts a terminating zero: a 32-byte key takes 45, and 44 characters remain.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

}  // namespace

std::optional<VendorSigner> VendorSigner::FromSeed(std::string_view seed) {
  // The key derivation gets a bare pointer and reads 32 bytes, so the length must be checked
  // first.
  if (seed.size() != kSeedBytes || sodium_init() < 0) return std::nullopt;
  VendorSigner signer;
  crypto_sign_seed_keypair(signer.public_.data(), signer.secret_.data(),
                           reinterpret_cast<const unsigned char*>(seed.data()));
  return signer;
}

// Copies hold their own secret, and each wipes it here.
VendorSigner::~VendorSigner() { sodium_memzero(secret_.data(), secret_.size()); }

std::string VendorSigner::Sign(std::string_view text) const {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       secret_.data());
  return ToBase64(signature, sizeof signature);
}

std::string VendorSigner::PublicKeyBase64() const { return ToBase64(public_.data(), public_.size()); }

bool VerifyVendorSignature(std::string_view text, std::string_view signatureBase64,
                           std::string_view publicKeyBase64) {
  if (sodium_init() < 0) return false;
  const auto signature = FromBase64(signatureBase64);
  const auto key = FromBase64(publicKeyBase64);
  // The check below takes no lengths for these two, so a shorter one would be read past its end.
  if (!signature || !key || signature->size() != crypto_sign_BYTES || key->size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                     reinterpret_cast<const unsigned char*>(key->data())) == 0;
}

}  // namespace server
