#include "server/backend_service.h"

#include <sodium.h>

#include <utility>

#include "server/server_log.h"
#include "server/event_scripts.h"
#include "server/server_limits.h"

namespace server {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxDeviceId = 128;
constexpr std::size_t kMaxUserName = 64;
constexpr std::size_t kMaxPassword = 128;
constexpr std::size_t kMaxDisplayName = 32;

std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  hex.pop_back();
  return hex;
}

json Refused(std::string_view key, std::string_view reason) { return json{{"error", {{key, reason}}}}; }

// Reads an optional text field; false (with the error set) when it has the wrong type or length.
bool TextField(const json& request, const char* key, std::optional<std::string>& out, std::size_t minLen,
               std::size_t maxLen, json& errors) {
  auto it = request.find(key);
  if (it == request.end() || it->is_null()) return true;
  if (!it->is_string()) {
    errors[key] = "INVALID";
    return false;
  }
  std::string text = it->get<std::string>();
  if (text.size() < minLen || text.size() > maxLen) {
    errors[key] = "INVALID";
    return false;
  }
  out = std::move(text);
  return true;
}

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

bool BoolField(const json& request, const char* key, bool fallback) {
  auto it = request.find(key);
  return it != request.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool SameData(const Account& a, const Account& b) {
  return a.currency == b.currency && a.cards == b.cards && a.scriptData == b.scriptData;
}

const json kStoreError = Refused("backend", "STORAGE");

}  // namespace

std::unique_ptr<BackendService> BackendService::Open(BackendOptions options) {
  if (sodium_init() < 0) {
    Log::Error("BackendService: the crypto library did not start");
    return nullptr;
  }
  auto store = AccountStore::Open(options.databasePath);
  if (!store) return nullptr;
  return std::unique_ptr<BackendService>(new BackendService(std::move(options), std::move(store)));
}

BackendService::BackendService(BackendOptions options, std::unique_ptr<AccountStore> store)
    : options_(std::move(options)), clock_(options_.clock), store_(std::move(store)) {
  if (!clock_) clock_ = std::make_shared<SystemClock>();
}

void BackendService::SetMessageSink(MessageSink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void BackendService::PushMessage(const std::string& playerId, const json& message) {
  MessageSink sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink) sink(playerId, message);
}

std::string BackendService::HandleText(std::string_view request, const CallerContext& caller) {
  const json parsed = json::parse(request, nullptr, false);
  return Handle(parsed, caller).dump(-1, ' ', false, json::error_handler_t::replace);
}

json BackendService::Handle(const json& request, const CallerContext& caller) {
  if (!request.is_object() || !request.contains("@class") || !request["@class"].is_string()) {
    json reply = Refused("@class", "REQUIRED");
    reply["@class"] = "ErrorResponse";
    return reply;
  }
  const std::string kind = request["@class"].get<std::string>();
  json reply;
  if (kind == "DeviceAuthenticationRequest") {
    reply = DeviceAuthentication(request, caller);
  } else if (kind == "AuthenticationRequest") {
    reply = Authentication(request, caller);
  } else if (kind == "RegistrationRequest") {
    reply = Registration(request, caller);
  } else if (kind == "GooglePlayConnectRequest") {
    reply = GooglePlayConnect(request, caller);
  } else if (kind == "ChangeUserDetailsRequest" || kind == "SocialDisconnectRequest" ||
             kind == "AccountDetailsRequest" || kind == "LogEventRequest") {
    std::optional<std::string> accountId;
    {
      std::lock_guard lock(mutex_);
      accountId = SessionAccount(request);
    }
    if (!accountId)
      reply = Refused("authentication", "NOTAUTHORIZED");
    else if (kind == "ChangeUserDetailsRequest")
      reply = ChangeUserDetails(request, *accountId);
    else if (kind == "SocialDisconnectRequest")
      reply = SocialDisconnect(request, *accountId);
    else if (kind == "AccountDetailsRequest")
      reply = AccountDetails(*accountId);
    else
      reply = LogEvent(request, *accountId);
  } else {
    reply = Refused("@class", "UNKNOWN");
  }

  std::string replyKind = kind;
  if (auto at = replyKind.rfind("Request"); at != std::string::npos && at + 7 == replyKind.size())
    replyKind.replace(at, 7, "Response");
  else
    replyKind = "ErrorResponse";
  reply["@class"] = replyKind;
  if (auto id = request.find("requestId"); id != request.end() && id->is_string()) reply["requestId"] = *id;
  return reply;
}

