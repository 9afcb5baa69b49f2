#pragma once
// The game's backend: accounts, sign-in, account details and the event
// scripts, kept in one SQLite file. Its face is transport-neutral: one JSON
// request in, one JSON reply out, plus messages pushed to a player, so the
// same object serves the game in-process or behind a network server.
//
// Message shape
// -------------
// Request: a JSON object
//   "@class"     the request kind (below)
//   "requestId"  optional text, echoed in the reply
//   "authToken"  the session token from an authentication reply; every kind
//                except the authentication kinds needs it
//   further fields of the kind, typed (text, number, boolean, object)
// Reply: a JSON object
//   "@class"     the request's kind with "Request" replaced by "Response"
//   "requestId"  as sent
//   "error"      present only when the request was refused: an object of
//                text keys to text reasons, e.g. {"AMOUNT": "OVER_LIMIT"}
//   further fields of the kind
// Pushed message: {"@class": "<Name>Message", ...}, handed to the message sink
// with the player id it is meant for.
//
// Kinds and fields (reply fields after "->"):
//   DeviceAuthenticationRequest  deviceId, displayName? (for a new account)
//   AuthenticationRequest        userName, password
//   RegistrationRequest          displayName, userName, password
//   GooglePlayConnectRequest     code, redirectUri, displayName,
//                                doNotLinkToCurrentPlayer? (false),
//                                switchIfPossible? (true)
//     all four -> authToken, userId, displayName, newPlayer; a refused
//     registration of a taken user name also carries newPlayer false
//   ChangeUserDetailsRequest     displayName?, userName?, newPassword?,
//                                oldPassword? (needed to replace a password)
//   SocialDisconnectRequest      systemId ("GY" or "GC")
//   AccountDetailsRequest        -> userId, displayName, currencies (card
//                                name -> count), currency1..currency6,
//                                location {"country"}, scriptData
//   LogEventRequest              eventKey, attributes {name -> number | text}
//                                -> scriptData (when the script returns any)
// Times inside the script data are whole seconds since 0001-01-01 00:00:00;
// "GET_TIME" returns the server clock in milliseconds since 1970-01-01 UTC.
//
// Threads: Handle may be called from any thread; requests are applied one at
// a time, each in its own transaction.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/account_store.h"
#include "server/password_hash.h"
#include "server/server_clock.h"

namespace server {

// Turns a games-services server authorisation code into the games-services
// player id it was issued for; nothing when the code is not valid.
using GamesServicesVerifier =
    std::function<std::optional<std::string>(const std::string& code, const std::string& redirectUri)>;

struct BackendOptions {
  std::string databasePath;              // the SQLite file; made when missing
  std::shared_ptr<const Clock> clock;    // the server clock; the system clock when empty
  HashStrength hashStrength = HashStrength::Interactive;
  GamesServicesVerifier gamesServicesVerifier;  // empty: games-services sign-in is refused
};

// What the transport knows of the caller beyond the request itself.
struct CallerContext {
  std::string country;  // country code of the caller's location, when known
};

class BackendService {
 public:
  using MessageSink = std::function<void(const std::string& playerId, const nlohmann::json& message)>;

  // Nothing (and a log line) when the store cannot be opened.
  static std::unique_ptr<BackendService> Open(BackendOptions options);

  nlohmann::json Handle(const nlohmann::json& request, const CallerContext& caller = {});
  // The same for request text; text that is not a JSON object gets an error reply.
  std::string HandleText(std::string_view request, const CallerContext& caller = {});

  void SetMessageSink(MessageSink sink);
  void PushMessage(const std::string& playerId, const nlohmann::json& message);

  const Clock& ServerClock() const { return *clock_; }

 private:
  BackendService(BackendOptions options, std::unique_ptr<AccountStore> store);

  nlohmann::json DeviceAuthentication(const nlohmann::json& request, const CallerContext& caller);
  nlohmann::json Authentication(const nlohmann::json& request, const CallerContext& caller);
  nlohmann::json Registration(const nlohmann::json& request, const CallerContext& caller);
  nlohmann::json GooglePlayConnect(const nlohmann::json& request, const CallerContext& caller);
  nlohmann::json ChangeUserDetails(const nlohmann::json& request, const std::string& accountId);
  nlohmann::json SocialDisconnect(const nlohmann::json& request, const std::string& accountId);
  nlohmann::json AccountDetails(const std::string& accountId);
  nlohmann::json LogEvent(const nlohmann::json& request, const std::string& accountId);

  // Callers hold mutex_.
  std::optional<std::string> SessionAccount(const nlohmann::json& request);
  nlohmann::json SignIn(const Account& account, bool newPlayer);
  Account NewAccount(const std::string& displayName, const CallerContext& caller);
  nlohmann::json SignInExisting(const std::string& accountId, const CallerContext& caller);

  BackendOptions options_;
  std::shared_ptr<const Clock> clock_;
  std::unique_ptr<AccountStore> store_;
  std::mutex mutex_;
  std::map<std::string, std::string> sessions_;  // token -> account id
  MessageSink sink_;
};

}  // namespace server
