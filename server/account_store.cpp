#include "server/account_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "server/server_limits.h"
#include "server/server_log.h"

namespace server {

namespace {

// Currencies are kept in two ways: the six numbered ones have a column each, while the named card
// counts are JSON text in the currencies column. The primary key over kind and key in claims is
// what lets a claim succeed once. IF NOT EXISTS lets this text run at each opening, but it does
// not change a table that is already there, so a later column has to go into kAddedColumns.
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
CREATE TABLE IF NOT EXISTS device_logins(
  device_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id));
CREATE TABLE IF NOT EXISTS social(
  system TEXT NOT NULL,
  external_id TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  PRIMARY KEY(system, external_id));
CREATE TABLE IF NOT EXISTS meta(
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS claims(
  kind TEXT NOT NULL,
  key TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  detail TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  PRIMARY KEY(kind, key));
)sql";

// Columns added after the first layout, with what older rows take.
constexpr std::pair<const char*, const char*> kAddedColumns[] = {
    {"economy", "TEXT NOT NULL DEFAULT '{}'"},
    {"test_account", "INTEGER NOT NULL DEFAULT 0"},
};

// The order is a contract: Load reads these by position from 0, and Write binds them as ?1 to ?16.
// The first currency c1, for example, is column 5 when read and parameter 6 when written. A new
// column belongs at the end, with Load, Write and the statements in Prepare extended to match.
constexpr const char* kColumns =
    "id, display_name, user_name, password_hash, country, c1, c2, c3, c4, c5, c6, currencies, script_data, "
    "created_ms, economy, test_account";

void LogSqlError(std::string_view what, sqlite3* db) {
  Log::Error(std::string("AccountStore: ") + std::string(what) + ": " + sqlite3_errmsg(db));
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the text may be a temporary, as it is in
  // Claim.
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
  // SQL NULL comes back as a null pointer and is read as empty text, the reverse of
  // BindOptionalText. The length comes from SQLite rather than from a terminator, so zero bytes
  // inside the text are kept.
  const auto* text = sqlite3_column_text(s, index);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, index)) : std::string();
}

std::string Dump(const nlohmann::json& value) {
  // By default nlohmann's dump throws on text that is not valid UTF-8. With replace, the bad bytes
  // become the replacement character and the record can still be stored.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The store's file is its owner's alone, from its first byte: made 0600 (or
// narrowed to it), and its folder made 0700 when the store makes it. SQLite
// gives its journal files the mode of the main file.
bool PrepareFiles(const std::string& path) {
  const std::filesystem::path file(path);
  const auto folder = file.parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    // mkdir makes one level only, so the folders above are made first, with default permissions.
    // If that fails, the mkdir below fails as well and logs the reason.
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      Log::Error("AccountStore: cannot make " + folder.string() + ": " + std::strerror(errno));
      return false;
    }
  }
  // The mode given here counts only when the file is created, so an existing file is narrowed by
  // the fchmod that follows. O_NOFOLLOW refuses a path whose last part is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Log::Error("AccountStore: cannot open " + path + ": " + std::strerror(errno));
    return false;
  }
  const bool narrowed = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string journal = path + suffix;
    // A side file that does not exist is no failure; one that exists but cannot be narrowed is.
    if (::chmod(journal.c_str(), 0600) != 0 && errno != ENOENT) return false;
  }
  return narrowed;
}

// Opens the file or folder and syncs it, again when interrupted.
bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  // close may overwrite errno, so the error of fsync is kept for the message that MakeNew logs.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return rc == 0;
}

}  // namespace

std::unique_ptr<AccountStore> AccountStore::Open(const std::string& path, const DeviceIdHasher& deviceHasher,
                                                 const std::string& keyFile) {
  // MakeNew closes what it has built, so Connect then opens the finished file, this time with
  // syncing on.
  if (IsNew(path) && !MakeNew(path, deviceHasher)) return nullptr;
  return Connect(path, deviceHasher, true, keyFile);
}

