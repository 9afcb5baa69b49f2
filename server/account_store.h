#pragma once
// Accounts in one SQLite file (WAL journal, every commit synced; a new file
// is built beside its place and moved there whole). The store
// is driven by one writer (server/store_writer.h): a batch of requests is one
// transaction, each request inside its own savepoint, so a refused request
// leaves nothing behind and a crash loses nothing committed.
//
// The file and its journal are readable only by their owner; a folder made
// for them is owner-only too. Device sign-ins are kept as keyed hashes of the
// device ids (server/device_id_hash.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/account.h"
#include "server/device_id_hash.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class AccountStore {
 public:
  // Opens (and creates when missing) the store; nothing and a log line when
  // the file cannot be opened, is not a store of ours, or holds device
  // sign-ins made under another device key. A store of an older layout with
  // device ids in clear is converted to hashes on the way.
  // keyFile names where the device key is kept, in the errors about it.
  static std::unique_ptr<AccountStore> Open(const std::string& path, const DeviceIdHasher& deviceHasher,
                                            const std::string& keyFile = {});
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // The writer's transaction and the savepoint around each request in it.
  bool Begin();
  bool Commit();
  void Rollback();
  bool Savepoint();
  bool ReleaseSavepoint();
  bool RollbackToSavepoint();

  enum class LoadResult { Found, Missing, Damaged };
  LoadResult Load(const std::string& accountId, Account& out);
  // TooLarge: the account's card counts and script data would pass the
  // stored-record cap (server_limits.h); nothing was written.
  enum class WriteResult { Ok, Failed, TooLarge };
  WriteResult Insert(const Account& account);
  WriteResult Update(const Account& account);

  // Device sign-ins by the device id's keyed hash.
  std::optional<std::string> FindByDevice(const std::string& deviceHash);
  bool LinkDevice(const std::string& deviceHash, const std::string& accountId);
  std::optional<std::string> FindByUserName(const std::string& userName);
  std::optional<std::string> FindBySocial(const std::string& system, const std::string& externalId);
  bool LinkSocial(const std::string& system, const std::string& externalId, const std::string& accountId);
  bool UnlinkSocial(const std::string& system, const std::string& accountId);

  // Things that may happen once in the whole store (a store order credited,
  // an ad reward paid, a match booked for an account): the first claim of a
  // (kind, key) takes it; a later one learns who holds it.
  struct ClaimResult {
    enum Outcome { Claimed, Taken, Failed } outcome;
    std::string accountId;  // who holds it
    std::string detail;     // what the holder noted with it
  };
  ClaimResult Claim(std::string_view kind, const std::string& key, const std::string& accountId,
                    const std::string& detail, std::int64_t nowMs);
  std::optional<ClaimResult> FindClaim(std::string_view kind, const std::string& key);

 private:
  explicit AccountStore(sqlite3* db);
  static std::unique_ptr<AccountStore> Connect(const std::string& path, const DeviceIdHasher& deviceHasher,
                                               bool durable, const std::string& keyFile = {});
  static bool IsNew(const std::string& path);
  static bool MakeNew(const std::string& path, const DeviceIdHasher& deviceHasher);
  bool SetUpLayout();
  bool AddMissingColumns();
  bool Prepare();
  bool Exec(const char* sql);
  bool Step(sqlite3_stmt* statement);
  bool SetUpDeviceKey(const DeviceIdHasher& deviceHasher, const std::string& keyFile);
  WriteResult Write(sqlite3_stmt* statement, const Account& account, bool oneRowChanged);
  std::optional<std::string> FindOne(sqlite3_stmt* statement, const std::string& a, const std::string* b);
  bool RunWrite(sqlite3_stmt* statement);

  sqlite3* db_;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* savepoint_ = nullptr;
  sqlite3_stmt* release_ = nullptr;
  sqlite3_stmt* rollbackTo_ = nullptr;
  sqlite3_stmt* load_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* byDevice_ = nullptr;
  sqlite3_stmt* byUserName_ = nullptr;
  sqlite3_stmt* bySocial_ = nullptr;
  sqlite3_stmt* linkDevice_ = nullptr;
  sqlite3_stmt* linkSocial_ = nullptr;
  sqlite3_stmt* unlinkSocial_ = nullptr;
  sqlite3_stmt* claim_ = nullptr;
  sqlite3_stmt* claimed_ = nullptr;
};

}  // namespace server
