/*
 * Checks the preference store against real files in a per-process temporary folder that is rebuilt
 * for each test. The usual pattern is to change and save through one Preferences object, then
 * build a second on the same path, so that what is checked has passed through the file and not
 * just memory. Damaged input is written by hand, and LogCapture shows what was reported. The last
 * test uses the process-wide store, which outlives the fixture.
 */
#include "engine/files/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct PreferencesTest : ::testing::Test {
  PreferencesTest() {
    // The process id keeps test programs running at once out of each other's folder; clearing it
    // first removes what a run that ended early left behind.
    dir = fs::temp_directory_path() / ("prefs-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "preferences.json";
  }
  ~PreferencesTest() override { fs::remove_all(dir); }

  void Write(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Relies on the side name carrying ".damaged" somewhere. Directory order is unspecified, so
  // callers must not depend on which copy comes first.
  std::vector<fs::path> Damaged() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".damaged") != std::string::npos)
        out.push_back(e.path());
    return out;
  }

  fs::path dir;
  fs::path file;
};

TEST_F(PreferencesTest, ValuesRoundTripThroughTheFile) {
  {
    Preferences p(file);
    p.SetString("name", "Rex \"the\" dog\nü");
    p.SetString("empty", "");
    // INT_MIN written as an expression, since 2147483648 does not fit an int before the minus is
    // applied.
    p.SetInt("coins", -2147483647 - 1);
    p.SetInt("level", 12);
    p.SetFloat("volume", 0.1f);
    p.SetFloat("tiny", 1.17549435e-38f);
    ASSERT_TRUE(p.Save());
  }
  Preferences q(file);
  EXPECT_EQ(q.GetString("name"), "Rex \"the\" dog\nü");
  EXPECT_TRUE(q.HasKey("empty"));
  // The default "x" tells a stored empty string from a missing key.
  EXPECT_EQ(q.GetString("empty", "x"), "");
  EXPECT_EQ(q.GetInt("coins"), -2147483647 - 1);
  EXPECT_EQ(q.GetInt("level"), 12);
  EXPECT_EQ(q.GetFloat("volume"), 0.1f);
  EXPECT_EQ(q.GetFloat("tiny"), 1.17549435e-38f);
  EXPECT_FALSE(fs::exists(fs::path(file) += ".tmp"));
}

TEST_F(PreferencesTest, MissingKeysAndOtherTypesGiveTheDefault) {
  Preferences p(file);
  p.SetInt("n", 5);
  p.SetString("s", "text");
  // There is no conversion between types: the int 5 is neither "5" nor 5.0f to the other getters.
  EXPECT_EQ(p.GetString("n", "dflt"), "dflt");
  EXPECT_EQ(p.GetFloat("n", 2.5f), 2.5f);
  EXPECT_EQ(p.GetInt("s", 9), 9);
  EXPECT_EQ(p.GetInt("nothing", 3), 3);
  EXPECT_EQ(p.GetString("nothing"), "");
  // A later set of another type replaces the value.
  p.SetFloat("n", 1.5f);
  EXPECT_EQ(p.GetInt("n", -1), -1);
  EXPECT_EQ(p.GetFloat("n"), 1.5f);
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAllReachTheFile) {
  {
    Preferences p(file);
    p.SetInt("a", 1);
    p.SetInt("b", 2);
    p.DeleteKey("a");
    p.DeleteKey("never-there");
    EXPECT_FALSE(p.HasKey("a"));
    ASSERT_TRUE(p.Save());
  }
  {
    Preferences p(file);
    EXPECT_FALSE(p.HasKey("a"));
    EXPECT_EQ(p.GetInt("b"), 2);
    p.DeleteAll();
    ASSERT_TRUE(p.Save());
  }
  EXPECT_FALSE(Preferences(file).HasKey("b"));
}

TEST_F(PreferencesTest, UnsavedChangesAreNotWritten) {
  {
    Preferences p(file);
    p.SetInt("a", 1);
    ASSERT_TRUE(p.Save());
    // Going out of scope without a Save must leave 1 in the file.
    p.SetInt("a", 2);
  }
  EXPECT_EQ(Preferences(file).GetInt("a"), 1);
}

TEST_F(PreferencesTest, AFailedSaveLeavesThePreviousFileAsItWas) {
  Preferences p(file);
  p.SetInt("a", 1);
  ASSERT_TRUE(p.Save());
  const std::string before = Read(file);
  // A directory where the temporary file goes makes the write fail.
  fs::create_directories(fs::path(file) += ".tmp");
  p.SetInt("a", 2);
  LogCapture log;
  EXPECT_FALSE(p.Save());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Preferences"));
  EXPECT_EQ(Read(file), before);
  // The change is still pending, and the next save that can write it does.
  EXPECT_TRUE(p.HasUnsavedChanges());
  // fs::remove takes an empty directory as well as a file, which clears the way for the retry.
  fs::remove(fs::path(file) += ".tmp");
  EXPECT_TRUE(p.Save());
  EXPECT_FALSE(p.HasUnsavedChanges());
  EXPECT_EQ(Preferences(file).GetInt("a"), 2);
}

