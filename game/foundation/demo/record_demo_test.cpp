/*
 * Runs the demo against the fixture's data folder and checks its exit code, both streams and the
 * preference file left on disk. One test runs it twice, to see the record stored and then kept
 * without another write; the other blocks the store's temporary file, to see the failure reported.
 */
#include "game/foundation/demo/record_demo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include "engine/files/preferences.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace Data {
namespace {

using RecordDemoTest = FoundationTesting::FoundationTest;

// Returns what lies between the first "from" and the next "to" after it: with "a: 5, b", "a: " and
// "," the result is "5". A missing "from" gives an empty string, a missing "to" the rest of the
// text.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const auto a = text.find(from);
  if (a == std::string::npos) return {};
  const auto b = text.find(to, a + from.size());
  return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

TEST_F(RecordDemoTest, PrintsTheStoredTextAndItsXmlAndKeepsTheRecord) {
  std::ostringstream first, err;
  EXPECT_EQ(PrintRecordDemo(first, err), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(first.str().find("Player record: new on this run"), std::string::npos) << first.str();
  const std::string stored = Between(first.str(), "Stored text (\"Gamedata\"):\n", "\n");
  EXPECT_TRUE(stored.starts_with("77u/"));
  EXPECT_NE(first.str().find("Decoded XML:\n<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos);
  EXPECT_NE(first.str().find("<PlayerDogData>"), std::string::npos) << "one entry per catalogue dog";
  EXPECT_NE(first.str().find("dogs: 4"), std::string::npos);

  // The record reached the preference store file.
  engine::Preferences file(dataDir / "preferences.json");
  // A separate Preferences object is opened on the path, so the check does not lean on the store
  // the demo used.
  EXPECT_EQ(file.GetString(DataManager::GameDataKey), stored);

  // A kept record is printed, not written again.
  const auto fileId = [&] {
    struct stat st {};
    ::stat((dataDir / "preferences.json").c_str(), &st);
    // The inode changes when another file takes over the path, the modification time when the same
    // file is rewritten, so the pair covers both ways of writing.
    return std::pair{st.st_ino, st.st_mtim.tv_nsec};
  };
  const auto before = fileId();
  std::ostringstream second;
  EXPECT_EQ(PrintRecordDemo(second, err), 0);
  EXPECT_NE(second.str().find("Player record: kept from an earlier run"), std::string::npos);
  // An equal installation time shows that the second run did not make a fresh record.
  EXPECT_EQ(Between(second.str(), "Installed: ", ","), Between(first.str(), "Installed: ", ","));
  EXPECT_EQ(fileId(), before) << "the preference store was written again";
}

TEST_F(RecordDemoTest, ANewRecordThatCannotBeSavedIsSaidSoAndFails) {
  // A folder where the store's temporary file goes: every save fails.
  std::filesystem::create_directories(dataDir / "preferences.json.tmp");
  std::ostringstream out, err;
  EXPECT_EQ(PrintRecordDemo(out, err), 1);
  EXPECT_NE(out.str().find("Player record: new on this run, NOT saved"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("the player record could not be saved in"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dataDir / "preferences.json"));
}

}  // namespace
}  // namespace Data
