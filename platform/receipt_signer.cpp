/*
 * Signs data with Ed25519 through libsodium and verifies such signatures, with keys and signatures
 * passed as Base64 text. A signer comes from a 32-byte seed, found in the build settings, in a
 * named key file or in a default file that is created when needed. These ways all end in FromSeed,
 * which derives the key pair, so the seed is what gets stored. Verify works with the public key it
 * is given and not with a signer's own.
 */
#include "platform/receipt_signer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <sodium.h>

#include "engine/app/application.h"
#include "engine/app/log.h"

namespace platform {

namespace {

// The static runs sodium_init once, even when several threads arrive together. It returns 1 if the
// library was already started, which counts as success like 0.
bool EnsureSodium() {
  static const bool ok = sodium_init() >= 0;
  if (!ok) engine::Log::Error("ReceiptSigner: libsodium failed to start");
  return ok;
}

std::string Trim(std::string s) {
  const char* blanks = " \t\r\n";
  s.erase(0, s.find_first_not_of(blanks));
  // For text of blanks alone the line above erases everything; the search then gives npos, and
  // npos + 1 wraps to 0, which is a valid place in an empty string.
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

// Writes the text to a fresh owner-only file and moves it into place.
bool WriteOwnerOnly(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  ::chmod(file.parent_path().c_str(), 0700);
  // Beside the target, so the rename stays on one filesystem and replaces the key in one step: a
  // reader finds the old file or the new one, not half of either.
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  ::unlink(tmp.c_str());
  // O_EXCL fails if the name exists, so a leftover file or link is not written through; hence the
  // unlink before it.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

std::string ToBase64(std::string_view bytes) {
  EnsureSodium();
  // The length includes a terminating zero: 32 bytes become 44 characters, so 45 are reserved.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  EnsureSodium();
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  // No characters are set to be ignored, so a line break in the text makes decoding fail. That is
  // why FromSeedBase64 trims first.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

ReceiptSigner::~ReceiptSigner() { sodium_memzero(secret_.data(), secret_.size()); }

std::filesystem::path ReceiptSigner::DefaultKeyFile() {
  return engine::Application::DataPath() / "keys" / "receipt_signing.key";
}

// The seed must point to kSeedBytes readable bytes; no length is passed that could be checked
// here.
std::optional<ReceiptSigner> ReceiptSigner::FromSeed(const unsigned char* seed) {
  if (!EnsureSodium()) return std::nullopt;
  ReceiptSigner signer;
  crypto_sign_seed_keypair(signer.public_.data(), signer.secret_.data(), seed);
  return signer;
}

std::optional<ReceiptSigner> ReceiptSigner::FromSeedBase64(std::string_view seed) {
  auto bytes = FromBase64(Trim(std::string(seed)));
  if (!bytes || bytes->size() != kSeedBytes) return std::nullopt;
  auto signer = FromSeed(reinterpret_cast<const unsigned char*>(bytes->data()));
  sodium_memzero(bytes->data(), bytes->size());
  return signer;
}

// The create flag decides what a missing or damaged file means: a new key with it, an error and no
// signer without it.
std::optional<ReceiptSigner> ReceiptSigner::FromKeyFile(const std::filesystem::path& file,
                                                        bool create) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    // The mask covers the group and other bits: mode 0644 leaves 044 and is tightened, while 0600
    // leaves zero.
    if (st.st_mode & 077) {
      engine::Log::Warning("ReceiptSigner: " + file.string() +
                           " was readable by others; now owner-only");
      ::chmod(file.c_str(), 0600);
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string seed = text.str();
    auto signer = FromSeedBase64(seed);
    sodium_memzero(seed.data(), seed.size());
    if (signer) return signer;
    if (!create) {
      engine::Log::Error("ReceiptSigner: " + file.string() + " holds no valid key");
      return std::nullopt;
    }
    engine::Log::Warning("ReceiptSigner: " + file.string() +
                         " is damaged; a new key replaces it, older receipts no longer verify");
  } else if (!create) {
    engine::Log::Error("ReceiptSigner: key file " + file.string() + " not found");
    return std::nullopt;
  }

  if (!EnsureSodium()) return std::nullopt;
  unsigned char seed[kSeedBytes];
  randombytes_buf(seed, sizeof seed);
  std::string encoded = ToBase64({reinterpret_cast<const char*>(seed), sizeof seed});
  auto signer = FromSeed(seed);
  sodium_memzero(seed, sizeof seed);
  bool written = WriteOwnerOnly(file, encoded + "\n");
  sodium_memzero(encoded.data(), encoded.size());
  if (!written) {
    engine::Log::Error("ReceiptSigner: cannot write " + file.string() +
                       "; the key lasts for this run only");
  } else {
    std::filesystem::path pub = file;
    pub.replace_extension(".pub");
    // The signer holds a value here: FromSeed fails only when libsodium did not start, and that
    // was checked above.
    std::ofstream(pub) << signer->PublicKeyBase64() << "\n";
    engine::Log::Info("ReceiptSigner: new receipt signing key in " + file.string());
  }
  return signer;
}

// A key in the settings goes before a named file, and that before the default file. A key that is
// set but invalid gives no signer instead of falling through to a file, so a typing error does not
// lead to signing with another key.
std::optional<ReceiptSigner> ReceiptSigner::FromSettings(const BuildSettings& settings) {
  if (!settings.receiptSigningKeyBase64.empty()) {
    auto signer = FromSeedBase64(settings.receiptSigningKeyBase64);
    if (!signer) engine::Log::Error("ReceiptSigner: GLORP_RECEIPT_SIGNING_KEY is not a Base64 32-byte seed");
    return signer;
  }
  if (!settings.receiptSigningKeyFile.empty())
    return FromKeyFile(settings.receiptSigningKeyFile, /*create=*/false);
  return FromKeyFile(DefaultKeyFile(), /*create=*/true);
}

std::string ReceiptSigner::Sign(std::string_view data) const {
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), secret_.data());
  return ToBase64({reinterpret_cast<const char*>(sig), sizeof sig});
}

std::string ReceiptSigner::PublicKeyBase64() const {
  return ToBase64({reinterpret_cast<const char*>(public_.data()), public_.size()});
}

bool ReceiptSigner::Verify(std::string_view data, std::string_view signatureBase64,
                           std::string_view publicKeyBase64) {
  auto sig = FromBase64(signatureBase64);
  auto pk = FromBase64(publicKeyBase64);
  // Verification reads a fixed number of bytes from both buffers, so the lengths have to be
  // checked first.
  if (!sig || !pk || sig->size() != crypto_sign_BYTES || pk->size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                     reinterpret_cast<const unsigned char*>(data.data()),
                                     data.size(),
                                     reinterpret_cast<const unsigned char*>(pk->data())) == 0;
}

}  // namespace platform
