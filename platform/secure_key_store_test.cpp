/*
 * Exercises the key store against real files in a temporary data folder that is emptied before
 * each test and removed after it. The tests go through the public calls and then check the disk,
 * the log or a second read, covering creation, batches, cache reuse, damage, refused aliases and
 * an unusable folder. The cache lives as long as the process and is not reset between tests, so a
 * reused path such as record.key relies on the cache noticing that its file is gone or different.
 */
#include "platform/secure_key_store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace platform {
namespace {

class SecureKeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    root = std::filesystem::temp_directory_path() / ("glorp-keys-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // Must come before ForApplication, which builds its folder from the data path at the time of
    // the call.
    engine::Application::SetDataPath(root);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
};

TEST_F(SecureKeyStoreTest, AKeyIsMadeOnFirstUseAndKeptOwnerOnly) {
  const SecureKeyStore store = SecureKeyStore::ForApplication();
  EXPECT_FALSE(store.GetKey("record").has_value()) << "reading never creates";
  const auto key = store.GetOrCreateKey("record");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(store.GetKey("record"), key);
  EXPECT_EQ(store.GetOrCreateKey("record"), key);

  const auto path = *store.KeyPath("record");
  EXPECT_EQ(path, root / "keys" / "record.key");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Exactly read and write for the owner; the folder below is tested more loosely, for no group or
  // other bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the key folder is closed to others";
  EXPECT_EQ(std::filesystem::file_size(path), SecureKeyStore::KeyBytes);
}

TEST_F(SecureKeyStoreTest, KeysAskedTogetherAreTheKeptOnesOrMadeTogether) {
  const SecureKeyStore store = SecureKeyStore::ForApplication();
  const auto kept = store.GetOrCreateKey("kept");
  // Mixes a kept key, two new ones and a refused alias, so a result that slipped out of position
  // would show: index 1 must be the old key and index 2 empty.
  const std::string_view aliases[] = {"new-a", "kept", "../out", "new-b"};
  const auto keys = store.GetOrCreateKeys(aliases);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1], kept);
  EXPECT_FALSE(keys[2].has_value()) << "no plain name";
  ASSERT_TRUE(keys[0] && keys[3]);
  EXPECT_NE(keys[0], keys[3]);
  EXPECT_EQ(store.GetKey("new-a"), keys[0]);
  EXPECT_EQ(store.GetKey("new-b"), keys[3]);
}

TEST_F(SecureKeyStoreTest, AKeyIsReadOnceAndAgainOnlyWhenItsFileChanges) {
  const SecureKeyStore store = SecureKeyStore::ForApplication();
  const auto key = store.GetOrCreateKey("record");
  ASSERT_TRUE(key);
  // Making a key does not cache it; this read does, and the steps below depend on that.
  ASSERT_EQ(store.GetKey("record"), key);
  const auto path = *store.KeyPath("record");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  // Other bytes written into the same file, its times put back: the key is
  // not read again, so it is still the one in memory.
  SecureKeyStore::Key other{};
  other.fill(7);
  // Opening for both in and out does not truncate or replace the file, so inode and size (32
  // bytes) stay as they were and just the mtime has to be put back.
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out)
      .write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(store.GetKey("record"), key);

  // A key file put in its place (a restore, another device's) is read.
  const auto moved = root / "keys" / "other.key";
  std::ofstream(moved, std::ios::binary).write(reinterpret_cast<const char*>(other.data()),
                                               static_cast<std::streamsize>(other.size()));
  // The rename brings another inode to the same path, so the cached entry no longer matches and
  // the new bytes are read.
  std::filesystem::rename(moved, path);
  EXPECT_EQ(store.GetKey("record"), other);
  // And one that is gone is gone.
  std::filesystem::remove(path);
  EXPECT_FALSE(store.GetKey("record"));
}

TEST_F(SecureKeyStoreTest, AliasesAndDevicesHaveTheirOwnKeys) {
  const SecureKeyStore store = SecureKeyStore::ForApplication();
  // A second folder plays the other device: same alias, different path, therefore a key of its
  // own.
  const SecureKeyStore otherDevice(root / "other");
  const auto key = store.GetOrCreateKey("a");
  EXPECT_NE(store.GetOrCreateKey("b"), key);
  EXPECT_NE(otherDevice.GetOrCreateKey("a"), key);
}

TEST_F(SecureKeyStoreTest, ALostOrDamagedKeyIsGoneAndANewOneIsMade) {
  const SecureKeyStore store = SecureKeyStore::ForApplication();
  const auto first = store.GetOrCreateKey("record");
  ASSERT_TRUE(first);
  // The 5-character text runs out before 32 bytes; the 40-character one fills the key and still
  // has a byte left over. Both must count as damaged, not be padded or cut.
  for (const char* damaged : {"", "short", "0123456789012345678901234567890123456789"}) {
    SCOPED_TRACE(damaged);
    std::ofstream(*store.KeyPath("record"), std::ios::binary | std::ios::trunc) << damaged;
    engine::LogCapture log;
    EXPECT_FALSE(store.GetKey("record").has_value());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "damaged"));
  }
  // The damaged file still exists, so there is something to delete and the call returns true.
  EXPECT_TRUE(store.DeleteKey("record"));
  EXPECT_FALSE(store.GetKey("record").has_value());
  const auto second = store.GetOrCreateKey("record");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
}

TEST_F(SecureKeyStoreTest, AliasesThatAreNoPlainNameAreRefused) {
  const SecureKeyStore store = SecureKeyStore::ForApplication();
  // The dot names consist of allowed characters and are caught by the explicit test; the slash,
  // backslash and newline fail the character test.
  for (const char* alias : {"", "..", ".", "../escape", "a/b", "a\\b", "x\ny"}) {
    SCOPED_TRACE(alias);
    engine::LogCapture log;
    EXPECT_FALSE(store.KeyPath(alias).has_value());
    EXPECT_FALSE(store.GetOrCreateKey(alias).has_value());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "refused"));
  }
  // Joined unchecked, "../escape" would have landed here, one level above the key folder.
  EXPECT_FALSE(std::filesystem::exists(root / "escape.key"));
}

TEST_F(SecureKeyStoreTest, AFolderThatCannotBeWrittenGivesNoKey) {
  std::filesystem::create_directories(root);
  // A regular file takes the folder's name, so the key can be neither written nor read back, and
  // the result must be empty instead of a key that exists in memory alone.
  std::ofstream(root / "keys") << "a file where the folder should be";
  engine::LogCapture log;
  EXPECT_FALSE(SecureKeyStore::ForApplication().GetOrCreateKey("record").has_value());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot keep"));
}

}  // namespace
}  // namespace platform
