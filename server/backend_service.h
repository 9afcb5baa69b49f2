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
//   EndSessionRequest            (signs out: the token is no longer valid)
//   ChangeUserDetailsRequest     displayName?, userName?, newPassword?,
//                                oldPassword? (needed to replace a password)
//   SocialDisconnectRequest      systemId ("GY" or "GC")
//   AccountDetailsRequest        -> userId, displayName, currencies (card
//                                name -> count), currency1..currency6,
//                                location {"country"}, scriptData
//   LogEventRequest              eventKey, attributes {name -> number | text}
//                                -> scriptData (when the script returns any)
//   MatchmakingRequest           matchShortCode ("MULTI_MCH"), skill (whole
//                                number, to start), action? ("cancel" ends
//                                the wait); the match itself comes later as
//                                a pushed "MatchFoundMessage" (server/matchmaker.h)
//   ListVirtualGoodsRequest      -> virtualGoods (the catalogue, server/catalog.h)
//   BuyVirtualGoodsRequest       shortCode, currencyType (3 bones, 4 coins),
//                                quantity (1) -> boughtItems [{shortCode,
//                                quantity}], currencyConsumed, currencyType
//   ConsumeVirtualGoodRequest    shortCode, quantity (1) -> shortCode,
//                                quantity, dogID (of a shelter good)
//   GooglePlayBuyGoodsRequest    signedData, signature: a store receipt;
//                                credits the good of its product once per
//                                order -> boughtItems, transactionIds; an
//                                order credited before is refused with
//                                {"signedData": "ALREADY_CREDITED"} (and, for
//                                the account it went to, boughtItems)
//   AdRewardRequest              signedData, signature: a rewarded ad the ad
//                                network paid; once per reward
//     both pay only the account the vendor signed in (the receipt's
//     "obfuscatedAccountId", the reward's "userId"); another account's is
//     refused with {"signedData": "OTHER_ACCOUNT"} and stays its own
//   StoreStandInSignRequest      signedData (a purchase of the store stand-in)
//   AdStandInSignRequest         signedData (a reward of the ad stand-in)
//                                -> signature; only where the backend runs the
//                                vendors' stand-ins (BackendOptions), and only
//                                for the caller's own account
// AccountDetailsResponse also carries virtualGoods: goods owned, by short code.
// Times inside the script data are whole seconds since 0001-01-01 00:00:00;
// "GET_TIME" returns the server clock in milliseconds since 1970-01-01 UTC.
//
// Limits: a request larger than 16 KiB, nested deeper than 8, or with a text
// that is not UTF-8 or longer than its field allows is refused with
// {"request": "TOO_LARGE" | "TOO_DEEP" | "INVALID_UTF8"} or {field: "INVALID"}
// before it reaches the store; an account's stored record is capped
// ({"account": "RECORD_FULL"}). Sessions end at sign-out and after an idle
// time; a sign-in is refused with {"authentication": "SERVER_FULL"} when the
// session table is full (server/session_table.h), and a caller's address
// past its bounds with {"rate": "TOO_MANY_SIGN_INS" | "TOO_MANY_NEW_ACCOUNTS"}.
//
// Threads: Handle may be called from any thread and never throws. Every
// request that reads or writes the store queues for one writer (group
// commit, server/store_writer.h); Handle returns once the request's batch is
// durable.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/account_store.h"
#include "server/address_bounds.h"
#include "server/catalog.h"
#include "server/device_id_hash.h"
#include "server/match_results.h"
#include "server/economy_tables.h"
#include "server/password_hash.h"
#include "server/server_clock.h"
#include "server/session_table.h"
#include "server/store_writer.h"
#include "server/vendor_signature.h"