// With durable false, as for the side file, syncing is off and SQLite still checkpoints on close;
// MakeNew needs that checkpoint to fold the log into the file it renames. The set-up chain stops
// at the first step that fails, and its order matters: the statements name tables that the layout
// step makes, and the device key step calls Begin, LinkDevice and Commit, which need the
// statements.
std::unique_ptr<AccountStore> AccountStore::Connect(const std::string& path, const DeviceIdHasher& deviceHasher,
                                                    bool durable, const std::string& keyFile) {
  // This must come before SQLite opens the path: the open flags below do not include creation, so
  // the file has to exist by then, already with its narrow mode.
  if (!PrepareFiles(path)) return nullptr;
  sqlite3* db = nullptr;
  // One thread (the writer) uses the connection at a time.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It carries the message and must
    // still be closed; it is null only when memory ran out, and closing null does nothing.
    Log::Error("AccountStore: cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close(db);
    return nullptr;
  }
  // From here the store owns the handle, so an early return finalizes the statements and closes
  // the connection through the destructor.
  std::unique_ptr<AccountStore> store(new AccountStore(db));
  sqlite3_busy_timeout(db, 1000);
  // WAL appends each commit to a log; FULL syncs the log at each commit, so
  // a committed batch survives a power cut as well as a crash. The service
  // holds the file alone: a second process never writes the same accounts.
  // Every commit is durable by itself, so closing leaves the log to the next
  // opening instead of syncing a checkpoint on the way out.
  if (!store->Exec("PRAGMA locking_mode=EXCLUSIVE") ||
      !store->Exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF") ||
      !store->Exec("PRAGMA journal_mode=WAL") || !store->Exec("PRAGMA foreign_keys=ON") || !store->SetUpLayout() ||
      !store->Prepare() || !store->SetUpDeviceKey(deviceHasher, keyFile))
    return nullptr;
  if (durable) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return store;
}

// No store and nothing of one to recover: no file (or an empty one) and no journal.
bool AccountStore::IsNew(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A file with content is a store, and an empty or missing one goes on to the journal check. An
  // error other than a missing path, such as a denied folder, counts as not new, so that a store
  // that merely cannot be seen is not replaced.
  if (!ec ? size > 0 : ec != std::errc::no_such_file_or_directory) return false;
  for (const char* suffix : {"-wal", "-journal"})
    if (std::filesystem::exists(path + suffix, ec) || ec) return false;
  return true;
}

// A new store is made whole beside its place without a sync on the way
// (already in WAL mode, its layout and device key set), then synced once,
// renamed into place and its folder synced: a power cut leaves no store or
// all of it, for two syncs instead of one per set-up step.
bool AccountStore::MakeNew(const std::string& path, const DeviceIdHasher& deviceHasher) {
  const std::string building = path + ".new";
  // Unlinking a name that does not exist fails without effect, so this can run both before the
  // build and after any failure.
  auto removeBuilding = [&] {
    for (const char* suffix : {"", "-wal", "-journal"}) ::unlink((building + suffix).c_str());
  };
  removeBuilding();  // left by an earlier try
  // The returned store is a temporary that is destroyed at the end of this condition. Its closing
  // checkpoints the log, so the lines below deal with a finished file that nobody holds open.
  if (!Connect(building, deviceHasher, false)) {
    removeBuilding();
    return false;
  }
  std::error_code ec;
  if (std::filesystem::exists(building + "-wal", ec) || ec) {  // closing moves the log into the file
    Log::Error("AccountStore: the new store " + building + " kept its log; it is not put in place");
    removeBuilding();
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // The order carries the guarantee: the content is synced before the rename, so the final name
  // does not point at unsynced data, and the folder is synced after it, so that the rename itself
  // lasts. A path without a folder part syncs the current folder.
  if (!SyncPath(building, O_RDONLY) || ::rename(building.c_str(), path.c_str()) != 0 ||
      !SyncPath(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY)) {
    Log::Error("AccountStore: cannot put a new store in place at " + path + ": " + std::strerror(errno));
    removeBuilding();
    return false;
  }
  return true;
}

AccountStore::AccountStore(sqlite3* db) : db_(db) {}

AccountStore::~AccountStore() {
  // sqlite3_close refuses to close while statements are outstanding, so they are finalized first,
  // and a new statement member must be added to this list. Finalizing null does nothing, which
  // covers a store whose Prepare stopped halfway.
  for (auto* s : {begin_, commit_, rollback_, savepoint_, release_, rollbackTo_, load_, insert_, update_, byDevice_,
                  byUserName_, bySocial_, linkDevice_, linkSocial_, unlinkSocial_, claim_, claimed_})
    sqlite3_finalize(s);
  sqlite3_close(db_);
}

bool AccountStore::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    Log::Error(std::string("AccountStore: ") + (message ? message : "statement failed"));
    // SQLite allocates the message, and the caller has to free it.
    sqlite3_free(message);
    return false;
  }
  return true;
}

