#include "server/account_store.h"

#include <sqlite3.h>

#include <string_view>

#include "server/server_log.h"

namespace server {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id TEXT PRIMARY KEY,
  display_name TEXT NOT NULL,
  user_name TEXT UNIQUE,
  password_hash TEXT,
  country TEXT NOT NULL,
  c1 INTEGER NOT NULL, c2 INTEGER NOT NULL, c3 INTEGER NOT NULL,
  c4 INTEGER NOT NULL, c5 INTEGER NOT NULL, c6 INTEGER NOT NULL,
  currencies TEXT NOT NULL,
  script_data TEXT NOT NULL,
  created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS devices(
  device_id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id));
CREATE TABLE IF NOT EXISTS social(
  system TEXT NOT NULL,
  external_id TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  PRIMARY KEY(system, external_id));
)sql";

constexpr const char* kColumns =
    "id, display_name, user_name, password_hash, country, c1, c2, c3, c4, c5, c6, currencies, script_data, "
    "created_ms";

void LogSqlError(std::string_view what, sqlite3* db) {
  Log::Error(std::string("AccountStore: ") + std::string(what) + ": " + sqlite3_errmsg(db));
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Empty text is stored as NULL, so that many accounts can lack a user name.
void BindOptionalText(sqlite3_stmt* s, int index, const std::string& text) {
  if (text.empty())
    sqlite3_bind_null(s, index);
  else
    BindText(s, index, text);
}

std::string ColumnText(sqlite3_stmt* s, int index) {
  const auto* text = sqlite3_column_text(s, index);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, index)) : std::string();
}

// Binds every column of an account in the order of kColumns, from index 1.
void BindAccount(sqlite3_stmt* s, const Account& a) {
  BindText(s, 1, a.id);
  BindText(s, 2, a.displayName);
  BindOptionalText(s, 3, a.userName);
  BindOptionalText(s, 4, a.passwordHash);
  BindText(s, 5, a.country);
  for (int i = 0; i < 6; ++i) sqlite3_bind_int64(s, 6 + i, a.currency[i]);
  BindText(s, 12, nlohmann::json(a.cards).dump());
  BindText(s, 13, a.scriptData.dump());
  sqlite3_bind_int64(s, 14, a.createdMs);
}

}  // namespace

std::unique_ptr<AccountStore> AccountStore::Open(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    Log::Error("AccountStore: cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<AccountStore> store(new AccountStore(db));
  sqlite3_busy_timeout(db, 1000);
  // WAL appends each commit to a log; FULL syncs the log at each commit, so
  // a committed request survives a power cut as well as a crash. The service
  // holds the file alone: a second process never writes the same accounts.
  if (!store->Exec("PRAGMA locking_mode=EXCLUSIVE") || !store->Exec("PRAGMA journal_mode=WAL") ||
      !store->Exec("PRAGMA synchronous=FULL") || !store->Exec("PRAGMA foreign_keys=ON") || !store->Exec(kSchema) ||
      !store->Prepare())
    return nullptr;
  return store;
}

AccountStore::AccountStore(sqlite3* db) : db_(db) {}

AccountStore::~AccountStore() {
  for (auto* s : {load_, insert_, update_, byDevice_, byUserName_, bySocial_, linkDevice_, linkSocial_, unlinkSocial_})
    sqlite3_finalize(s);
  sqlite3_close(db_);
}

bool AccountStore::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    Log::Error(std::string("AccountStore: ") + (message ? message : "statement failed"));
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool AccountStore::Prepare() {
  const std::string load = std::string("SELECT ") + kColumns + " FROM accounts WHERE id = ?1";
  const std::string insert = std::string("INSERT INTO accounts(") + kColumns +
                             ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
  const std::string update =
      "UPDATE accounts SET display_name = ?2, user_name = ?3, password_hash = ?4, country = ?5, c1 = ?6, c2 = ?7, "
      "c3 = ?8, c4 = ?9, c5 = ?10, c6 = ?11, currencies = ?12, script_data = ?13, created_ms = ?14 WHERE id = ?1";
  const std::pair<sqlite3_stmt**, std::string> statements[] = {
      {&load_, load},
      {&insert_, insert},
      {&update_, update},
      {&byDevice_, "SELECT account_id FROM devices WHERE device_id = ?1"},
      {&byUserName_, "SELECT id FROM accounts WHERE user_name = ?1"},
      {&bySocial_, "SELECT account_id FROM social WHERE system = ?1 AND external_id = ?2"},
      {&linkDevice_, "INSERT INTO devices(device_id, account_id) VALUES(?1, ?2)"},
      {&linkSocial_, "INSERT OR REPLACE INTO social(system, external_id, account_id) VALUES(?1, ?2, ?3)"},
      {&unlinkSocial_, "DELETE FROM social WHERE system = ?1 AND account_id = ?2"},
  };
  for (const auto& [target, sql] : statements) {
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, target, nullptr) != SQLITE_OK) {
      LogSqlError("prepare", db_);
      return false;
    }
  }
  return true;
}

