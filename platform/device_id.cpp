/*
 * Keeps one random identifier per data folder: a well-formed file is answered as it stands, and
 * anything else leads to a fresh id that is written in its place.
 */
#include "platform/device_id.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

#include "engine/app/log.h"
#include "engine/files/durable_file.h"

namespace platform {

namespace {

constexpr std::size_t kIdBytes = 16;

// Accepts exactly the form NewId produces, 32 lowercase hex digits, so uppercase letters or a
// trailing carriage return count as damage.
bool IsValidId(const std::string& id) {
  if (id.size() != kIdBytes * 2) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string NewId() {
  unsigned char raw[kIdBytes];
  randombytes_buf(raw, sizeof raw);
  char hex[kIdBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

}  // namespace

std::filesystem::path DeviceIdPath(const std::filesystem::path& appDataFolder) {
  return appDataFolder / "device_id";
}

std::string LoadOrCreateDeviceId(const std::filesystem::path& appDataFolder) {
  const auto path = DeviceIdPath(appDataFolder);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    std::string id;
    // Strips the newline stored after the id, which would otherwise fail the length check.
    std::getline(in, id);
    if (IsValidId(id)) return id;
    engine::Log::Warning("Device id file " + path.string() + " is damaged; a new device id is made");
  }
  // Must come before NewId draws random bytes. A repeated call returns 1, so only a negative
  // result means failure.
  if (sodium_init() < 0) {
    engine::Log::Error("Device id: the crypto library did not start");
    return std::string();
  }
  std::string id = NewId();
  // Not kept: this run still signs in, the next one gets another account.
  if (!engine::DurableFile::Replace(path, id + "\n")) engine::Log::Error("Device id: cannot write " + path.string());
  return id;
}

}  // namespace platform
