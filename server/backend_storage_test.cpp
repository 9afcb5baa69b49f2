// What the store keeps on disk: owner-only files, a new store that comes
// into place whole, and device ids only as keyed hashes.

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "server/server_log.h"
#include "server/testing/backend_test_support.h"
#include "server/testing/log_capture.h"

namespace server::testing {
namespace {

// Adds a look at permission bits to the fixture. The tests drop service_ before they change or
// replace the store's files.
class Storage : public BackendFixture {
 protected:
  // The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
  // 0600. As st starts zeroed, a failed stat yields 0 rather than a stray value.
  static unsigned Mode(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  }
};

TEST_F(Storage, TheStoreAndItsJournalAreOwnerOnly) {
  // Writes an account first, so that there is a journal file to look at.
  DeviceLogin();
  EXPECT_EQ(Mode(DatabasePath()), 0600u);
  EXPECT_EQ(Mode(DatabasePath() + "-wal"), 0600u);
}

TEST_F(Storage, AStoreLeftReadableByOthersIsNarrowed) {
  DeviceLogin();
  service_.reset();
  ::chmod(DatabasePath().c_str(), 0644);
  // The file already exists here, so the mode has to be corrected when a store is opened and not
  // only when it is created.
  Start();
  EXPECT_EQ(Mode(DatabasePath()), 0600u);
}

TEST_F(Storage, AFolderTheStoreMakesIsOwnerOnly) {
  service_.reset();
  BackendOptions options = Options();
  options.databasePath = (folder_ / "made" / "backend.sqlite").string();
  // Held in a local, so this service closes at the end of the test, before TearDown removes the
  // folder under it.
  auto service = BackendService::Open(options);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(Mode(folder_ / "made"), 0700u);
}

// A new store is built beside its place and moved there whole, already in
// WAL mode (byte 18 of the header), whatever an earlier try left.
TEST_F(Storage, ANewStoreComesIntoPlaceWholeInWalMode) {
  const std::string building = DatabasePath() + ".new";
  // Each entry pairs a label for failure messages with a step that leaves the folder as an
  // interrupted earlier start might have.
  const std::vector<std::pair<const char*, std::function<void()>>> before = {
      {"nothing", [] {}},
      {"an empty file", [&] { std::ofstream(DatabasePath()).flush(); }},
      {"a half-built store beside it", [&] { std::ofstream(building) << "not a database"; }},
  };
  for (const auto& [what, leave] : before) {
    service_.reset();
    std::filesystem::remove(DatabasePath());
    // A journal from the last round must not meet the new database. remove just returns false when
    // the file is not there, so it does not matter whether closing left one.
    std::filesystem::remove(DatabasePath() + "-wal");
    leave();
    Start();
    // The main file comes first in these bytes, so the offsets below fall in its header.
    const std::string bytes = FileBytes();
    ASSERT_GT(bytes.size(), 19u) << what;
    // The header text is 15 characters and a closing zero byte, so the length 16 is given to keep
    // that zero in the comparison.
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3", 16)) << what;
    // Bytes 18 and 19 are SQLite's write and read format versions; 2 stands for WAL and 1 for a
    // rollback journal.
    EXPECT_EQ(bytes[18], 2) << what;
    EXPECT_EQ(bytes[19], 2) << what;
    EXPECT_FALSE(std::filesystem::exists(building)) << what;
    EXPECT_FALSE(std::filesystem::exists(DatabasePath() + "-journal")) << what;
    json login;
    DeviceLogin("device-1", &login);
    // The same device signed in during the round before, so being new again shows that nothing of
    // the old store was carried over.
    EXPECT_EQ(login["newPlayer"], true) << what;
  }
}

TEST_F(Storage, DeviceIdsAreKeptOnlyAsKeyedHashes) {
  const std::string deviceId = "0123456789abcdef-device-credential";
  json first;
  DeviceLogin(deviceId, &first);
  service_.reset();  // everything written back to the files
  EXPECT_EQ(FileBytes().find(deviceId), std::string::npos);
  Start();
  json again;
  DeviceLogin(deviceId, &again);
  // The same id under the same key must give the same hash after a restart, or the device would
  // lose its account.
  EXPECT_EQ(again["userId"], first["userId"]);
  EXPECT_EQ(again["newPlayer"], false);
}

TEST_F(Storage, AStoreWithDeviceIdsInClearIsConverted) {
  // The layout before hashing: the device ids in a table of their own.
  service_.reset();
  std::filesystem::remove(DatabasePath());
  // Opening the missing file creates it, so this builds the old layout from nothing. The six
  // numbers after 'PT' are c1 to c6, which makes currency3 33.
  ExecSql(
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE accounts(id TEXT PRIMARY KEY, display_name TEXT NOT NULL, user_name TEXT UNIQUE,"
      " password_hash TEXT, country TEXT NOT NULL, c1 INTEGER NOT NULL, c2 INTEGER NOT NULL, c3 INTEGER NOT NULL,"
      " c4 INTEGER NOT NULL, c5 INTEGER NOT NULL, c6 INTEGER NOT NULL, currencies TEXT NOT NULL,"
      " script_data TEXT NOT NULL, created_ms INTEGER NOT NULL);"
      "CREATE TABLE devices(device_id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id));"
      "INSERT INTO accounts VALUES('acc-old', 'Old', NULL, NULL, 'PT', 1, 2, 33, 4, 0, 0, '{}', '{}', 0);"
      "INSERT INTO devices VALUES('old-clear-device-id', 'acc-old');");
  // Set up before Start, because the conversion and its log line happen while the store is opened.
  LogCapture log;
  Start();
  EXPECT_TRUE(log.Contains(LogLevel::Info, "1 device sign-ins now kept as hashes"));
  json login;
  const std::string token = DeviceLogin("old-clear-device-id", &login);
  EXPECT_EQ(login["userId"], "acc-old");
  EXPECT_EQ(login["newPlayer"], false);
  EXPECT_EQ(Details(token)["currency3"], 33);
  EXPECT_EQ(Details(token)["virtualGoods"], json::object());  // columns added since start empty
  service_.reset();
  // SQLite can leave the bytes of deleted rows in free pages, so dropping the old table would not
  // be enough: the id must be gone from the whole file and its journal.
  EXPECT_EQ(FileBytes().find("old-clear-device-id"), std::string::npos);
}

TEST_F(Storage, AStoreMadeUnderAnotherDeviceKeyIsRefused) {
  DeviceLogin();
  service_.reset();
  BackendOptions options = Options();
  // The key has the right length but other content, so the refusal has to come from comparing it
  // with the store. Under a different key, known devices would hash to unknown values and look
  // like new players.
  options.deviceKey = std::string(DeviceIdHasher::kKeyBytes, 'x');
  LogCapture log;
  EXPECT_EQ(BackendService::Open(options), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "another device key"));
  Start();  // the right key still opens it, with every account
  json again;
  DeviceLogin("device-1", &again);
  EXPECT_EQ(again["newPlayer"], false);
}

TEST_F(Storage, ADeviceKeyOfTheWrongSizeIsRefused) {
  service_.reset();
  // No key at all, then one byte below and one byte above 32, so a key that is too long is refused
  // as well, not cut to size.
  for (const std::string& key : {std::string(), std::string(31, 'k'), std::string(33, 'k')}) {
    BackendOptions options = Options();
    options.deviceKey = key;
    // A new capture for each key, so each refusal has to log its own error.
    LogCapture log;
    EXPECT_EQ(BackendService::Open(options), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "device key"));
  }
}

}  // namespace
}  // namespace server::testing
