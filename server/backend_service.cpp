/*
 * Answers JSON requests about player accounts: sign-in, profile, goods, signed receipts, events
 * and matchmaking. A request goes from HandleText or Handle through Dispatch to Admit, which
 * checks it, finds its kind in the table and resolves its session; the kind's handler then runs,
 * and Finish stamps the reply. HandleAsync takes the same way for kinds that can prepare a job,
 * and replies through a callback. The account store is handed to the writer, so handlers reach
 * accounts only through jobs given to it: they check fields first, do slow work such as password
 * hashing between jobs, and load the account again in the job that changes it. Match starts and
 * results come in from outside the request path and are booked by the same kind of job.
 */
#include "server/backend_service.h"

#include <sodium.h>

#include <exception>
#include <initializer_list>
#include <utility>

#include "server/economy.h"
#include "server/event_scripts.h"
#include "server/matchmaker.h"
#include "server/vendor_signature.h"
#include "server/random_text.h"
#include "server/request_check.h"
#include "server/server_limits.h"
#include "server/server_log.h"
#include "wire/player_name.h"

namespace server {

namespace {

using nlohmann::json;
namespace lim = server::limits;

// Success is told by the absence of "error" (Matchmaking and the booking methods test for just
// that), so a refusal has to carry this member. Refused("skill", "INVALID") gives
// {"error":{"skill":"INVALID"}}.
json Refused(std::string_view key, std::string_view reason) { return json{{"error", {{key, reason}}}}; }

// Reads an optional text field; false (with the error set) when it has the wrong type or length.
bool TextField(const json& request, const char* key, std::optional<std::string>& out, std::size_t minLen,
               std::size_t maxLen, json& errors) {
  // A missing field and an explicit null are the same: the check passes and `out` stays as it was,
  // so the caller sees an empty optional rather than an error.
  auto it = request.find(key);
  if (it == request.end() || it->is_null()) return true;
  if (!it->is_string()) {
    errors[key] = "INVALID";
    return false;
  }
  const auto& text = it->get_ref<const std::string&>();
  // Lengths are counted in bytes, not characters: an "é" in UTF-8 counts as two. Both bounds are
  // inclusive, and a minimum of 0 lets an empty text through.
  if (text.size() < minLen || text.size() > maxLen) {
    errors[key] = "INVALID";
    return false;
  }
  out = text;
  return true;
}

// Builds on TextField and turns its "absent" into an error: a missing or null field is REQUIRED, a
// wrong type or length INVALID. `out` is written only on success.
bool RequiredText(const json& request, const char* key, std::string& out, std::size_t minLen, std::size_t maxLen,
                  json& errors) {
  std::optional<std::string> value;
  if (!TextField(request, key, value, minLen, maxLen, errors)) return false;
  if (!value) {
    errors[key] = "REQUIRED";
    return false;
  }
  out = std::move(*value);
  return true;
}

// Whether every check passed; each has run, so every error is reported at once.
bool AllPassed(std::initializer_list<bool> checks) {
  // The braced list has evaluated its checks, left to right, before this body runs. A chain of &&
  // at the caller would stop at the first failure and leave the later fields' errors out of the
  // reply.
  for (bool ok : checks)
    if (!ok) return false;
  return true;
}

// A value of another type counts as absent here: the text "false" yields the fallback, not false,
// and no error is recorded.
bool BoolField(const json& request, const char* key, bool fallback) {
  auto it = request.find(key);
  return it != request.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// LogEvent writes an account back only when this finds a difference. A script that changes an
// account field not compared here would have that change dropped, so such a field must be added to
// the comparison.
bool SameData(const Account& a, const Account& b) {
  return a.currency == b.currency && a.cards == b.cards && a.scriptData == b.scriptData && a.economy == b.economy;
}

// A whole-number field within [min, max]; false (with the error set) otherwise.
bool WholeField(const json& request, const char* key, std::int64_t min, std::int64_t max, std::int64_t& out,
                json& errors) {
  auto it = request.find(key);
  if (it == request.end() || it->is_null()) {
    errors[key] = "REQUIRED";
    return false;
  }
  // The unsigned test comes before the signed reads: 9223372036854775808 is parsed as unsigned and
  // would turn negative when read as a signed number, which could then slip into a range with a
  // negative minimum. A number such as 1.0 is not an integer to the parser and is refused.
  if (!it->is_number_integer() ||
      (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) ||
      it->get<std::int64_t>() < min || it->get<std::int64_t>() > max) {
    errors[key] = "INVALID";
    return false;
  }
  out = it->get<std::int64_t>();
  return true;
}

// A signed text of a vendor: its JSON object once the signature is the
// vendor's, else nothing (with the error set).
std::optional<json> SignedObject(const json& request, const std::string& publicKey, json& errors) {
  std::string data, signature;
  if (!AllPassed({RequiredText(request, "signedData", data, 1, limits::kMaxSignedDataBytes, errors),
                  RequiredText(request, "signature", signature, 1, limits::kMaxSignatureBytes, errors)}))
    return std::nullopt;
  // With no key set there is nothing to check against, so the feature answers as not available
  // instead of calling the signature wrong.
  if (publicKey.empty()) {
    errors["signature"] = "NOT_AVAILABLE";
    return std::nullopt;
  }
  // The signature covers the exact bytes received, so it is checked on the text before parsing.
  // Parsed and written out again, the same object could differ in spacing or key order and no
  // longer match.
  if (!VerifyVendorSignature(data, signature, publicKey)) {
    errors["signature"] = "INVALID";
    return std::nullopt;
  }
  // Parsing without exceptions gives a discarded value for malformed text. That is not an object
  // either, so the one test below catches both broken JSON and, say, a signed array.
  json object = json::parse(data, nullptr, false);
  if (!object.is_object()) {
    errors["signedData"] = "INVALID";
    return std::nullopt;
  }
  return object;
}

// A text member of a signed object within its length, or nothing.
std::optional<std::string> SignedText(const json& object, const char* key, std::size_t maxLen) {
  // Missing, not a text, empty and too long all come back as nothing. The callers join several of
  // these results into one reason, so no error is set per field.
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (text.empty() || text.size() > maxLen) return std::nullopt;
  return text;
}

// Where the vendors sign in the account a purchase or a reward was made for
// (the store's obfuscated account id, the ad network's user id): the backend's
// user id, which the game hands them once signed in.
constexpr const char* kPurchaseAccountKey = "obfuscatedAccountId";
constexpr const char* kRewardAccountKey = "userId";

// The quantity is fixed at 1 because goods are bought and credited one at a time; the buy
// request's own quantity field accepts nothing but 1.
json BoughtItem(const std::string& shortCode) {
  return json::array({json{{"shortCode", shortCode}, {"quantity", 1}}});
}

// The outcome of a job that only read or was refused: the flag is false and there is no follow-up
// step. A job with a stored change to report passes true instead.
StoreWriter::Outcome Reply(json reply) { return StoreWriter::Outcome{std::move(reply), false, nullptr}; }
StoreWriter::Outcome StorageError() { return Reply(Refused("backend", "STORAGE")); }
StoreWriter::Outcome Damaged() { return Reply(Refused("account", "DAMAGED")); }

// Refuses a write the store could not make; nothing when it was made.
std::optional<StoreWriter::Outcome> WriteFailed(AccountStore::WriteResult result) {
  // Nothing means success, which is what lets callers write "if (auto failed = WriteFailed(...))
  // return *failed;". Failed leaves the switch and shares the general storage refusal at the end.
  switch (result) {
    case AccountStore::WriteResult::Ok: return std::nullopt;
    case AccountStore::WriteResult::TooLarge: return Reply(Refused("account", "RECORD_FULL"));
    case AccountStore::WriteResult::Failed: break;
  }
  return StorageError();
}

// Registration answers this in two places, before and after hashing. It adds newPlayer to the
// refusal, which a plain Refused would leave out.
json Taken() { return json{{"error", {{"USERNAME", "TAKEN"}}}, {"newPlayer", false}}; }

// The reply's kind: the request's with "Request" replaced by "Response".
std::string ReplyKind(const json& request) {
  // The word must be the very end of the name: in "EndSessionRequest" it is found at 10, and 10 +
  // 7 is the length 17, so the reply is "EndSessionResponse". Other names give "ErrorResponse".
  // The encoding is checked here because requests refused for their shape are also answered
  // through this function.
  auto kind = request.find("@class");
  if (kind == request.end() || !kind->is_string()) return "ErrorResponse";
  std::string name = kind->get<std::string>();
  if (auto at = name.rfind("Request"); at != std::string::npos && at + 7 == name.size() && IsValidUtf8(name))
    return name.replace(at, 7, "Response");
  return "ErrorResponse";
}

// Puts the reply's kind and the request's id on a reply, overwriting any "@class" it had. The id
// is echoed only when it is a text of bounded length and valid encoding; otherwise it is left out
// without an error. A null request is fine: it gives an ErrorResponse with no id.
json Finish(json reply, const json& request) {
  reply["@class"] = ReplyKind(request);
  if (auto id = request.find("requestId"); id != request.end() && id->is_string() &&
                                           id->get_ref<const std::string&>().size() <= lim::kMaxTextBytes &&
                                           IsValidUtf8(id->get_ref<const std::string&>()))
    reply["requestId"] = *id;
  return reply;
}

}  // namespace

// Each entry holds the handler, whether a session is needed, and optionally a method that prepares
// a job for HandleAsync. The flag is a promise to the handler: with true, Admit has found the
// session and filled in the account id. With false, the kind is bounded per address instead. The
// table is built once and not changed, so pointers to its entries stay valid.
const std::map<std::string, BackendService::Kind, std::less<>>& BackendService::Kinds() {
  static const std::map<std::string, Kind, std::less<>> kinds = {
      {"DeviceAuthenticationRequest",
       {&BackendService::DeviceAuthentication, false, &BackendService::PrepareDeviceAuthentication}},
      {"AuthenticationRequest", {&BackendService::Authentication, false}},
      {"RegistrationRequest", {&BackendService::Registration, false}},
      {"GooglePlayConnectRequest", {&BackendService::GooglePlayConnect, false}},
      {"EndSessionRequest", {&BackendService::EndSession, true}},
      {"ChangeUserDetailsRequest", {&BackendService::ChangeUserDetails, true}},
      {"SocialDisconnectRequest", {&BackendService::SocialDisconnect, true}},
      {"AccountDetailsRequest", {&BackendService::AccountDetails, true}},
      {"LogEventRequest", {&BackendService::LogEvent, true}},
      {"MatchmakingRequest", {&BackendService::Matchmaking, true}},
      {"ListVirtualGoodsRequest", {&BackendService::ListVirtualGoods, true}},
      {"BuyVirtualGoodsRequest", {&BackendService::BuyVirtualGoods, true}},
      {"ConsumeVirtualGoodRequest", {&BackendService::ConsumeVirtualGood, true}},
      {"GooglePlayBuyGoodsRequest", {&BackendService::GooglePlayBuyGoods, true}},
      {"AdRewardRequest", {&BackendService::AdReward, true}},
      {"StoreStandInSignRequest", {&BackendService::StoreStandInSign, true}},
      {"AdStandInSignRequest", {&BackendService::AdStandInSign, true}},
  };
  return kinds;
}

std::unique_ptr<BackendService> BackendService::Open(BackendOptions options) {
  // The library's start returns 1 when it was already started, so only a negative result is a
  // failure and Open may be called more than once in a process. It comes before the hasher and the
  // store are made.
  if (sodium_init() < 0) {
    Log::Error("BackendService: the crypto library did not start");
    return nullptr;
  }
  auto hasher = DeviceIdHasher::FromKey(options.deviceKey);
  if (!hasher) {
    Log::Error("BackendService: the device key must be " + std::to_string(DeviceIdHasher::kKeyBytes) + " bytes");
    return nullptr;
  }
  // The options are still needed here for the path and the key file, so they are moved into the
  // service only in the last step. A store that does not open ends in a null service, as the
  // failures above do.
  auto store = AccountStore::Open(options.databasePath, *hasher, options.deviceKeyFile);
  if (!store) return nullptr;
  return std::unique_ptr<BackendService>(new BackendService(std::move(options), *hasher, std::move(store)));
}

// Later initialisers read options_ and monotonic_. C++ initialises members in the order the class
// declares them, not the order written here, so those two have to be declared ahead of the members
// that use them. Account times come from clock_, while sessions and rate bounds run on monotonic_,
// which a change of the wall clock does not move.
BackendService::BackendService(BackendOptions options, DeviceIdHasher hasher, std::unique_ptr<AccountStore> store)
    : options_(std::move(options)),
      hasher_(hasher),
      clock_(options_.clock ? options_.clock : std::make_shared<SystemClock>()),
      monotonic_(options_.sessionClock ? options_.sessionClock : std::make_shared<SteadyClock>()),
      sessions_(monotonic_, options_.sessions),
      newAccounts_(options_.signIns.newAccountsBurst, options_.signIns.newAccountsPerSecond),
      signIns_(options_.signIns.signInsBurst, options_.signIns.signInsPerSecond),
      writer_(std::make_unique<StoreWriter>(std::move(store), options_.maxBatch)),
      catalog_(options_.catalog.is_null() ? Catalog() : Catalog::FromJson(options_.catalog, options_.storePackageId)) {
  if (options_.catalog.is_null()) Log::Warning("BackendService: no virtual goods catalogue; nothing is sold");
  if (options_.storePublicKey.empty() && options_.storeStandIn)
    options_.storePublicKey = options_.storeStandIn->PublicKeyBase64();
  if (options_.adNetworkPublicKey.empty() && options_.adStandIn)
    options_.adNetworkPublicKey = options_.adStandIn->PublicKeyBase64();
  auto& m = options_.adMultipliers;
  // The loop goes over pointers so that a bad factor is replaced in the options themselves, which
  // later reach the ledger and the event scripts. A factor of 0 or of kMaxAdMultiplier + 1 becomes
  // 1; both 1 and the maximum are accepted.
  for (std::int64_t* factor : {&m.foodWater, &m.exercise, &m.wash, &m.gameplay}) {
    if (*factor >= 1 && *factor <= economy::kMaxAdMultiplier) continue;
    Log::Error("BackendService: a rewarded-ad factor of " + std::to_string(*factor) + " is out of range; 1 is used");
    *factor = 1;
  }
  // The key has done its work; keep no second copy of it around.
  sodium_memzero(options_.deviceKey.data(), options_.deviceKey.size());
}

BackendService::~BackendService() = default;

void BackendService::SetMessageSink(MessageSink sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = std::move(sink);
}

void BackendService::PushMessage(const std::string& playerId, const json& message) {
  // The sink is copied under the lock and called after it is released, so a sink may itself call
  // SetMessageSink without a deadlock. The price is that a sink just replaced can still receive a
  // message already on its way. With no sink set the message is dropped.
  MessageSink sink;
  {
    std::lock_guard lock(sinkMutex_);
    sink = sink_;
  }
  if (sink) sink(playerId, message);
}

// Text that does not parse is not handled apart: it becomes a discarded value, which Admit refuses
// because it is not an object. An oversized text is answered with no request id, since its content
// was not read.
std::string BackendService::HandleText(std::string_view request, const CallerContext& caller) {
  try {
    // Too long to be a request: refused before it is even parsed.
    const json reply = request.size() > lim::kMaxRequestBytes
                           ? Finish(Refused("request", "TOO_LARGE"), json())
                           : Handle(json::parse(request, nullptr, false), caller);
    // A reply may carry bytes that are not valid UTF-8. The replace handler writes a replacement
    // character for them, where the default would throw and turn a finished request into an
    // internal error.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& e) {
    Log::Error(std::string("BackendService: a request text failed: ") + e.what());
    // A ready-made text, so nothing has to be built or serialised again after one of those steps
    // has failed.
    return R"({"@class":"ErrorResponse","error":{"backend":"INTERNAL"}})";
  }
}

// Turns an exception from a handler into a reply, so one failed request does not reach the caller
// as a throw. That reply does not pass through Finish and so has no request id.
json BackendService::Handle(const json& request, const CallerContext& caller) {
  try {
    return Dispatch(request, caller);
  } catch (const std::exception& e) {
    Log::Error(std::string("BackendService: a request failed: ") + e.what());
    return json{{"@class", "ErrorResponse"}, {"error", {{"backend", "INTERNAL"}}}};
  }
}

json BackendService::Dispatch(const json& request, const CallerContext& caller) {
  // Admit fills both of these. When it returns nothing, `kind` points at a table entry;
  // `accountId` is empty for the kinds that need no session.
  const Kind* kind = nullptr;
  std::string accountId;
  if (auto refused = Admit(request, caller, kind, accountId)) return std::move(*refused);
  Call call{request, caller, std::move(accountId)};
  return Finish((this->*kind->handler)(call), request);
}

// Returns the finished refusal, or nothing when the request may go on. It can spend one of the
// address's sign-ins, so a request should pass through it once.
std::optional<json> BackendService::Admit(const json& request, const CallerContext& caller, const Kind*& kind,
                                          std::string& accountId) {
  if (!request.is_object() || !request.contains("@class") || !request["@class"].is_string()) {
    json reply = Refused("@class", "REQUIRED");
    reply["@class"] = "ErrorResponse";
    return reply;
  }
  // Size, depth and encoding first: nothing past here sees an oversized or
  // broken request, and no lock is taken for one.
  if (auto why = CheckRequestShape(request)) return Finish(Refused("request", *why), request);
  auto found = Kinds().find(request["@class"].get_ref<const std::string&>());
  if (found == Kinds().end()) return Finish(Refused("@class", "UNKNOWN"), request);
  // Only a request of a known kind gets as far as the bound below, so malformed or unknown ones
  // use up no sign-in. A caller with an empty address is not bounded, as such callers would
  // otherwise all share one bucket.
  kind = &found->second;
  // The kinds without a session are the sign-ins, bounded per address.
  if (!kind->needsSession && !caller.address.empty() && !signIns_.Take(caller.address, monotonic_->NowMs()))
    return Finish(Refused("rate", "TOO_MANY_SIGN_INS"), request);
  // A missing token, one that is not a text and one with no session all get the same answer. The
  // account id comes from the session alone, so a handler that uses it does not depend on an id
  // named in the request.
  if (kind->needsSession) {
    auto token = request.find("authToken");
    std::optional<std::string> account;
    if (token != request.end() && token->is_string()) account = sessions_.Find(token->get<std::string>());
    if (!account) return Finish(Refused("authentication", "NOTAUTHORIZED"), request);
    accountId = std::move(*account);
  }
  return std::nullopt;
}

// False means the request was not taken up and `done` was not called, so the caller can pass it to
// Handle. The kind is looked up before Admit for that reason: Admit may spend a sign-in, and a
// request handed on afterwards would be charged twice. With true, the reply goes to `done`, either
// at once for a refusal or later from the writer.
bool BackendService::HandleAsync(const json& request, const CallerContext& caller,
                                 std::function<void(json reply)> done) {
  if (!request.is_object()) return false;
  auto name = request.find("@class");
  if (name == request.end() || !name->is_string()) return false;
  auto kind = Kinds().find(name->get_ref<const std::string&>());
  if (kind == Kinds().end() || !kind->second.prepare) return false;
  try {
    const Kind* admitted = nullptr;
    std::string accountId;
    if (auto refused = Admit(request, caller, admitted, accountId)) {
      done(std::move(*refused));
      return true;
    }
    Call call{request, caller, std::move(accountId)};
    // The preparing method either fills the job or returns a refusal. A refusal is answered right
    // here and nothing reaches the writer.
    StoreWriter::Job job;
    if (auto refused = (this->*admitted->prepare)(call, job)) {
      done(Finish(std::move(*refused), request));
      return true;
    }
    // What the reply takes from the request, so the request itself need not wait.
    json head = json::object();
    // These two members are all that Finish reads from a request, so a small object holding them
    // can stand in for it when the job completes.
    head["@class"] = *name;
    if (auto id = request.find("requestId"); id != request.end()) head["requestId"] = *id;
    writer_->Submit(std::move(job), [done = std::move(done), head = std::move(head)](json reply) {
      done(Finish(std::move(reply), head));
    });
  } catch (const std::exception& e) {
    Log::Error(std::string("BackendService: a request failed: ") + e.what());
    if (done) done(json{{"@class", "ErrorResponse"}, {"error", {{"backend", "INTERNAL"}}}});
  }
  return true;
}

// The decoy is made with the same strength as real passwords, so checking against it costs about
// the same time. The first caller makes it, others arriving meanwhile wait, and later calls return
// the kept text.
const std::string& BackendService::DecoyHash() {
  std::call_once(decoyOnce_, [this] {
    decoyHash_ = HashPassword(RandomHex(16), options_.hashStrength).value_or("");
  });
  return decoyHash_;
}

// The follow-up step replaces the whole reply when no session can be opened, so a client never
// sees a user id without a token. It can fail although NewAccountRefused found room, as other
// sign-ins may have filled the table since. It keeps a copy of the id because the account is a
// local of the job.
BackendService::Outcome BackendService::SignedIn(const Account& account, bool newPlayer) {
  json reply = {{"userId", account.id}, {"displayName", account.displayName}, {"newPlayer", newPlayer}};
  // The session opens only once the account is durable.
  return Outcome{std::move(reply), true, [this, id = account.id](json& r) {
                   if (auto token = sessions_.Open(id))
                     r["authToken"] = *token;
                   else
                     r = Refused("authentication", "SERVER_FULL");
                 }};
}

// Room is checked first so that a full server does not use up the address's allowance. A pass
// takes one from that allowance, so call this once per account, and only when it is certain that a
// new one is needed.
std::optional<json> BackendService::NewAccountRefused(const CallerContext& caller) {
  // No account is made that could not sign in.
  if (!sessions_.HasRoom()) return Refused("authentication", "SERVER_FULL");
  if (!caller.address.empty() && !newAccounts_.Take(caller.address, monotonic_->NowMs()))
    return Refused("rate", "TOO_MANY_NEW_ACCOUNTS");
  return std::nullopt;
}

// Only fills a record in memory; the caller has to insert it. User name and password hash keep
// their defaults, and only Registration sets them afterwards.
Account BackendService::NewAccount(const std::string& displayName, const CallerContext& caller) const {
  Account account;
  account.id = RandomHex(12);
  account.displayName = displayName;
  account.country = caller.country;
  account.createdMs = clock_->NowMs();
  return account;
}

// Signs in to a known account, noting the caller's country.
BackendService::Outcome BackendService::SignInExisting(AccountStore& store, const std::string& accountId,
                                                       const CallerContext& caller) {
  Account account;
  // An id that was found through a link or a session but has no readable record is reported as
  // damaged. Making a fresh account instead would hide the loss of the old one.
  if (store.Load(accountId, account) != AccountStore::LoadResult::Found) return Damaged();
  // The usual sign-in writes nothing: only a known country that differs from the stored one is
  // saved. An empty country leaves the stored one in place.
  if (!caller.country.empty() && caller.country != account.country) {
    account.country = caller.country;
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
  }
  return SignedIn(account, false);
}

// The blocking form of the sign-in. It runs the very job that HandleAsync submits, so both ways
// follow the same rules.
json BackendService::DeviceAuthentication(const Call& call) {
  StoreWriter::Job job;
  if (auto refused = PrepareDeviceAuthentication(call, job)) return std::move(*refused);
  return writer_->Run(std::move(job));
}

// Checks the request now and leaves the store work to the job. Only the hash of the device id goes
// into it, not the id itself.
std::optional<json> BackendService::PrepareDeviceAuthentication(const Call& call, StoreWriter::Job& job) {
  json errors = json::object();
  std::string deviceId;
  std::optional<std::string> displayName;
  if (!RequiredText(call.request, "deviceId", deviceId, 1, lim::kMaxDeviceIdBytes, errors) ||
      !TextField(call.request, "displayName", displayName, 0, lim::kMaxDisplayNameBytes, errors))
    return json{{"error", errors}};
  // The job may run after the call has returned: it keeps copies.
  job = [this, deviceHash = hasher_.Hash(deviceId), displayName = std::move(displayName),
         caller = call.caller](AccountStore& store) {
    // A known device signs in to its account, and a display name sent along is ignored; the name
    // counts only for a new account. Lookup, insert and link are in one job, so the decision to
    // make an account does not rest on an answer from an earlier job.
    if (auto known = store.FindByDevice(deviceHash)) return SignInExisting(store, *known, caller);
    if (auto refused = NewAccountRefused(caller)) return Reply(std::move(*refused));
    Account account = NewAccount(displayName.value_or(""), caller);
    if (auto failed = WriteFailed(store.Insert(account))) return *failed;
    if (!store.LinkDevice(deviceHash, account.id)) return StorageError();
    return SignedIn(account, true);
  };
  return std::nullopt;
}

// The field errors are collected but not returned: a missing or overlong field gets the same
// answer as a wrong password.
json BackendService::Authentication(const Call& call) {
  json errors = json::object();
  std::string userName, password;
  if (!RequiredText(call.request, "userName", userName, 1, lim::kMaxUserNameBytes, errors) ||
      !RequiredText(call.request, "password", password, 1, lim::kMaxPasswordBytes, errors))
    return Refused("DETAILS", "UNRECOGNISED");

  // Fetched for known and unknown names alike. Were it fetched only for unknown ones, the cost of
  // making it on first use would fall on them alone and show in the time taken.
  const std::string& decoy = DecoyHash();
  std::string accountId, hash;
  // Copies out only the id and the hash, by reference captures that are read once Run has
  // returned. Both stay empty when the name is unknown or its record does not load.
  writer_->Run([&](AccountStore& store) {
    Account account;
    auto id = store.FindByUserName(userName);
    if (id && store.Load(*id, account) == AccountStore::LoadResult::Found) {
      accountId = account.id;
      hash = account.passwordHash;
    }
    return Reply(json::object());
  });
  // The slow check runs outside the writer. An unknown user name (or an
  // account without a password) is checked against the decoy, so it takes
  // as long as a wrong password.
  const bool known = !accountId.empty() && !hash.empty();
  // One password check is made on either path, and its result is ignored when the name is not
  // known.
  const bool matches = VerifyPassword(password, known ? hash : decoy);
  if (!known || !matches) return Refused("DETAILS", "UNRECOGNISED");
  // The second job loads the account afresh, as the one read before the password check was a local
  // of the first job.
  return writer_->Run([&](AccountStore& store) { return SignInExisting(store, accountId, call.caller); });
}

json BackendService::Registration(const Call& call) {
  json errors = json::object();
  std::string displayName, userName, password;
  if (!AllPassed({RequiredText(call.request, "displayName", displayName, 1, lim::kMaxDisplayNameBytes, errors),
                  RequiredText(call.request, "userName", userName, 1, lim::kMaxUserNameBytes, errors),
                  RequiredText(call.request, "password", password, 1, lim::kMaxPasswordBytes, errors)}))
    return json{{"error", errors}};
  bool taken = false;
  // This first lookup only spares the work for a name plainly in use: no allowance is spent and no
  // password hashed. It does not settle the matter; the lookup in the last job does.
  writer_->Run([&](AccountStore& store) {
    taken = store.FindByUserName(userName).has_value();
    return Reply(json::object());
  });
  if (taken) return Taken();
  if (auto refused = NewAccountRefused(call.caller)) return *refused;
  // Hashing is slow on purpose and runs here, between two jobs, so that the writer can serve other
  // requests meanwhile.
  auto hash = HashPassword(password, options_.hashStrength);
  if (!hash) return Refused("password", "NOT_HASHED");

  return writer_->Run([&](AccountStore& store) {
    // Taken again while the password was being hashed?
    if (store.FindByUserName(userName)) return Reply(Taken());
    Account account = NewAccount(displayName, call.caller);
    account.userName = userName;
    account.passwordHash = *hash;
    if (auto failed = WriteFailed(store.Insert(account))) return *failed;
    return SignedIn(account, true);
  });
}

json BackendService::GooglePlayConnect(const Call& call) {
  json errors = json::object();
  std::string code;
  std::optional<std::string> redirectUri, displayName;
  if (!RequiredText(call.request, "code", code, 1, lim::kMaxTextBytes, errors) ||
      !TextField(call.request, "redirectUri", redirectUri, 0, lim::kMaxRedirectUriBytes, errors) ||
      !TextField(call.request, "displayName", displayName, 0, lim::kMaxDisplayNameBytes, errors))
    return json{{"error", errors}};
  // Without a verifier no code can be turned into an identity, so the kind is refused once its
  // fields have been checked.
  if (!options_.gamesServicesVerifier) return Refused("code", "NOT_SUPPORTED");
  // The identity comes only from a verified code, never from the request.
  const auto externalId = options_.gamesServicesVerifier(code, redirectUri.value_or(""));
  if (!externalId || externalId->empty()) return Refused("code", "UNRECOGNISED");
  const bool doNotLink = BoolField(call.request, "doNotLinkToCurrentPlayer", false);
  const bool switchIfPossible = BoolField(call.request, "switchIfPossible", true);
  // This kind needs no session, so a token is optional. One that is missing or no longer valid
  // leaves `current` empty, and the caller is treated as signed out rather than refused.
  std::optional<std::string> current;
  if (auto token = call.request.find("authToken"); token != call.request.end() && token->is_string())
    current = sessions_.Find(token->get<std::string>());

  return writer_->Run([&](AccountStore& store) {
    const auto linked = store.FindBySocial("GY", *externalId);
    // A signed-in player's identity is linked to the current account when it is free. If it
    // belongs to another account, switchIfPossible decides: a player on A whose identity is linked
    // to B is signed in to B, or gets ACCOUNT_ALREADY_LINKED when switching is off. Neither case
    // moves the link or ends the session on A.
    if (current && !doNotLink) {
      if (!linked) {
        if (!store.LinkSocial("GY", *externalId, *current)) return StorageError();
        return SignInExisting(store, *current, call.caller);
      }
      if (*linked == *current || switchIfPossible) return SignInExisting(store, *linked, call.caller);
      return Reply(Refused("code", "ACCOUNT_ALREADY_LINKED"));
    }
    // Reached when signed out or when asked not to link. A linked identity opens its account; a
    // free one gets a new account even if the caller has a session, and the current account stays
    // unlinked.
    if (linked) return SignInExisting(store, *linked, call.caller);
    if (auto refused = NewAccountRefused(call.caller)) return Reply(std::move(*refused));
    Account account = NewAccount(displayName.value_or(""), call.caller);
    if (auto failed = WriteFailed(store.Insert(account))) return *failed;
    if (!store.LinkSocial("GY", *externalId, account.id)) return StorageError();
    return SignedIn(account, true);
  });
}

json BackendService::EndSession(const Call& call) {
  // Read without a check because Admit has already found the session by this very token. The table
  // entry must go on requiring a session: indexing a const JSON object by a missing key is
  // undefined.
  sessions_.End(call.request["authToken"].get<std::string>());
  return json::object();
}

// Fields left out stay unchanged. The work takes two jobs with the password steps between them:
// the first reads the current hash, the second applies all the changes in one write, so a refusal
// on one field leaves the others unstored too.
json BackendService::ChangeUserDetails(const Call& call) {
  json errors = json::object();
  std::optional<std::string> displayName, userName, newPassword, oldPassword;
  if (!AllPassed({TextField(call.request, "displayName", displayName, 1, lim::kMaxDisplayNameBytes, errors),
                  TextField(call.request, "userName", userName, 1, lim::kMaxUserNameBytes, errors),
                  TextField(call.request, "newPassword", newPassword, 1, lim::kMaxPasswordBytes, errors),
                  TextField(call.request, "oldPassword", oldPassword, 0, lim::kMaxPasswordBytes, errors)}))
    return json{{"error", errors}};
  // A new display name is held to the rule of typed names; names stored
  // before it stay as they are.
  if (displayName) {
    // What is stored is the name the check hands back, not the text as sent.
    wire::CheckedName checked = wire::CheckName(*displayName);
    if (!checked.ok()) return Refused("displayName", wire::NameProblemText(checked.problem));
    displayName = std::move(checked.name);
  }

  // Two kinds of "none" matter here: no value means the account did not load, while an empty text
  // means it has no password yet and may be given one without an old password.
  std::optional<std::string> currentHash;
  writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(call.accountId, account) == AccountStore::LoadResult::Found) currentHash = account.passwordHash;
    return Reply(json::object());
  });
  if (!currentHash) return Refused("account", "DAMAGED");
  std::optional<std::string> newHash;
  if (newPassword) {
    // A password once set is replaced only by someone who knows it.
    if (!currentHash->empty() && !(oldPassword && VerifyPassword(*oldPassword, *currentHash)))
      return Refused("OLD_PASSWORD", "INVALID");
    newHash = HashPassword(*newPassword, options_.hashStrength);
    if (!newHash) return Refused("newPassword", "NOT_HASHED");
  }

  return writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(call.accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    // The old password was checked against the hash read earlier. If another request has changed
    // the password since, that check no longer counts and the change is refused. Changes that set
    // no password skip this test.
    if (newHash && account.passwordHash != *currentHash) return Reply(Refused("OLD_PASSWORD", "INVALID"));
    // Sending one's own current user name is no change. Without this comparison the lookup would
    // find the account itself and answer that the name is taken.
    if (userName && *userName != account.userName) {
      if (store.FindByUserName(*userName)) return Reply(Refused("USERNAME", "TAKEN"));
      account.userName = *userName;
    }
    if (displayName) account.displayName = *displayName;
    if (newHash) account.passwordHash = *newHash;
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    return Outcome{json{{"userId", account.id}, {"displayName", account.displayName}}, true, nullptr};
  });
}