AccountStore::Transaction::Transaction(AccountStore& store) : store_(store) {
  ok_ = store_.Exec("BEGIN IMMEDIATE");
  done_ = !ok_;
}

AccountStore::Transaction::~Transaction() {
  if (!done_) store_.Exec("ROLLBACK");
}

bool AccountStore::Transaction::Commit() {
  if (done_) return false;
  done_ = true;
  if (store_.Exec("COMMIT")) return true;
  store_.Exec("ROLLBACK");
  return false;
}

AccountStore::LoadResult AccountStore::Load(const std::string& accountId, Account& out) {
  sqlite3_stmt* s = load_;
  sqlite3_reset(s);
  BindText(s, 1, accountId);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(s);
    return LoadResult::Missing;
  }
  if (rc != SQLITE_ROW) {
    LogSqlError("load", db_);
    sqlite3_reset(s);
    return LoadResult::Damaged;
  }
  Account a;
  a.id = ColumnText(s, 0);
  a.displayName = ColumnText(s, 1);
  a.userName = ColumnText(s, 2);
  a.passwordHash = ColumnText(s, 3);
  a.country = ColumnText(s, 4);
  for (int i = 0; i < 6; ++i) a.currency[i] = sqlite3_column_int64(s, 5 + i);
  const std::string cards = ColumnText(s, 11);
  const std::string script = ColumnText(s, 12);
  a.createdMs = sqlite3_column_int64(s, 13);
  sqlite3_reset(s);

  auto cardsJson = nlohmann::json::parse(cards, nullptr, false);
  auto scriptJson = nlohmann::json::parse(script, nullptr, false);
  if (!cardsJson.is_object() || !scriptJson.is_object()) {
    Log::Error("AccountStore: stored data of account " + accountId + " is damaged; left as it is");
    return LoadResult::Damaged;
  }
  for (const auto& [name, value] : cardsJson.items()) {
    if (!value.is_number_integer()) {
      Log::Error("AccountStore: stored currency " + name + " of account " + accountId + " is damaged");
      return LoadResult::Damaged;
    }
    a.cards[name] = value.get<std::int64_t>();
  }
  a.scriptData = std::move(scriptJson);
  out = std::move(a);
  return LoadResult::Found;
}

bool AccountStore::RunWrite(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc != SQLITE_DONE) {
    LogSqlError("write", db_);
    return false;
  }
  return true;
}

bool AccountStore::Insert(const Account& account) {
  sqlite3_reset(insert_);
  BindAccount(insert_, account);
  return RunWrite(insert_);
}

bool AccountStore::Update(const Account& account) {
  sqlite3_reset(update_);
  BindAccount(update_, account);
  return RunWrite(update_) && sqlite3_changes(db_) == 1;
}

std::optional<std::string> AccountStore::FindOne(sqlite3_stmt* s, const std::string& a, const std::string* b) {
  sqlite3_reset(s);
  BindText(s, 1, a);
  if (b) BindText(s, 2, *b);
  std::optional<std::string> found;
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW)
    found = ColumnText(s, 0);
  else if (rc != SQLITE_DONE)
    LogSqlError("lookup", db_);
  sqlite3_reset(s);
  return found;
}

std::optional<std::string> AccountStore::FindByDevice(const std::string& deviceId) {
  return FindOne(byDevice_, deviceId, nullptr);
}

std::optional<std::string> AccountStore::FindByUserName(const std::string& userName) {
  return FindOne(byUserName_, userName, nullptr);
}

std::optional<std::string> AccountStore::FindBySocial(const std::string& system, const std::string& externalId) {
  return FindOne(bySocial_, system, &externalId);
}

bool AccountStore::LinkDevice(const std::string& deviceId, const std::string& accountId) {
  sqlite3_reset(linkDevice_);
  BindText(linkDevice_, 1, deviceId);
  BindText(linkDevice_, 2, accountId);
  return RunWrite(linkDevice_);
}

bool AccountStore::LinkSocial(const std::string& system, const std::string& externalId,
                              const std::string& accountId) {
  sqlite3_reset(linkSocial_);
  BindText(linkSocial_, 1, system);
  BindText(linkSocial_, 2, externalId);
  BindText(linkSocial_, 3, accountId);
  return RunWrite(linkSocial_);
}

bool AccountStore::UnlinkSocial(const std::string& system, const std::string& accountId) {
  sqlite3_reset(unlinkSocial_);
  BindText(unlinkSocial_, 1, system);
  BindText(unlinkSocial_, 2, accountId);
  return RunWrite(unlinkSocial_);
}

}  // namespace server
