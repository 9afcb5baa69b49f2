/*
 * Turns a password into text that can be stored and back again, using libsodium's secret-key
 * encryption. Protect seals the password under the device key with a new random nonce and encodes
 * nonce and box together; Unprotect decodes them, checks the length and opens the box with the
 * same key. Failures are logged: Protect then returns nothing, Unprotect an empty string.
 */
#include "game/foundation/protected_password.h"

#include <sodium.h>

#include <vector>

#include "engine/app/log.h"
#include "platform/secure_key_store.h"

namespace Data {

namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

// Wipes the key when the holder goes.
struct KeyHolder {
  std::optional<platform::SecureKeyStore::Key> key;
  ~KeyHolder() {
    if (key) sodium_memzero(key->data(), key->size());
  }
};

}  // namespace

std::optional<std::string> ProtectedPassword::Protect(std::string_view password) {
  // An empty password is stored as empty text, without prefix or key, and Unprotect gives it back
  // unchanged.
  if (password.empty()) return std::string();
  if (sodium_init() < 0) {
    engine::Log::Error("ProtectedPassword: the crypto library did not start; the password is not stored");
    return std::nullopt;
  }
  KeyHolder holder{platform::SecureKeyStore::ForApplication().GetOrCreateKey(KeyAlias)};
  if (!holder.key) {
    engine::Log::Error("ProtectedPassword: no device key; the password is not stored");
    return std::nullopt;
  }
  // With a 24-byte nonce and a 16-byte tag, an 8-byte password makes 48 bytes, which is 64 Base64
  // characters, or 67 with the prefix.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
  unsigned char* nonce = sealed.data();
  // A nonce must not repeat under one key, so each call draws a new one; the same password
  // therefore gives different text each time.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(password.data()), password.size(), nonce,
                        holder.key->data());
  std::string text(sodium_base64_encoded_len(sealed.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), kVariant);
  text.resize(text.size() - 1);  // the terminating zero
  return std::string(Prefix) + text;
}

std::string ProtectedPassword::Unprotect(std::string_view stored) {
  if (!IsProtected(stored)) return std::string(stored);
  const std::string_view encoded = stored.substr(Prefix.size());
  if (sodium_init() < 0) {
    engine::Log::Error("ProtectedPassword: the crypto library did not start; the password reads as empty");
    return std::string();
  }
  // Decoded data is shorter than its Base64 text, so this is enough room; the extra byte keeps the
  // buffer from being empty.
  std::vector<unsigned char> sealed(encoded.size() + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // Text left over after decoding counts as damage. The minimum length keeps the unsigned
  // subtractions below from wrapping round.
  if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length, &end,
                        kVariant) != 0 ||
      end != encoded.data() + encoded.size() ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    engine::Log::Warning("ProtectedPassword: the stored password is damaged; it reads as empty");
    return std::string();
  }
  // Only looks the key up: a newly created one could not open existing text.
  KeyHolder holder{platform::SecureKeyStore::ForApplication().GetKey(KeyAlias)};
  if (!holder.key) {
    engine::Log::Warning("ProtectedPassword: the device key is gone; the stored password reads as empty");
    return std::string();
  }
  const unsigned char* nonce = sealed.data();
  const unsigned char* box = sealed.data() + crypto_secretbox_NONCEBYTES;
  const std::size_t boxLength = length - crypto_secretbox_NONCEBYTES;
  std::string password(boxLength - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()), box, boxLength, nonce,
                                 holder.key->data()) != 0) {
    sodium_memzero(password.data(), password.size());
    engine::Log::Warning("ProtectedPassword: the stored password does not open; it reads as empty");
    return std::string();
  }
  return password;
}

}  // namespace Data