json BackendService::SocialDisconnect(const Call& call) {
  auto system = call.request.find("systemId");
  if (system == call.request.end() || !system->is_string()) return Refused("systemId", "REQUIRED");
  const std::string id = system->get<std::string>();
  // Only these two systems are accepted, so another id is refused before it reaches the store.
  // "GY" is the one GooglePlayConnect links under.
  if (id != "GY" && id != "GC") return Refused("systemId", "UNKNOWN");
  return writer_->Run([&](AccountStore& store) {
    if (!store.UnlinkSocial(id, call.accountId)) return StorageError();
    return Outcome{json::object(), true, nullptr};
  });
}

json BackendService::AccountDetails(const Call& call) {
  return writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(call.accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    // Known cards are first set to 0 and then overwritten by what the account holds, so the client
    // gets an entry for cards it does not own. A card stored in the account but missing from both
    // lists is still reported.
    json currencies = json::object();
    for (auto name : lim::kDogCards) currencies[std::string(name)] = 0;
    for (const auto& card : lim::kSkillCards) currencies[std::string(card.name)] = 0;
    for (const auto& [name, count] : account.cards) currencies[name] = count;
    json reply = {{"userId", account.id},
                  {"displayName", account.displayName},
                  {"currencies", std::move(currencies)},
                  {"location", {{"country", account.country}}},
                  {"scriptData", std::move(account.scriptData)}};
    // The array counts from 0 and the reply's names from 1: currency[0] becomes "currency1" and
    // currency[5] becomes "currency6".
    for (int i = 0; i < 6; ++i) reply["currency" + std::to_string(i + 1)] = account.currency[i];
    // The ledger works on this job's own copy of the account, which is not written back, so asking
    // for details changes nothing in the store.
    reply["virtualGoods"] = Ledger(account, clock_->NowMs(), options_.adMultipliers).Goods();
    return Reply(std::move(reply));
  });
}