// The tables and the columns added since, in one transaction: one commit at
// most, and nothing to sync when the layout is there already.
bool AccountStore::SetUpLayout() {
  if (Exec("BEGIN IMMEDIATE") && Exec(kSchema) && AddMissingColumns() && Exec("COMMIT")) return true;
  // Autocommit is off while a transaction is open. It is on when BEGIN itself failed or when
  // SQLite has already rolled back after an error, and a ROLLBACK would then only add a second
  // error to the log.
  if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  return false;
}

bool AccountStore::AddMissingColumns() {
  // Column 1 of a table_info row is the column's name. SQLite has no ADD COLUMN IF NOT EXISTS, so
  // the names are collected and compared here.
  std::vector<std::string> present;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA table_info(accounts)", -1, &s, nullptr) != SQLITE_OK) {
    LogSqlError("columns", db_);
    return false;
  }
  while (sqlite3_step(s) == SQLITE_ROW) present.push_back(ColumnText(s, 1));
  sqlite3_finalize(s);
  // kSchema leaves these columns out, so a brand-new table gets them here too, and new and old
  // stores end up with the same column order. SQLite demands a default for an added NOT NULL
  // column, and existing rows take it.
  for (const auto& [name, type] : kAddedColumns) {
    if (std::find(present.begin(), present.end(), name) != present.end()) continue;
    if (!Exec((std::string("ALTER TABLE accounts ADD COLUMN ") + name + " " + type).c_str())) return false;
  }
  return true;
}

bool AccountStore::Prepare() {
  const std::string load = std::string("SELECT ") + kColumns + " FROM accounts WHERE id = ?1";
  const std::string insert = std::string("INSERT INTO accounts(") + kColumns +
                             ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";
  const std::string update =
      "UPDATE accounts SET display_name = ?2, user_name = ?3, password_hash = ?4, country = ?5, c1 = ?6, c2 = ?7, "
      "c3 = ?8, c4 = ?9, c5 = ?10, c6 = ?11, currencies = ?12, script_data = ?13, created_ms = ?14, economy = ?15, "
      "test_account = ?16 WHERE id = ?1";
  // A key that already exists is treated differently by table: a second link of the same device
  // hash is an error, a social link moves to the new account, and a repeated claim is skipped
  // without an error, which Claim notices by the change count.
  const std::pair<sqlite3_stmt**, std::string> statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&savepoint_, "SAVEPOINT request"},
      {&release_, "RELEASE request"},
      {&rollbackTo_, "ROLLBACK TO request"},
      {&load_, load},
      {&insert_, insert},
      {&update_, update},
      {&byDevice_, "SELECT account_id FROM device_logins WHERE device_hash = ?1"},
      {&byUserName_, "SELECT id FROM accounts WHERE user_name = ?1"},
      {&bySocial_, "SELECT account_id FROM social WHERE system = ?1 AND external_id = ?2"},
      {&linkDevice_, "INSERT INTO device_logins(device_hash, account_id) VALUES(?1, ?2)"},
      {&linkSocial_, "INSERT OR REPLACE INTO social(system, external_id, account_id) VALUES(?1, ?2, ?3)"},
      {&unlinkSocial_, "DELETE FROM social WHERE system = ?1 AND account_id = ?2"},
      {&claim_, "INSERT OR IGNORE INTO claims(kind, key, account_id, detail, created_ms) VALUES(?1, ?2, ?3, ?4, ?5)"},
      {&claimed_, "SELECT account_id, detail FROM claims WHERE kind = ?1 AND key = ?2"},
  };
  for (const auto& [target, sql] : statements) {
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, target, nullptr) != SQLITE_OK) {
      LogSqlError("prepare", db_);
      return false;
    }
  }
  return true;
}