namespace server {

// Turns a games-services server authorisation code into the games-services
// player id it was issued for; nothing when the code is not valid.
using GamesServicesVerifier =
    std::function<std::optional<std::string>(const std::string& code, const std::string& redirectUri)>;

struct BackendOptions {
  std::string databasePath;              // the SQLite file; made when missing
  // The secret key (32 bytes) of the device ids' keyed hash; a setting of
  // the deployment, never stored beside the database. Required.
  std::string deviceKey;
  std::string deviceKeyFile;  // where the deployment keeps it, named in the errors about it
  std::shared_ptr<const Clock> clock;    // the server clock; the system clock when empty
  HashStrength hashStrength = HashStrength::Interactive;
  GamesServicesVerifier gamesServicesVerifier;  // empty: games-services sign-in is refused
  // Sessions: their idle time is measured on sessionClock (a monotonic clock
  // when empty).
  std::shared_ptr<const Clock> sessionClock;
  SessionLimits sessions;
  // New accounts and sign-ins per caller's address and time (callers of a
  // network server; the game's own process has no address), on sessionClock.
  SignInLimits signIns;
  std::size_t maxBatch = 1024;  // requests in one group commit
  // The virtual goods as authored (server/catalog.h); null: nothing is sold.
  nlohmann::json catalog;
  // The store the game sells through: its package, and the public key (Base64
  // Ed25519) its receipts are signed with. A setting of the deployment, never
  // read from the game's files; empty: no store purchase verifies.
  std::string storePackageId = "com.korvane.glorp";
  std::string storePublicKey;
  // The ad network's public key for its rewarded-ad rewards; empty: none verifies.
  std::string adNetworkPublicKey;
  // The vendors' stand-ins that sign beside this backend (a network
  // server's): the game's store and ad stand-ins ask them to sign
  // (StoreStandInSignRequest, AdStandInSignRequest), so the game never holds
  // their keys. Their public keys are verified when none is set above.
  std::shared_ptr<const VendorSigner> storeStandIn, adStandIn;
  // The rewarded-ad factors of the remote settings.
  economy::AdMultipliers adMultipliers;
};

// What the transport knows of the caller beyond the request itself.
struct CallerContext {
  std::string country;  // country code of the caller's location, when known
  std::string relayHost = {};  // where this caller reaches the relay (the host it reached us at)
  // The network address sign-ins are bounded by (an IPv6 one by its /64);
  // empty in process, where nothing is bounded.
  std::string address = {};
};

class Matchmaker;

class BackendService : public MatchResultsListener {
 public:
  using MessageSink = std::function<void(const std::string& playerId, const nlohmann::json& message)>;

  // Nothing (and a log line) when the store cannot be opened or the device key is missing.
  static std::unique_ptr<BackendService> Open(BackendOptions options);
  ~BackendService();

  nlohmann::json Handle(const nlohmann::json& request, const CallerContext& caller = {});
  // The same without waiting, for the kinds whose whole work is one job of
  // the store's writer (the device sign-in): their checks run on the
  // calling thread, `done` gets the reply on the writer's thread (keep it
  // short). False, with nothing done, for any other request: Handle it.
  bool HandleAsync(const nlohmann::json& request, const CallerContext& caller,
                   std::function<void(nlohmann::json reply)> done);
  // The same for request text; text that is not a JSON object gets an error reply.
  std::string HandleText(std::string_view request, const CallerContext& caller = {});

  void SetMessageSink(MessageSink sink);
  void PushMessage(const std::string& playerId, const nlohmann::json& message);

  const Clock& ServerClock() const { return *clock_; }
  const Catalog& Goods() const { return catalog_; }

  // What the relay reports of an account's match, each booked once per
  // account and match. The start books its rating change (-18); the results
  // record what the place is due (server/economy.h), which the client's
  // grants then draw on. False when refused (unknown account, bad values, or
  // booked before).
  bool BookMatchStart(const std::string& matchId, const std::string& accountId);
  bool BookMatchResult(const std::string& matchId, const std::string& accountId, int place,
                       std::int64_t bonesticks);
  // Developer tools that grant money work only on accounts marked so.
  bool SetTestAccount(const std::string& accountId, bool testAccount);
  // Batches and requests the writer has taken so far.
  StoreWriter::Counts WriterTotals() const { return writer_->Totals(); }

