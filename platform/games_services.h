#pragma once
// Stand-in for the games-services sign-in plugin: configuration, activation,
// authentication of the local user, the user's display name and a one-time
// server authorisation code.
//
// A desktop build has no games services: authentication reports failure
// ("not available") unless a test account is set, by the file
// "<data path>/games_services.json" ({"test_account": {"player_id": ...,
// "display_name": ...}}) or the environment variable
// GLORP_GAMES_SERVICES_TEST_ACCOUNT (a display name; the player id is made
// from it). Each successful authentication issues a fresh random code that
// the backend can redeem once (RedeemServerAuthCode). Codes are never logged.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

struct GamesServicesConfig {
  bool requestServerAuthCode = false;
  bool forceRefresh = false;
};

struct GamesServicesAccount {
  std::string playerId;
  std::string displayName;
};

class GamesServices {
 public:
  static GamesServices& Get();

  void Configure(const GamesServicesConfig& config) { config_ = config; }
  void SetDebugLog(bool on) { debugLog_ = on; }
  bool DebugLog() const { return debugLog_; }
  // Makes this the active social platform.
  void Activate() { active_ = true; }
  bool IsActive() const { return active_; }

  // Signs the local user in; the answer comes on the main thread in a later
  // frame. Not active, or no account on this device: false.
  void Authenticate(std::function<void(bool success)> callback);
  bool IsAuthenticated() const { return signedIn_.has_value(); }
  // "" before a successful authentication.
  std::string UserDisplayName() const { return signedIn_ ? signedIn_->displayName : std::string(); }
  // The code issued by the last authentication when codes were requested;
  // "" otherwise.
  std::string GetServerAuthCode() const { return code_; }

  // The player id a code was issued for; each code is good once.
  std::optional<std::string> RedeemServerAuthCode(const std::string& code);

  // The account on this device; none on a desktop build without a test account.
  std::optional<GamesServicesAccount> DeviceAccount() const;
  // Replaces the account read from the settings (tests); none clears it.
  void SetTestAccount(std::optional<GamesServicesAccount> account);
  void SignOut();

 private:
  GamesServices() = default;

  GamesServicesConfig config_;
  bool debugLog_ = false;
  bool active_ = false;
  bool accountOverridden_ = false;
  std::optional<GamesServicesAccount> testAccount_;
  std::optional<GamesServicesAccount> signedIn_;
  std::string code_;
  mutable std::mutex codesMutex_;  // the backend may redeem from its own thread
  std::map<std::string, std::string> issuedCodes_;  // code -> player id
};

}  // namespace platform