// Records which device key the store's device sign-ins were made under, and
// turns the device ids of an older store into hashes.
bool AccountStore::SetUpDeviceKey(const DeviceIdHasher& deviceHasher, const std::string& keyFile) {
  // A query without a row also succeeds and leaves its output empty; only an SQL error gives
  // false. An empty check thus means that no key is recorded yet, and an empty clearTable that
  // there is no table of clear ids.
  auto scalar = [this](const char* sql, std::string& out) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return false;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) out = ColumnText(s, 0);
    sqlite3_finalize(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };
  std::string check, logins, clearTable;
  if (!scalar("SELECT value FROM meta WHERE name = 'device_key_check'", check) ||
      !scalar("SELECT count(*) FROM device_logins", logins) ||
      !scalar("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'devices'", clearTable)) {
    LogSqlError("device key", db_);
    return false;
  }
  const std::string expected = deviceHasher.KeyCheck();
  // Another key is refused only while sign-ins depend on the old one. The count is compared as
  // text: with "3" the store does not open, while with "0" nothing can be lost and the new key is
  // recorded below.
  if (!check.empty() && check != expected && logins != "0") {
    Log::Error("AccountStore: the store's device sign-ins were made under another device key; restore that key" +
               (keyFile.empty() ? std::string() : " (" + keyFile + ")"));
    return false;
  }
  // The usual opening ends here, without a write.
  if (check == expected && clearTable.empty()) return true;

  // The conversion and the key record share one transaction, so a crash cannot leave hashed ids
  // without the record of the key they were made under.
  if (!Begin()) return false;
  bool ok = true;
  sqlite3_stmt* s = nullptr;
  if (ok && !clearTable.empty()) {
    // Freed pages are zeroed, so the clear ids leave no trace in the file.
    ok = Exec("PRAGMA secure_delete=ON");
    // The rows are read in full before anything is changed, because DROP TABLE fails while a
    // SELECT on the same connection is still running.
    std::vector<std::pair<std::string, std::string>> rows;
    if (ok && sqlite3_prepare_v2(db_, "SELECT device_id, account_id FROM devices", -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW) rows.emplace_back(ColumnText(s, 0), ColumnText(s, 1));
      sqlite3_finalize(s);
    } else {
      ok = false;
    }
    // After the first failure the short circuit skips the remaining links and the drop, and the
    // rollback below leaves the clear table as it was.
    for (const auto& [deviceId, accountId] : rows) ok = ok && LinkDevice(deviceHasher.Hash(deviceId), accountId);
    ok = ok && Exec("DROP TABLE devices");
    if (ok) Log::Info("AccountStore: " + std::to_string(rows.size()) + " device sign-ins now kept as hashes");
  }
  if (ok && sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO meta(name, value) VALUES('device_key_check', ?1)", -1, &s,
                               nullptr) == SQLITE_OK) {
    BindText(s, 1, expected);
    ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
  } else {
    ok = false;
  }
  if (!ok || !Commit()) {
    // Logged before the rollback, since sqlite3_errmsg describes the latest call on the
    // connection.
    LogSqlError("device key", db_);
    Rollback();
    return false;
  }
  // This has to wait until after the commit, because a checkpoint cannot run inside a transaction.
  if (!clearTable.empty()) {
    // Moves every page back into the main file and empties the journal.
    Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    Exec("PRAGMA secure_delete=OFF");
  }
  return true;
}

// For the statements without parameters, which is why no bindings are cleared here as they are in
// RunWrite. The reset readies the statement for its next use whatever the outcome, and the SQL
// text itself names the failed step in the log.
bool AccountStore::Step(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    LogSqlError(sqlite3_sql(s), db_);
    return false;
  }
  return true;
}

