#pragma once
// Accounts in one SQLite file (WAL journal). Every change of the service runs
// inside one transaction, so a refused or interrupted request leaves nothing
// behind and a crash loses nothing committed.

#include <memory>
#include <optional>
#include <string>

#include "server/account.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class AccountStore {
 public:
  // Opens (and creates when missing) the store; nothing and a log line when
  // the file cannot be opened or is not a store of ours.
  static std::unique_ptr<AccountStore> Open(const std::string& path);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // One write transaction; rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(AccountStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Ok() const { return ok_; }
    bool Commit();

   private:
    AccountStore& store_;
    bool ok_ = false;
    bool done_ = false;
  };

  enum class LoadResult { Found, Missing, Damaged };
  LoadResult Load(const std::string& accountId, Account& out);
  bool Insert(const Account& account);
  bool Update(const Account& account);

  std::optional<std::string> FindByDevice(const std::string& deviceId);
  std::optional<std::string> FindByUserName(const std::string& userName);
  std::optional<std::string> FindBySocial(const std::string& system, const std::string& externalId);
  bool LinkDevice(const std::string& deviceId, const std::string& accountId);
  bool LinkSocial(const std::string& system, const std::string& externalId, const std::string& accountId);
  bool UnlinkSocial(const std::string& system, const std::string& accountId);

 private:
  explicit AccountStore(sqlite3* db);
  bool Prepare();
  bool Exec(const char* sql);
  std::optional<std::string> FindOne(sqlite3_stmt* statement, const std::string& a, const std::string* b);
  bool RunWrite(sqlite3_stmt* statement);

  sqlite3* db_;
  sqlite3_stmt* load_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* byDevice_ = nullptr;
  sqlite3_stmt* byUserName_ = nullptr;
  sqlite3_stmt* bySocial_ = nullptr;
  sqlite3_stmt* linkDevice_ = nullptr;
  sqlite3_stmt* linkSocial_ = nullptr;
  sqlite3_stmt* unlinkSocial_ = nullptr;
};

}  // namespace server