json BackendService::LogEvent(const Call& call) {
  const json& request = call.request;
  auto key = request.find("eventKey");
  if (key == request.end() || !key->is_string()) return Refused("eventKey", "REQUIRED");
  const std::string eventKey = key->get<std::string>();
  if (!IsEventKey(eventKey)) return Refused("eventKey", "UNKNOWN");
  // A lasting empty object, so that `attrs` can be a reference whether or not attributes were
  // sent. Null counts as none sent; any other value that is not an object is refused.
  static const json kNoAttributes = json::object();
  auto attributes = request.find("attributes");
  if (attributes != request.end() && !attributes->is_object() && !attributes->is_null())
    return Refused("attributes", "INVALID");
  const json& attrs = attributes != request.end() && attributes->is_object() ? *attributes : kNoAttributes;
  json errors = json::object();
  if (!CheckAttributeTexts(attrs, errors)) return json{{"error", errors}};
  const std::int64_t nowMs = clock_->NowMs();

  return writer_->Run([&](AccountStore& store) {
    Account before;
    if (store.Load(call.accountId, before) != AccountStore::LoadResult::Found) return Damaged();
    // The script works on this copy. If it fails halfway, the copy is thrown away with its partial
    // changes; if it succeeds, the untouched original shows whether there is anything to store.
    Account after = before;
    ScriptResult result = RunEventScript(eventKey, attrs, after, ScriptContext{nowMs, options_.adMultipliers});
    if (!result.ok) return Reply(json{{"error", result.errors}});
    // A script that changed nothing costs no write, and the outcome's flag says so too.
    const bool changed = !SameData(before, after);
    if (changed)
      if (auto failed = WriteFailed(store.Update(after))) return *failed;
    json reply = json::object();
    if (!result.scriptData.empty()) reply["scriptData"] = std::move(result.scriptData);
    return Outcome{std::move(reply), changed, nullptr};
  });
}