bool AccountStore::Begin() { return Step(begin_); }
bool AccountStore::Commit() { return Step(commit_); }
void AccountStore::Rollback() {
  // Does nothing when no transaction is open, so it can follow any failure, including one after
  // which SQLite has rolled back by itself.
  if (!sqlite3_get_autocommit(db_)) Step(rollback_);
}
bool AccountStore::Savepoint() { return Step(savepoint_); }
bool AccountStore::ReleaseSavepoint() { return Step(release_); }
// ROLLBACK TO undoes the changes but leaves the savepoint open. Releasing it as well keeps the
// savepoint of the next request from being nested inside this one.
bool AccountStore::RollbackToSavepoint() { return Step(rollbackTo_) && Step(release_); }

// The row is built up in a local account and moved to out only on Found, so out is untouched
// otherwise. Damaged stands for a failed read as well as for content that does not parse, which
// keeps both apart from Missing.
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
  const std::string economy = ColumnText(s, 14);
  a.testAccount = sqlite3_column_int64(s, 15) != 0;
  // The texts were copied out above, because the reset ends the validity of SQLite's column
  // pointers. It also ends the read, so that the returns below leave no statement active.
  sqlite3_reset(s);

  // With exceptions turned off, broken text gives a discarded value instead of a throw. That is
  // not an object, so one check catches both broken JSON and valid JSON of the wrong kind, such as
  // [].
  auto cardsJson = nlohmann::json::parse(cards, nullptr, false);
  auto scriptJson = nlohmann::json::parse(script, nullptr, false);
  auto economyJson = nlohmann::json::parse(economy, nullptr, false);
  if (!cardsJson.is_object() || !scriptJson.is_object() || !economyJson.is_object()) {
    Log::Error("AccountStore: stored data of account " + accountId + " is damaged; left as it is");
    return LoadResult::Damaged;
  }
  for (const auto& [name, value] : cardsJson.items()) {
    // Counts must be stored as whole numbers: 3 passes, while 3.0 or "3" makes the account
    // Damaged.
    if (!value.is_number_integer()) {
      Log::Error("AccountStore: stored currency " + name + " of account " + accountId + " is damaged");
      return LoadResult::Damaged;
    }
    a.cards[name] = value.get<std::int64_t>();
  }
  a.scriptData = std::move(scriptJson);
  a.economy = std::move(economyJson);
  out = std::move(a);
  return LoadResult::Found;
}

bool AccountStore::RunWrite(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  // Drops SQLite's copies of the bound data, and makes a parameter that is not bound next time
  // NULL instead of its former value.
  sqlite3_clear_bindings(s);
  if (rc != SQLITE_DONE) {
    LogSqlError("write", db_);
    return false;
  }
  return true;
}

// One binder serves insert and update, because both number their parameters in the order of
// kColumns, with the id as ?1.
AccountStore::WriteResult AccountStore::Write(sqlite3_stmt* s, const Account& a, bool oneRowChanged) {
  const std::string cards = Dump(nlohmann::json(a.cards));
  const std::string script = Dump(a.scriptData);
  const std::string economy = Dump(a.economy);
  // Cards and script data share one cap, while economy is held to the same figure on its own. If
  // the cap were 1000 bytes, cards of 600 with a script of 500 would be refused, but an economy of
  // 900 beside cards and script of 900 would pass. The sizes are those of the serialized text.
  if (cards.size() + script.size() > limits::kMaxRecordBytes || economy.size() > limits::kMaxRecordBytes)
    return WriteResult::TooLarge;
  sqlite3_reset(s);
  BindText(s, 1, a.id);
  BindText(s, 2, a.displayName);
  BindOptionalText(s, 3, a.userName);
  BindOptionalText(s, 4, a.passwordHash);
  BindText(s, 5, a.country);
  for (int i = 0; i < 6; ++i) sqlite3_bind_int64(s, 6 + i, a.currency[i]);
  BindText(s, 12, cards);
  BindText(s, 13, script);
  sqlite3_bind_int64(s, 14, a.createdMs);
  BindText(s, 15, economy);
  sqlite3_bind_int(s, 16, a.testAccount ? 1 : 0);
  // An UPDATE whose WHERE matches no row succeeds with a change count of 0, so an unknown id would
  // otherwise pass for written. SQLite counts matched rows, so saving an account with unchanged
  // values still gives 1.
  if (!RunWrite(s) || (oneRowChanged && sqlite3_changes(db_) != 1)) return WriteResult::Failed;
  return WriteResult::Ok;
}

