/*
 * Tests the durable writes against a real folder, with write and fsync swapped for versions that
 * inject faults and record what was synced. The fixture installs them through Calls() and restores
 * the originals afterwards. A test sets fields in faults, calls Replace, ReplaceAll or Append,
 * then looks at the result, the error text, the files left behind and the order of syncs.
 */
#include "engine/files/durable_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace engine::DurableFile {
namespace {

namespace fs = std::filesystem;

// What the swapped system calls do, and what they saw.
struct Faults {
  int interruptWrites = 0;  // this many writes fail with EINTR first
  int failWritesWith = 0;   // then every write fails with this errno (0: none)
  // Makes WriteAll loop once per byte.
  bool shortWrites = false; // each write takes one byte
  // Compared with the name the descriptor has when synced, which for a file being replaced still
  // ends in ".tmp".
  fs::path failSyncOf;      // fsync of this path fails with EIO
  std::vector<fs::path> synced;
};
Faults* g_faults = nullptr;

// Finds the path behind a descriptor through Linux's /proc. readlink adds no terminating nul, so
// the string is built from the returned length; a failure gives an empty path.
fs::path PathOf(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? fs::path(std::string(buf, static_cast<std::size_t>(n))) : fs::path();
}

ssize_t FaultyWrite(int fd, const void* data, size_t size) {
  // Interruptions are used up before the lasting failure applies, so a test can set both.
  if (g_faults->interruptWrites > 0) {
    --g_faults->interruptWrites;
    errno = EINTR;
    return -1;
  }
  if (g_faults->failWritesWith) {
    errno = g_faults->failWritesWith;
    return -1;
  }
  return ::write(fd, data, g_faults->shortWrites && size > 1 ? 1 : size);
}

int RecordingSync(int fd) {
  const fs::path path = PathOf(fd);
  // Recorded before the fault is checked, so failed syncs are listed too.
  g_faults->synced.push_back(path);
  if (!g_faults->failSyncOf.empty() && path == g_faults->failSyncOf) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

struct DurableFileTest : ::testing::Test {
  DurableFileTest() {
    // Canonical because /proc reports resolved paths; with a symlinked temporary folder the
    // comparisons would otherwise never match.
    dir = fs::canonical(fs::temp_directory_path()) / ("durable-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "state.json";
    saved = Calls();
    g_faults = &faults;
    Calls() = {FaultyWrite, RecordingSync};
  }
  ~DurableFileTest() override {
    // Calls() is shared by the whole process, so the real functions must be back before faults
    // goes away.
    Calls() = saved;
    g_faults = nullptr;
    fs::remove_all(dir);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir, file;
  Faults faults;
  SystemCalls saved{};
};

TEST_F(DurableFileTest, InterruptedAndShortWritesGoOnToTheEnd) {
  // Three interrupted calls, then nine writes of one byte each.
  faults.interruptWrites = 3;
  faults.shortWrites = true;
  std::string error;
  ASSERT_TRUE(Replace(file, "all of it", &error)) << error;
  EXPECT_EQ(Read(file), "all of it");
}

TEST_F(DurableFileTest, TheFileThenTheFolderAreSyncedAfterTheRename) {
  ASSERT_TRUE(Replace(file, "new"));
  // The temporary file before the rename (by then it bears the file's
  // name), the folder after it: otherwise a power cut can undo the rename.
  ASSERT_EQ(faults.synced.size(), 2u);
  EXPECT_EQ(faults.synced[0].parent_path(), dir);
  EXPECT_EQ(faults.synced[1], dir);
}

TEST_F(DurableFileTest, FilesReplacedTogetherShareTheSyncOfTheirFolder) {
  // The folder "more" does not exist yet; ReplaceAll has to create it.
  const fs::path other = dir / "more" / "other.json";
  const std::pair<fs::path, std::string_view> files[] = {{file, "one"}, {dir / "b.json", "two"}, {other, "three"}};
  ASSERT_TRUE(ReplaceAll(files));
  EXPECT_EQ(Read(file), "one");
  EXPECT_EQ(Read(dir / "b.json"), "two");
  EXPECT_EQ(Read(other), "three");
  // Each file, then each folder once.
  ASSERT_EQ(faults.synced.size(), 5u);
  // Entries 0 to 2 are the three temporary files; the folders follow in the order they were first
  // met, with dir listed once for two files.
  EXPECT_EQ(faults.synced[3], dir);
  EXPECT_EQ(faults.synced[4], dir / "more");
}

TEST_F(DurableFileTest, AFileThatFailsAmongOthersLeavesTheEarlierOnesInPlaceAndTheLaterUntouched) {
  ASSERT_TRUE(Replace(dir / "c.json", "old"));
  // Drops the syncs made by the setup, leaving those of ReplaceAll.
  faults.synced.clear();
  // Fails the second file after its data is written but before its rename, so the name b.json
  // never appears.
  faults.failSyncOf = dir / "b.json.tmp";
  const std::pair<fs::path, std::string_view> files[] = {{file, "one"}, {dir / "b.json", "two"}, {dir / "c.json", "new"}};
  std::string error;
  EXPECT_FALSE(ReplaceAll(files, &error));
  // The first failure's message is kept, even though the folder sync runs after it.
  EXPECT_NE(error.find("cannot sync " + (dir / "b.json.tmp").string()), std::string::npos) << error;
  EXPECT_EQ(Read(file), "one");
  EXPECT_FALSE(fs::exists(dir / "b.json"));
  EXPECT_FALSE(fs::exists(dir / "b.json.tmp"));
  EXPECT_EQ(Read(dir / "c.json"), "old");
  EXPECT_EQ(faults.synced.back(), dir) << "what was put in place is made durable";
}

TEST_F(DurableFileTest, TheFileIsOwnerOnlyWholeAndAlone) {
  ASSERT_TRUE(Replace(file, "first"));
  // The explicit length keeps the bytes after the nul; a plain literal would stop at "second".
  const std::string bytes("second\0with nul", 15);
  ASSERT_TRUE(Replace(file, bytes));
  EXPECT_EQ(Read(file), bytes);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // One entry means no temporary file was left beside the result.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
}

TEST_F(DurableFileTest, ALinkPlantedAtTheTemporaryNameIsNotWrittenThrough) {
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep me";
  // fs::path(file) makes a copy, so += does not change the fixture's own path.
  fs::create_symlink(victim, fs::path(file) += ".tmp");
  ASSERT_TRUE(Replace(file, "new"));
  EXPECT_EQ(Read(victim), "keep me");
  EXPECT_EQ(Read(file), "new");
  // symlink_status does not follow links, so this proves the result is a file itself and not the
  // link renamed into place.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
}

TEST_F(DurableFileTest, AFullDiskLeavesTheOldFileAndSaysWhy) {
  ASSERT_TRUE(Replace(file, "old"));
  // Set only after the first Replace, which has to succeed to provide the old content.
  faults.failWritesWith = ENOSPC;
  std::string error;
  EXPECT_FALSE(Replace(file, "new", &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(Read(file), "old");
  EXPECT_FALSE(fs::exists(fs::path(file) += ".tmp"));
}

TEST_F(DurableFileTest, AFolderThatCannotBeSyncedIsAFailure) {
  // The temporary file's sync still passes, as its path differs; the folder's sync, after the
  // rename, is the one that fails.
  faults.failSyncOf = dir;
  std::string error;
  EXPECT_FALSE(Replace(file, "new", &error));
  EXPECT_NE(error.find("cannot sync the folder"), std::string::npos) << error;
}

TEST_F(DurableFileTest, AppendAddsAndReportsAFailedWrite) {
  const fs::path log = dir / "logs" / "events.jsonl";
  ASSERT_TRUE(Append(log, "one\n"));
  // One interrupted call must be retried without losing or doubling the line.
  faults.interruptWrites = 1;
  ASSERT_TRUE(Append(log, "two\n"));
  EXPECT_EQ(Read(log), "one\ntwo\n");
  faults.failWritesWith = ENOSPC;
  std::string error;
  EXPECT_FALSE(Append(log, "three\n", &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  // The injected failure comes before any byte is written, so no part of the third line shows up.
  EXPECT_EQ(Read(log), "one\ntwo\n");
}

}  // namespace
}  // namespace engine::DurableFile