// The matchmaker is not owned here. Null switches matchmaking off for later requests, but one
// already running may still hold the old pointer, so the object must outlive such requests.
void BackendService::SetMatchmaker(Matchmaker* matchmaker) { matchmaker_.store(matchmaker); }

json BackendService::Matchmaking(const Call& call) {
  const json& request = call.request;
  json errors = json::object();
  std::string shortCode;
  std::optional<std::string> action;
  if (!AllPassed({RequiredText(request, "matchShortCode", shortCode, 1, 64, errors),
                  TextField(request, "action", action, 0, 32, errors)}))
    return json{{"error", errors}};
  if (shortCode != kOnlineMatchShortCode) return Refused("matchShortCode", "UNKNOWN");
  // Loaded once, so the null check and the calls below use the same pointer even if SetMatchmaker
  // runs in between.
  Matchmaker* matchmaker = matchmaker_.load();
  if (!matchmaker) return Refused("matchmaking", "NOT_AVAILABLE");
  // Handled before the skill is looked at, so leaving the queue needs no skill. "cancel" is the
  // only action; a request without one asks to enter.
  if (action) {
    if (*action != "cancel") return Refused("action", "UNKNOWN");
    matchmaker->Leave(call.accountId);
    return json::object();
  }
  auto skill = request.find("skill");
  if (skill == request.end() || !skill->is_number_integer()) return Refused("skill", "REQUIRED");
  // Ratings are whole numbers well inside this range; anything else is no rating.
  constexpr std::int64_t kMaxSkill = 1'000'000'000;
  const std::int64_t value = skill->get<std::int64_t>();
  if (value < -kMaxSkill || value > kMaxSkill) return Refused("skill", "INVALID");

  // Filled inside the job and used only after Run has returned. A failed load leaves it
  // incomplete, which is why the reply is tested for an error before it is handed on.
  Seeker seeker;
  json reply = writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(call.accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    // What others are shown comes from the account, never from the request.
    seeker.playerId = account.id;
    seeker.displayName = account.displayName;
    seeker.elo = account.Rating();
    seeker.country = account.country;
    if (auto places = account.scriptData.find("LAST_MATCHES"); places != account.scriptData.end())
      seeker.lastMatches = *places;
    return Reply(json::object());
  });
  if (reply.contains("error")) return reply;
  // The skill is the client's own figure, kept apart from `elo`, which was taken from the account.
  seeker.skill = value;
  seeker.relayHost = call.caller.relayHost;
  // Called after the job has ended, so the matchmaker's work does not hold up the writer.
  matchmaker->Enter(std::move(seeker));
  return json::object();
}