AccountStore::WriteResult AccountStore::Insert(const Account& account) { return Write(insert_, account, false); }

AccountStore::WriteResult AccountStore::Update(const Account& account) { return Write(update_, account, true); }

// Runs a lookup of one or two parameters; b is null when the statement has only ?1. An SQL error
// is logged and gives the same empty result as no match.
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

std::optional<std::string> AccountStore::FindByDevice(const std::string& deviceHash) {
  return FindOne(byDevice_, deviceHash, nullptr);
}

std::optional<std::string> AccountStore::FindByUserName(const std::string& userName) {
  return FindOne(byUserName_, userName, nullptr);
}

std::optional<std::string> AccountStore::FindBySocial(const std::string& system, const std::string& externalId) {
  return FindOne(bySocial_, system, &externalId);
}

// Foreign keys are enforced on this connection, so the account's row must be there already: a new
// account is inserted first and linked after. The same holds for social links and claims.
bool AccountStore::LinkDevice(const std::string& deviceHash, const std::string& accountId) {
  sqlite3_reset(linkDevice_);
  BindText(linkDevice_, 1, deviceHash);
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

// Removes each external id the account holds in that system. Having none is also a success, since
// deleting zero rows is not an error.
bool AccountStore::UnlinkSocial(const std::string& system, const std::string& accountId) {
  sqlite3_reset(unlinkSocial_);
  BindText(unlinkSocial_, 1, system);
  BindText(unlinkSocial_, 2, accountId);
  return RunWrite(unlinkSocial_);
}

// The insert itself decides who wins, without a lookup beforehand. If account A claims a key
// first, it gets Claimed; when B then tries the same kind and key, the insert is skipped, the
// change count is 0, and B gets Taken with A's id and A's detail. A repeat by A also gives Taken,
// so the caller compares accountId to recognize its own claim.
AccountStore::ClaimResult AccountStore::Claim(std::string_view kind, const std::string& key,
                                             const std::string& accountId, const std::string& detail,
                                             std::int64_t nowMs) {
  sqlite3_reset(claim_);
  BindText(claim_, 1, std::string(kind));
  BindText(claim_, 2, key);
  BindText(claim_, 3, accountId);
  BindText(claim_, 4, detail);
  sqlite3_bind_int64(claim_, 5, nowMs);
  if (!RunWrite(claim_)) return ClaimResult{ClaimResult::Failed, {}, {}};
  if (sqlite3_changes(db_) == 1) return ClaimResult{ClaimResult::Claimed, accountId, detail};
  auto held = FindClaim(kind, key);
  // A skipped insert whose holder cannot be read back is reported as Failed, not as Taken with an
  // empty holder.
  if (!held) return ClaimResult{ClaimResult::Failed, {}, {}};
  return ClaimResult{ClaimResult::Taken, held->accountId, held->detail};
}

// A claim that is found carries the outcome Taken, because a lookup takes nothing for the caller.
std::optional<AccountStore::ClaimResult> AccountStore::FindClaim(std::string_view kind, const std::string& key) {
  sqlite3_reset(claimed_);
  BindText(claimed_, 1, std::string(kind));
  BindText(claimed_, 2, key);
  std::optional<ClaimResult> found;
  const int rc = sqlite3_step(claimed_);
  if (rc == SQLITE_ROW)
    found = ClaimResult{ClaimResult::Taken, ColumnText(claimed_, 0), ColumnText(claimed_, 1)};
  else if (rc != SQLITE_DONE)
    LogSqlError("claim lookup", db_);
  sqlite3_reset(claimed_);
  return found;
}

}  // namespace server
