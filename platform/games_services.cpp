/*
 * Signs in a local test account and hands out one-time codes for it. Authenticate looks up the
 * account, records it as signed in, optionally stores a new code with its player id, and posts the
 * outcome to VendorDispatcher. RedeemServerAuthCode later trades that code for the player id and
 * forgets it. The map of issued codes is shared between threads and guarded by a mutex; the
 * sign-in state has no lock and belongs to the main thread.
 */
#include "platform/games_services.h"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "platform/vendor_dispatcher.h"

namespace platform {

namespace {

constexpr const char* kEnvironment = "GLORP_GAMES_SERVICES_TEST_ACCOUNT";

std::optional<GamesServicesAccount> ReadSettings() {
  // A non-empty variable wins over the file, so "Env Player" gives the player id "test-Env Player"
  // and the file is not opened.
  if (const char* name = std::getenv(kEnvironment); name && *name)
    return GamesServicesAccount{std::string("test-") + name, name};
  const auto path = engine::Application::DataPath() / "games_services.json";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON yields a discarded value, which is not an object and so
  // ends in the warning below.
  const auto j = nlohmann::json::parse(text.str(), nullptr, false);
  const auto account = j.is_object() ? j.find("test_account") : j.end();
  // The type is checked before the id is read as a string, because value() throws when the stored
  // type does not match. A missing id comes back as null and is rejected here too.
  if (!j.is_object() || account == j.end() || !account->is_object() ||
      !account->value("player_id", nlohmann::json()).is_string() ||
      account->value("player_id", std::string()).empty()) {
    engine::Log::Warning("GamesServices: " + path.string() + " names no test account");
    return std::nullopt;
  }
  return GamesServicesAccount{account->value("player_id", std::string()),
                              account->value("display_name", std::string())};
}

// 24 random bytes become 48 hex digits; sodium_init must have succeeded first.
std::string NewCode() {
  unsigned char bytes[24];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

}  // namespace

GamesServices& GamesServices::Get() {
  static GamesServices* services = new GamesServices();  // lives to process exit
  return *services;
}

std::optional<GamesServicesAccount> GamesServices::DeviceAccount() const {
  return accountOverridden_ ? testAccount_ : ReadSettings();
}

// The override stays on even when no account is given: DeviceAccount then answers "none" and the
// settings are not read.
void GamesServices::SetTestAccount(std::optional<GamesServicesAccount> account) {
  accountOverridden_ = true;
  testAccount_ = std::move(account);
}

// Codes already issued stay in the map and can still be redeemed.
void GamesServices::SignOut() {
  signedIn_.reset();
  code_.clear();
}

void GamesServices::Authenticate(std::function<void(bool success)> callback) {
  bool ok = false;
  if (!active_) {
    engine::Log::Warning("GamesServices: authentication asked before activation");
  } else if (auto account = DeviceAccount()) {
    if (sodium_init() < 0) {
      engine::Log::Error("GamesServices: no random source");
    } else {
      signedIn_ = *account;
      // Without this, a sign-in that requests no code would still show the code of the previous
      // one.
      code_.clear();
      if (config_.requestServerAuthCode) {
        code_ = NewCode();
        std::lock_guard lock(codesMutex_);
        issuedCodes_[code_] = account->playerId;
      }
      ok = true;
      if (debugLog_) engine::Log::PrivateInfo("GamesServices: signed in as " + account->displayName);
    }
  } else {
    signedIn_.reset();
    code_.clear();
    engine::Log::Info("GamesServices: not available on this device");
  }
  VendorDispatcher::EnsurePump();
  // Failures are posted as well, so the callback never runs inside Authenticate, and an empty
  // callback is tolerated.
  VendorDispatcher::Post([callback = std::move(callback), ok] {
    if (callback) callback(ok);
  });
}

std::optional<std::string> GamesServices::RedeemServerAuthCode(const std::string& code) {
  // Lookup and erase share one lock, so two threads cannot both redeem the same code.
  std::lock_guard lock(codesMutex_);
  auto it = issuedCodes_.find(code);
  if (it == issuedCodes_.end()) return std::nullopt;
  // Copied out first, as erasing invalidates the iterator.
  std::string player = it->second;
  issuedCodes_.erase(it);
  return player;
}

}  // namespace platform