// Each player is booked by a job of its own and the result is not looked at, so one refused
// booking does not keep the others from theirs. Places with an empty id are passed over.
void BackendService::OnMatchStarted(const MatchStart& start) {
  for (const std::string& player : start.playerIds)
    if (!player.empty()) BookMatchStart(start.matchId, player);
}

void BackendService::OnMatchResults(const MatchResults& results) {
  std::string line = "BackendService: results of match " + results.matchId + ":";
  for (const MatchPlace& p : results.places)
    line += " peer " + std::to_string(p.peerId) + (p.computer ? " (computer)" : "") + " place " +
            std::to_string(p.place) + " share " + std::to_string(p.share) + ";";
  // Logged before the bookings start, so the full results are on record even when a booking is
  // refused. The line includes computer players, which the loop below skips.
  Log::Info(line);
  // What each player's place is due, for its grants to draw on.
  for (const MatchPlace& p : results.places)
    if (!p.computer && !p.playerId.empty()) BookMatchResult(results.matchId, p.playerId, p.place, p.bonesticks);
}

json BackendService::ListVirtualGoods(const Call&) { return catalog_.Listing(); }

json BackendService::BuyVirtualGoods(const Call& call) {
  json errors = json::object();
  std::string shortCode;
  // The quantity's range is 1 to 1, so asking for more is an error, not a larger purchase. The
  // currency's range here is only a first sieve; the good's own price decides further down.
  std::int64_t currencyType = 0, quantity = 0;
  if (!AllPassed({RequiredText(call.request, "shortCode", shortCode, 1, limits::kMaxShortCodeBytes, errors),
                  WholeField(call.request, "currencyType", 0, 6, currencyType, errors),
                  WholeField(call.request, "quantity", 1, 1, quantity, errors)}))
    return json{{"error", errors}};
  const VirtualGood* good = catalog_.Find(shortCode);
  if (!good || good->disabled) return Refused("shortCode", "UNKNOWN");
  // Card packs are sold as the shop's card offers, real-money goods through the store.
  if (good->kind == VirtualGood::Kind::CardPack) return Refused("shortCode", "NOT_FOR_SALE");
  // The client must name the currency the good is priced in, and that must be one of the two coin
  // kinds. A good with another cost type is refused here whatever currency is named.
  if (currencyType != good->costType || (currencyType != kSoftCoin && currencyType != kHardCoin))
    return Refused("currencyType", "INVALID");
  const std::int64_t nowMs = clock_->NowMs();
  return writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(call.accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    Ledger ledger(account, nowMs, options_.adMultipliers);
    // A dog can already be the player's in three ways: unlocked, bought but not yet consumed, or
    // consumed and waiting for its unlock. All three are tested, as missing one would let the
    // player pay for the same dog twice.
    if (good->kind == VirtualGood::Kind::Dog &&
        (IsDogUnlocked(account, good->dogId) || ledger.Owned(shortCode) > 0 || ledger.HasAdoption(good->dogId)))
      return Reply(Refused("shortCode", "ALREADY_OWNED"));
    std::int64_t& balance = currencyType == kSoftCoin ? account.Bones() : account.Coins();
    // Compared before subtracting, so the balance does not go below zero: at a cost of 100, a
    // balance of 100 ends at 0 and one of 99 is refused.
    if (balance < good->cost) return Reply(Refused(currencyType == kSoftCoin ? "SOFTCOIN" : "HARDCOIN", "INSUFFICIENT"));
    balance -= good->cost;
    // Payment and good are changes to one account record, stored by the single write below, so one
    // cannot be saved without the other.
    ledger.AddGood(shortCode);
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    return Outcome{json{{"boughtItems", BoughtItem(shortCode)},
                        {"currencyConsumed", good->cost},
                        {"currencyType", currencyType}},
                   true, nullptr};
  });
}