  // Where matchmaking requests go; without one they are refused.
  void SetMatchmaker(Matchmaker* matchmaker);
  // The relay's starts and results of a match (see server/match_results.h).
  void OnMatchStarted(const MatchStart& start) override;
  void OnMatchResults(const MatchResults& results) override;

 private:
  struct Call {
    const nlohmann::json& request;
    const CallerContext& caller;
    std::string accountId;  // the session's account, for kinds that need one
  };
  using Outcome = StoreWriter::Outcome;
  // A kind's checks and its store job, for the kinds that are one job: a
  // refusal, or nothing and the job filled in.
  using Prepare = std::optional<nlohmann::json> (BackendService::*)(const Call&, StoreWriter::Job&);
  struct Kind {
    nlohmann::json (BackendService::*handler)(const Call&);
    bool needsSession;
    Prepare prepare = nullptr;  // set for the kinds HandleAsync takes
  };
  static const std::map<std::string, Kind, std::less<>>& Kinds();

  BackendService(BackendOptions options, DeviceIdHasher hasher, std::unique_ptr<AccountStore> store);

  nlohmann::json Dispatch(const nlohmann::json& request, const CallerContext& caller);
  // What every request passes first: its shape and kind, the sign-in bound,
  // the session (its account into accountId). The finished refusal, or nothing.
  std::optional<nlohmann::json> Admit(const nlohmann::json& request, const CallerContext& caller, const Kind*& kind,
                                      std::string& accountId);

  nlohmann::json DeviceAuthentication(const Call& call);
  std::optional<nlohmann::json> PrepareDeviceAuthentication(const Call& call, StoreWriter::Job& job);
  nlohmann::json Authentication(const Call& call);
  nlohmann::json Registration(const Call& call);
  nlohmann::json GooglePlayConnect(const Call& call);
  nlohmann::json EndSession(const Call& call);
  nlohmann::json ChangeUserDetails(const Call& call);
  nlohmann::json SocialDisconnect(const Call& call);
  nlohmann::json AccountDetails(const Call& call);
  nlohmann::json LogEvent(const Call& call);
  nlohmann::json Matchmaking(const Call& call);
  nlohmann::json ListVirtualGoods(const Call& call);
  nlohmann::json BuyVirtualGoods(const Call& call);
  nlohmann::json ConsumeVirtualGood(const Call& call);
  nlohmann::json GooglePlayBuyGoods(const Call& call);
  nlohmann::json AdReward(const Call& call);
  nlohmann::json StoreStandInSign(const Call& call);
  nlohmann::json AdStandInSign(const Call& call);


  // Run on the writer.
  Outcome SignedIn(const Account& account, bool newPlayer);
  Outcome SignInExisting(AccountStore& store, const std::string& accountId, const CallerContext& caller);
  Account NewAccount(const std::string& displayName, const CallerContext& caller) const;
  // Why no account may be made for the caller now (a full session table, or
  // its address's bound), or nothing.
  std::optional<nlohmann::json> NewAccountRefused(const CallerContext& caller);

  // A hash to check unknown user names against, so they cost what a wrong password costs.
  const std::string& DecoyHash();

  BackendOptions options_;
  DeviceIdHasher hasher_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<const Clock> monotonic_;  // of the sessions and the sign-in bounds
  SessionTable sessions_;
  AddressBuckets newAccounts_, signIns_;
  std::unique_ptr<StoreWriter> writer_;
  Catalog catalog_;
  std::once_flag decoyOnce_;
  std::string decoyHash_;
  std::mutex sinkMutex_;
  MessageSink sink_;
  std::atomic<Matchmaker*> matchmaker_{nullptr};
};

}  // namespace server