std::optional<std::string> BackendService::SessionAccount(const json& request) {
  auto token = request.find("authToken");
  if (token == request.end() || !token->is_string()) return std::nullopt;
  auto it = sessions_.find(token->get<std::string>());
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

json BackendService::SignIn(const Account& account, bool newPlayer) {
  std::string token = RandomHex(24);
  sessions_[token] = account.id;
  return json{{"authToken", token},
              {"userId", account.id},
              {"displayName", account.displayName},
              {"newPlayer", newPlayer}};
}

Account BackendService::NewAccount(const std::string& displayName, const CallerContext& caller) {
  Account account;
  account.id = RandomHex(12);
  account.displayName = displayName;
  account.country = caller.country;
  account.createdMs = clock_->NowMs();
  return account;
}

// Signs in to a known account, noting the caller's country; holds mutex_.
json BackendService::SignInExisting(const std::string& accountId, const CallerContext& caller) {
  Account account;
  if (store_->Load(accountId, account) != AccountStore::LoadResult::Found) return Refused("account", "DAMAGED");
  if (!caller.country.empty() && caller.country != account.country) {
    AccountStore::Transaction tx(*store_);
    account.country = caller.country;
    if (!tx.Ok() || !store_->Update(account) || !tx.Commit()) return kStoreError;
  }
  return SignIn(account, false);
}

json BackendService::DeviceAuthentication(const json& request, const CallerContext& caller) {
  json errors = json::object();
  std::string deviceId;
  std::optional<std::string> displayName;
  if (!RequiredText(request, "deviceId", deviceId, 1, kMaxDeviceId, errors) ||
      !TextField(request, "displayName", displayName, 0, kMaxDisplayName, errors))
    return json{{"error", errors}};

  std::lock_guard lock(mutex_);
  if (auto known = store_->FindByDevice(deviceId)) return SignInExisting(*known, caller);
  Account account = NewAccount(displayName.value_or(""), caller);
  AccountStore::Transaction tx(*store_);
  if (!tx.Ok() || !store_->Insert(account) || !store_->LinkDevice(deviceId, account.id) || !tx.Commit())
    return kStoreError;
  return SignIn(account, true);
}

json BackendService::Authentication(const json& request, const CallerContext& caller) {
  json errors = json::object();
  std::string userName, password;
  if (!RequiredText(request, "userName", userName, 1, kMaxUserName, errors) ||
      !RequiredText(request, "password", password, 1, kMaxPassword, errors))
    return Refused("DETAILS", "UNRECOGNISED");

  std::string accountId, hash;
  {
    std::lock_guard lock(mutex_);
    auto id = store_->FindByUserName(userName);
    Account account;
    if (id && store_->Load(*id, account) == AccountStore::LoadResult::Found) {
      accountId = account.id;
      hash = account.passwordHash;
    }
  }
  // The hash is checked outside the lock: it is slow on purpose.
  if (accountId.empty() || !VerifyPassword(password, hash)) return Refused("DETAILS", "UNRECOGNISED");
  std::lock_guard lock(mutex_);
  return SignInExisting(accountId, caller);
}

json BackendService::Registration(const json& request, const CallerContext& caller) {
  json errors = json::object();
  std::string displayName, userName, password;
  if (!RequiredText(request, "displayName", displayName, 1, kMaxDisplayName, errors) |
      !RequiredText(request, "userName", userName, 1, kMaxUserName, errors) |
      !RequiredText(request, "password", password, 1, kMaxPassword, errors))
    return json{{"error", errors}};
  {
    std::lock_guard lock(mutex_);
    if (store_->FindByUserName(userName)) return json{{"error", {{"USERNAME", "TAKEN"}}}, {"newPlayer", false}};
  }
  auto hash = HashPassword(password, options_.hashStrength);
  if (!hash) return Refused("password", "NOT_HASHED");

  std::lock_guard lock(mutex_);
  // Taken again while the password was being hashed?
  if (store_->FindByUserName(userName)) return json{{"error", {{"USERNAME", "TAKEN"}}}, {"newPlayer", false}};
  Account account = NewAccount(displayName, caller);
  account.userName = userName;
  account.passwordHash = *hash;
  AccountStore::Transaction tx(*store_);
  if (!tx.Ok() || !store_->Insert(account) || !tx.Commit()) return kStoreError;
  return SignIn(account, true);
}

json BackendService::GooglePlayConnect(const json& request, const CallerContext& caller) {
  json errors = json::object();
  std::string code;
  std::optional<std::string> redirectUri, displayName;
  if (!RequiredText(request, "code", code, 1, 4096, errors) ||
      !TextField(request, "redirectUri", redirectUri, 0, 2048, errors) ||
      !TextField(request, "displayName", displayName, 0, kMaxDisplayName, errors))
    return json{{"error", errors}};
  if (!options_.gamesServicesVerifier) return Refused("code", "NOT_SUPPORTED");
  // The identity comes only from a verified code, never from the request.
  const auto externalId = options_.gamesServicesVerifier(code, redirectUri.value_or(""));
  if (!externalId || externalId->empty()) return Refused("code", "UNRECOGNISED");
  const bool doNotLink = BoolField(request, "doNotLinkToCurrentPlayer", false);
  const bool switchIfPossible = BoolField(request, "switchIfPossible", true);

  std::lock_guard lock(mutex_);
  const auto current = SessionAccount(request);
  const auto linked = store_->FindBySocial("GY", *externalId);
  if (current && !doNotLink) {
    if (!linked) {
      AccountStore::Transaction tx(*store_);
      if (!tx.Ok() || !store_->LinkSocial("GY", *externalId, *current) || !tx.Commit()) return kStoreError;
      return SignInExisting(*current, caller);
    }
    if (*linked == *current || switchIfPossible) return SignInExisting(*linked, caller);
    return Refused("code", "ACCOUNT_ALREADY_LINKED");
  }
  if (linked) return SignInExisting(*linked, caller);
  Account account = NewAccount(displayName.value_or(""), caller);
  AccountStore::Transaction tx(*store_);
  if (!tx.Ok() || !store_->Insert(account) || !store_->LinkSocial("GY", *externalId, account.id) || !tx.Commit())
    return kStoreError;
  return SignIn(account, true);
}

json BackendService::ChangeUserDetails(const json& request, const std::string& accountId) {
  json errors = json::object();
  std::optional<std::string> displayName, userName, newPassword, oldPassword;
  if (!TextField(request, "displayName", displayName, 1, kMaxDisplayName, errors) |
      !TextField(request, "userName", userName, 1, kMaxUserName, errors) |
      !TextField(request, "newPassword", newPassword, 1, kMaxPassword, errors) |
      !TextField(request, "oldPassword", oldPassword, 0, kMaxPassword, errors))
    return json{{"error", errors}};

  std::string currentHash;
  {
    std::lock_guard lock(mutex_);
    Account account;
    if (store_->Load(accountId, account) != AccountStore::LoadResult::Found) return Refused("account", "DAMAGED");
    currentHash = account.passwordHash;
  }
  std::optional<std::string> newHash;
  if (newPassword) {
    // A password once set is replaced only by someone who knows it.
    if (!currentHash.empty() && !(oldPassword && VerifyPassword(*oldPassword, currentHash)))
      return Refused("OLD_PASSWORD", "INVALID");
    newHash = HashPassword(*newPassword, options_.hashStrength);
    if (!newHash) return Refused("newPassword", "NOT_HASHED");
  }

  std::lock_guard lock(mutex_);
  Account account;
  if (store_->Load(accountId, account) != AccountStore::LoadResult::Found) return Refused("account", "DAMAGED");
  if (newHash && account.passwordHash != currentHash) return Refused("OLD_PASSWORD", "INVALID");
  if (userName && *userName != account.userName) {
    if (store_->FindByUserName(*userName)) return Refused("USERNAME", "TAKEN");
    account.userName = *userName;
  }
  if (displayName) account.displayName = *displayName;
  if (newHash) account.passwordHash = *newHash;
  AccountStore::Transaction tx(*store_);
  if (!tx.Ok() || !store_->Update(account) || !tx.Commit()) return kStoreError;
  return json{{"userId", account.id}, {"displayName", account.displayName}};
}

json BackendService::SocialDisconnect(const json& request, const std::string& accountId) {
  auto system = request.find("systemId");
  if (system == request.end() || !system->is_string()) return Refused("systemId", "REQUIRED");
  const std::string id = system->get<std::string>();
  if (id != "GY" && id != "GC") return Refused("systemId", "UNKNOWN");
  std::lock_guard lock(mutex_);
  AccountStore::Transaction tx(*store_);
  if (!tx.Ok() || !store_->UnlinkSocial(id, accountId) || !tx.Commit()) return kStoreError;
  return json::object();
}

json BackendService::AccountDetails(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  Account account;
  if (store_->Load(accountId, account) != AccountStore::LoadResult::Found) return Refused("account", "DAMAGED");
  json currencies = json::object();
  for (auto name : limits::kDogCards) currencies[std::string(name)] = 0;
  for (const auto& card : limits::kSkillCards) currencies[std::string(card.name)] = 0;
  for (const auto& [name, count] : account.cards) currencies[name] = count;
  json reply = {{"userId", account.id},
                {"displayName", account.displayName},
                {"currencies", currencies},
                {"location", {{"country", account.country}}},
                {"scriptData", account.scriptData}};
  for (int i = 0; i < 6; ++i) reply["currency" + std::to_string(i + 1)] = account.currency[i];
  return reply;
}

json BackendService::LogEvent(const json& request, const std::string& accountId) {
  auto key = request.find("eventKey");
  if (key == request.end() || !key->is_string()) return Refused("eventKey", "REQUIRED");
  const std::string eventKey = key->get<std::string>();
  if (!IsEventKey(eventKey)) return Refused("eventKey", "UNKNOWN");
  static const json kNoAttributes = json::object();
  auto attributes = request.find("attributes");
  const json& attrs = attributes != request.end() && attributes->is_object() ? *attributes : kNoAttributes;
  if (attributes != request.end() && !attributes->is_object() && !attributes->is_null())
    return Refused("attributes", "INVALID");

  std::lock_guard lock(mutex_);
  AccountStore::Transaction tx(*store_);
  if (!tx.Ok()) return kStoreError;
  Account before;
  if (store_->Load(accountId, before) != AccountStore::LoadResult::Found) return Refused("account", "DAMAGED");
  Account after = before;
  ScriptResult result = RunEventScript(eventKey, attrs, after, clock_->NowMs());
  if (!result.ok) return json{{"error", result.errors}};
  if (!SameData(before, after) && (!store_->Update(after) || !tx.Commit())) return kStoreError;
  json reply = json::object();
  if (!result.scriptData.empty()) reply["scriptData"] = result.scriptData;
  return reply;
}

}  // namespace server