json BackendService::ConsumeVirtualGood(const Call& call) {
  json errors = json::object();
  std::string shortCode;
  std::int64_t quantity = 0;
  if (!AllPassed({RequiredText(call.request, "shortCode", shortCode, 1, limits::kMaxShortCodeBytes, errors),
                  WholeField(call.request, "quantity", 1, 1, quantity, errors)}))
    return json{{"error", errors}};
  // Unlike buying, this does not ask whether the good is disabled: one withdrawn from sale can
  // still be used by a player who owns it.
  const VirtualGood* good = catalog_.Find(shortCode);
  if (!good) return Refused("shortCode", "UNKNOWN");
  const std::int64_t nowMs = clock_->NowMs();
  return writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(call.accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    Ledger ledger(account, nowMs, options_.adMultipliers);
    // Taken from the job's copy of the account. A refusal further down returns without a write, so
    // the stored account still has the good.
    if (!ledger.TakeGood(shortCode)) return Reply(Refused("shortCode", "NOT_OWNED"));
    json reply = {{"shortCode", shortCode}, {"quantity", 1}};
    if (good->kind == VirtualGood::Kind::Dog) {
      // The dog is now due its unlock (UNLOCK_DOG draws on it).
      ledger.AddAdoption(good->dogId);
      reply["dogID"] = good->dogId;
    } else if (good->kind == VirtualGood::Kind::CurrencyPack) {
      // Refers into the account, so the addition below changes the record that is stored. A gain
      // in anything but the soft coin goes to the hard coins.
      std::int64_t& balance = good->gainType == kSoftCoin ? account.Bones() : account.Coins();
      // Tested before adding, because signed overflow is undefined. With a gain of 500, a balance
      // of INT64_MAX - 500 just fits and ends at the maximum; one more is refused.
      if (balance > INT64_MAX - good->gain) return Reply(Refused("shortCode", "OVER_LIMIT"));
      balance += good->gain;
    }
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    return Outcome{std::move(reply), true, nullptr};
  });
}