TEST_F(PreferencesTest, ASaveWithNothingChangedWritesNothing) {
  Preferences p(file);
  p.SetInt("a", 1);
  ASSERT_TRUE(p.Save());
  const std::string text = Read(file);
  struct ::stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  EXPECT_TRUE(p.Save());
  struct ::stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Replacing by rename puts a new file in place, so an unchanged inode points to no replacement;
  // comparing the text alone would miss a rewrite of the same bytes.
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten without a change";
  EXPECT_EQ(Read(file), text);
}

TEST_F(PreferencesTest, ACorruptFileGivesAnEmptyStoreAndIsKeptBeside) {
  // The texts fail at different steps: parsing, the entries check, a mistyped field or a range
  // test. 1e40 is rejected because JSON reads it as a floating number, 5000000000 because it is an
  // integer above 2147483647.
  const std::vector<std::string> damaged = {
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":3}",  // cut short
      "not json at all",
      "",
      "[1,2,3]",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"blob\",\"value\":3}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":\"three\"}}}",
      "{\"version\":1,\"entries\":{\"a\":7}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":1e40}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":5000000000}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"float\",\"value\":1e300}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"float\",\"value\":\"many\"}}}",
  };
  for (const std::string& text : damaged) {
    // A fresh folder for each text keeps earlier damaged copies out of the count below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write(text);
    LogCapture log;
    Preferences p(file);
    EXPECT_FALSE(p.HasKey("a")) << text;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << text;
    auto kept = Damaged();
    ASSERT_EQ(kept.size(), 1u) << text;
    EXPECT_EQ(Read(kept[0]), text);
    EXPECT_TRUE(log.Contains(LogLevel::Error, kept[0].filename().string()));
    // Saving afterwards never touches the kept copy.
    p.SetInt("a", 1);
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(Read(kept[0]), text);
    EXPECT_EQ(Preferences(file).GetInt("a"), 1);
  }
}

TEST_F(PreferencesTest, ASecondCorruptionKeepsBothDamagedCopies) {
  Write("first damage");
  { Preferences p(file); }
  Write("second damage");
  { Preferences p(file); }
  auto kept = Damaged();
  ASSERT_EQ(kept.size(), 2u);
  std::vector<std::string> texts = {Read(kept[0]), Read(kept[1])};
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"first damage", "second damage"}));
}

TEST_F(PreferencesTest, NonFiniteFloatsDoNotSpoilTheFile) {
  {
    Preferences p(file);
    // Load drops every entry when one is bad, so reading 40 back shows that the non-finite floats
    // beside it were accepted.
    p.SetInt("coins", 40);
    p.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    p.SetFloat("inf", std::numeric_limits<float>::infinity());
    p.SetFloat("-inf", -std::numeric_limits<float>::infinity());
    ASSERT_TRUE(p.Save());
  }
  LogCapture log;
  Preferences q(file);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(q.GetInt("coins"), 40);
  // NaN is unequal to itself, so isnan is needed in place of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(q.GetFloat("nan")));
  EXPECT_EQ(q.GetFloat("inf"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(q.GetFloat("-inf"), -std::numeric_limits<float>::infinity());
}

TEST_F(PreferencesTest, BytesThatAreNotUtf8DoNotBreakSaving) {
  Preferences p(file);
  p.SetInt("coins", 40);
  // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8. After reloading, the test looks for the
  // key and not the text, which comes back with replacement characters.
  p.SetString("raw", std::string("ab\xff\xfe", 4));
  LogCapture log;
  EXPECT_NO_THROW(EXPECT_TRUE(p.Save()));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "raw"));
  Preferences q(file);
  EXPECT_EQ(q.GetInt("coins"), 40);
  EXPECT_TRUE(q.HasKey("raw"));
}

TEST_F(PreferencesTest, TheSharedStoreLivesUnderTheDataPath) {
  // Has to come before the first Get() in the process, which fixes the path for good.
  Application::SetDataPath(dir / "data");
  Preferences& p = Preferences::Get();
  EXPECT_EQ(p.File(), dir / "data" / "preferences.json");
  EXPECT_EQ(&p, &Preferences::Get());
  p.SetString("k", "v");
  ASSERT_TRUE(p.Save());  // creates the folder
  EXPECT_EQ(Preferences(p.File()).GetString("k"), "v");
}

}  // namespace
}  // namespace engine