json BackendService::GooglePlayBuyGoods(const Call& call) {
  json errors = json::object();
  // From here on, the facts of the purchase are read from this verified object; the request around
  // it supplies only the text and its signature.
  const auto purchase = SignedObject(call.request, options_.storePublicKey, errors);
  if (!purchase) return json{{"error", errors}};
  const auto orderId = SignedText(*purchase, "orderId", limits::kMaxShortCodeBytes * 2);
  const auto productId = SignedText(*purchase, "productId", 256);
  const auto packageName = SignedText(*purchase, "packageName", 256);
  const auto buyer = SignedText(*purchase, kPurchaseAccountKey, limits::kMaxShortCodeBytes);
  const auto state = purchase->find("purchaseState");
  if (!orderId || !productId || !packageName || !buyer || state == purchase->end() || !state->is_number_integer())
    return Refused("signedData", "INVALID");
  if (*packageName != options_.storePackageId) return Refused("signedData", "WRONG_PACKAGE");
  // Zero is the only state that is credited; a receipt in another state is refused before its
  // order is claimed, so it does not use the order up.
  if (state->get<std::int64_t>() != 0) return Refused("signedData", "NOT_PURCHASED");
  // The store signed the buyer's account in: another account's receipt pays
  // nobody and leaves the order to its buyer.
  if (*buyer != call.accountId) return Refused("signedData", "OTHER_ACCOUNT");
  // The signed product names the good: a receipt credits its own good only.
  const VirtualGood* good = catalog_.FindByProduct(*productId);
  if (!good) return Refused("signedData", "UNKNOWN_PRODUCT");
  const std::int64_t nowMs = clock_->NowMs();
  return writer_->Run([&](AccountStore& store) {
    // Verification and credit are one step, keyed by the order: a receipt
    // already credited (replayed, or handed over again) credits nothing.
    const auto claim = store.Claim("store_order", *orderId, call.accountId, good->shortCode, nowMs);
    if (claim.outcome == AccountStore::ClaimResult::Failed) return StorageError();
    if (claim.outcome == AccountStore::ClaimResult::Taken) {
      // For the original buyer the good is named from the claim's own record, so the reply tells
      // what was credited then. Another account learns only that the order is used.
      json refused = Refused("signedData", "ALREADY_CREDITED");
      // Its own buyer learns which good it was, to finish the purchase.
      if (claim.accountId == call.accountId) refused["boughtItems"] = BoughtItem(claim.detail);
      return Reply(std::move(refused));
    }
    Account account;
    if (store.Load(call.accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    // The temporary ledger changes the account it was given, so the good is in the record that the
    // next line stores.
    Ledger(account, nowMs, options_.adMultipliers).AddGood(good->shortCode);
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    Log::Info("BackendService: store order " + *orderId + " credited " + good->shortCode + " to " + account.id);
    return Outcome{json{{"boughtItems", BoughtItem(good->shortCode)}, {"transactionIds", json::array({*orderId})}},
                   true, nullptr};
  });
}

json BackendService::AdReward(const Call& call) {
  json errors = json::object();
  const auto reward = SignedObject(call.request, options_.adNetworkPublicKey, errors);
  if (!reward) return json{{"error", errors}};
  const auto rewardId = SignedText(*reward, "rewardId", limits::kMaxShortCodeBytes * 2);
  const auto viewer = SignedText(*reward, kRewardAccountKey, limits::kMaxShortCodeBytes);
  if (!rewardId || !viewer) return Refused("signedData", "INVALID");
  if (*viewer != call.accountId) return Refused("signedData", "OTHER_ACCOUNT");
  const std::int64_t nowMs = clock_->NowMs();
  return writer_->Run([&](AccountStore& store) {
    // Keyed by the reward's id under a kind of its own, so a reward and a store order with equal
    // ids do not collide. No detail is kept, as a repeated reward is refused without saying more.
    const auto claim = store.Claim("ad_reward", *rewardId, call.accountId, "", nowMs);
    if (claim.outcome == AccountStore::ClaimResult::Failed) return StorageError();
    if (claim.outcome == AccountStore::ClaimResult::Taken) return Reply(Refused("signedData", "ALREADY_PAID"));
    Account account;
    if (store.Load(call.accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    // Only a credit is noted under the reward's id; no coins change here and the reply is empty.
    Ledger(account, nowMs, options_.adMultipliers).AddAdCredit(*rewardId);
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    return Outcome{json::object(), true, nullptr};
  });
}

// The stand-ins sign only texts of their own kind: a purchase of this store's
// package of a product it sells, a reward named once.
json BackendService::StoreStandInSign(const Call& call) {
  if (!options_.storeStandIn) return Refused("signature", "NOT_AVAILABLE");
  json errors = json::object();
  std::string data;
  if (!RequiredText(call.request, "signedData", data, 1, limits::kMaxSignedDataBytes, errors))
    return json{{"error", errors}};
  const json purchase = json::parse(data, nullptr, false);
  // A missing package name is an empty optional, which differs from the store's id and so is
  // refused like a wrong one. A missing product is looked up as an empty text for the same effect
  // of one common refusal.
  if (!purchase.is_object() || !SignedText(purchase, "orderId", limits::kMaxShortCodeBytes * 2) ||
      SignedText(purchase, "packageName", 256) != options_.storePackageId ||
      !catalog_.FindByProduct(SignedText(purchase, "productId", 256).value_or("")) ||
      !SignedText(purchase, kPurchaseAccountKey, limits::kMaxShortCodeBytes))
    return Refused("signedData", "NOT_A_PURCHASE");
  // A client has only its own account's purchases signed.
  if (purchase[kPurchaseAccountKey] != call.accountId) return Refused("signedData", "OTHER_ACCOUNT");
  // The text is signed exactly as it was sent, not the parsed object, because GooglePlayBuyGoods
  // later verifies the signature over those same bytes.
  return json{{"signature", options_.storeStandIn->Sign(data)}};
}

json BackendService::AdStandInSign(const Call& call) {
  if (!options_.adStandIn) return Refused("signature", "NOT_AVAILABLE");
  json errors = json::object();
  std::string data;
  if (!RequiredText(call.request, "signedData", data, 1, limits::kMaxSignedDataBytes, errors))
    return json{{"error", errors}};
  const json reward = json::parse(data, nullptr, false);
  if (!reward.is_object() || !SignedText(reward, "rewardId", limits::kMaxShortCodeBytes * 2) ||
      !SignedText(reward, kRewardAccountKey, limits::kMaxShortCodeBytes))
    return Refused("signedData", "NOT_A_REWARD");
  // The member can be indexed directly, since the check above has shown that it exists and is a
  // text.
  if (reward[kRewardAccountKey] != call.accountId) return Refused("signedData", "OTHER_ACCOUNT");
  return json{{"signature", options_.adStandIn->Sign(data)}};
}

namespace {

// The id becomes part of a claim's key and of what the ledger books, so it must be non-empty,
// bounded in bytes and validly encoded.
bool IsMatchId(const std::string& id) { return !id.empty() && id.size() <= limits::kMaxShortCodeBytes * 2 && IsValidUtf8(id); }

}  // namespace

bool BackendService::BookMatchStart(const std::string& matchId, const std::string& accountId) {
  if (!IsMatchId(matchId)) return false;
  const std::int64_t nowMs = clock_->NowMs();
  const json reply = writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    // The key joins account and match, as in "p1/m7", so each player has one start per match and a
    // repeated report books nothing. The account is loaded first, so an unknown one is refused
    // before a claim is made.
    const auto claim = store.Claim("match_start", accountId + "/" + matchId, accountId, "", nowMs);
    if (claim.outcome != AccountStore::ClaimResult::Claimed) return Reply(Refused("match", "BOOKED"));
    Ledger(account, nowMs, options_.adMultipliers).BookMatchStart(matchId);
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    return Outcome{json::object(), true, nullptr};
  });
  return !reply.contains("error");
}

// Books one player's place in a match, once. True means it was stored by this call; false covers
// bad values, an account that does not load, a repeat and a failed write alike.
bool BackendService::BookMatchResult(const std::string& matchId, const std::string& accountId, int place,
                                     std::int64_t bonesticks) {
  // Places start at 1, and zero bonesticks is a valid amount. Values outside the limits are
  // refused whole, not clamped, before anything is claimed.
  if (!IsMatchId(matchId) || place < 1 || place > limits::kMaxMatchPlace || bonesticks < 0 ||
      bonesticks > economy::kMaxMatchBonesticks) {
    Log::Warning("BackendService: a match result with bad values was refused (match " + matchId + ")");
    return false;
  }
  const std::int64_t nowMs = clock_->NowMs();
  const json reply = writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    const std::string key = accountId + "/" + matchId;
    // The place is kept as the claim's detail but is not part of the key, so a second report with
    // a different place is refused as well.
    const auto claim = store.Claim("match_result", key, accountId, std::to_string(place), nowMs);
    if (claim.outcome != AccountStore::ClaimResult::Claimed) return Reply(Refused("match", "BOOKED"));
    // A start the relay never reported is booked with the results, once.
    const auto start = store.Claim("match_start", key, accountId, "", nowMs);
    if (start.outcome == AccountStore::ClaimResult::Failed) return StorageError();
    // The last argument says whether this call claimed the start. Usually the start was booked
    // earlier, its claim is Taken and false is passed. If it was not, true has the ledger book it
    // along with the result, and a start reported later finds its claim gone.
    Ledger(account, nowMs, options_.adMultipliers)
        .BookMatchResult(matchId, place, bonesticks, start.outcome == AccountStore::ClaimResult::Claimed);
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    return Outcome{json::object(), true, nullptr};
  });
  return !reply.contains("error");
}

// Sets the flag by loading and storing the whole account in one job. False means the account did
// not load or the write failed; the two are not told apart.
bool BackendService::SetTestAccount(const std::string& accountId, bool testAccount) {
  const json reply = writer_->Run([&](AccountStore& store) {
    Account account;
    if (store.Load(accountId, account) != AccountStore::LoadResult::Found) return Damaged();
    account.testAccount = testAccount;
    if (auto failed = WriteFailed(store.Update(account))) return *failed;
    return Outcome{json::object(), true, nullptr};
  });
  return !reply.contains("error");
}

}  // namespace server
