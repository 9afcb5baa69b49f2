/*
 * Checks the asset build and the stored form it produces. One test runs the build on the project's
 * own sources, the fixture tests run it on small sources in a temporary folder, and the last tests
 * take LanguageMessages through JSON directly, including damaged input. The fixture tests call the
 * same BuildLanguageAssets for writing and checking, so what one call writes the next can compare.
 */
#include "framework/services/i18n/language_assets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "framework/core/string_helper.h"

namespace Zelvo::I18n {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(GLORP_SOURCE_DIR) / "assets" / "Localization";

// The committed assets must be what their sources build. With
// GLORP_WRITE_LOCALIZATION set (scripts/build_localization.sh) the test
// writes them instead.
TEST(LanguageAssets, CommittedAssetsMatchSources) {
  const bool write = std::getenv("GLORP_WRITE_LOCALIZATION") != nullptr;
  const LanguageBuildResult r = BuildLanguageAssets(kAssets / "sources", kAssets, write);
  // Each problem is its own failure, so one run shows them all. In write mode nothing is ever
  // listed as stale.
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  for (const auto& s : r.stale) ADD_FAILURE() << s << " is out of date: run scripts/build_localization.sh";
  EXPECT_GE(r.sources, 3);
  for (const char* name : {"english", "spanish", "portuguese"})
    EXPECT_TRUE(fs::exists(kAssets / ("localization." + std::string(name) + ".json"))) << name;
}

// The process id in the folder name keeps test processes that run at the same time apart. SetUp
// still clears the folder, since an id can come round again after a run that never reached its
// tear-down.
struct LanguageSourceTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("glorp-i18n-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "sources");
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, so the file is closed when the statement ends and the build can
  // read it at once. Writing the same name again replaces the content.
  void Source(const std::string& file, const std::string& text) { std::ofstream(dir / "sources" / file) << text; }
};

TEST_F(LanguageSourceTest, BuildsReproducibleAssetsKeyedByHash) {
  Source("english.json", R"({"language": "English", "texts": {"B_ID": "b", "TUTORIAL_026": "Go!"}})");
  auto first = BuildLanguageAssets(dir / "sources", dir, true);
  ASSERT_TRUE(first.Ok());
  EXPECT_EQ(first.written, 1);
  std::ifstream in(dir / "localization.english.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The number is the hash of TUTORIAL_026 in decimal; the next check makes sure the readable id
  // did not get into the asset.
  EXPECT_NE(text.find("\"15185570877742751556\""), std::string::npos);
  EXPECT_EQ(text.find("TUTORIAL_026"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_TRUE(BuildLanguageAssets(dir / "sources", dir, false).Ok());
  // One text changes and B_ID disappears, yet one entry is expected, because stale counts asset
  // files and not texts.
  Source("english.json", R"({"language": "English", "texts": {"TUTORIAL_026": "Go on!"}})");
  auto stale = BuildLanguageAssets(dir / "sources", dir, false);
  EXPECT_EQ(stale.stale.size(), 1u);
}

TEST_F(LanguageSourceTest, MalformedSourcesAreRefusedWithReasons) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {R"({"texts": {"A": "a"}})", "no \"language\""},
      {R"({"language": "english", "texts": {"A": "a"}})", "not a supported language"},
      {R"({"language": "English", "texts": {}})", "at least one text"},
      {R"({"language": "English", "texts": {"A": 3}})", "is not a text"},
      {"{broken", "not readable JSON"},
  };
  // Every case overwrites the same file, so it is the only source. Once it is refused, the build
  // also reports that there is no English source, which is why only the first error is compared.
  for (const auto& c : cases) {
    Source("english.json", c.text);
    auto r = BuildLanguageAssets(dir / "sources", dir, true);
    ASSERT_FALSE(r.errors.empty()) << c.text;
    EXPECT_NE(r.errors[0].find(c.reason), std::string::npos) << r.errors[0];
    EXPECT_EQ(r.written, 0);
  }
}

TEST_F(LanguageSourceTest, EveryLanguageNeedsTheEnglishIds) {
  Source("english.json", R"({"language": "English", "texts": {"A": "a", "B": "b"}})");
  Source("spanish.json", R"({"language": "Spanish", "texts": {"A": "a", "C": "c"}})");
  auto r = BuildLanguageAssets(dir / "sources", dir, true);
  // The order is fixed: english.json sorts first and adds nothing, then spanish.json reports its
  // missing ids before its extra ones.
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_NE(r.errors[0].find("no text for B"), std::string::npos);
  EXPECT_NE(r.errors[1].find("C is not in English"), std::string::npos);
  Source("spanish.json", R"({"language": "Spanish", "texts": {"A": "a", "B": "b"}})");
  fs::remove(dir / "sources" / "english.json");
  EXPECT_NE(BuildLanguageAssets(dir / "sources", dir, true).errors.at(0).find("no English"), std::string::npos);
}

TEST(LanguageMessages, StoredFormRoundTrips) {
  // The map type is spelled out to select the overload that hashes text ids; the other one takes
  // keys that are hashes already.
  auto m = LanguageMessages::CreateInstance("Spanish", std::map<std::string, std::string>{{"A", "uno"}, {"B", ""}});
  EXPECT_EQ(m->ToString(), "Spanish with 2 strings");
  auto back = LanguageMessages::FromJson(m->ToJson(), "test");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Language(), "Spanish");
  EXPECT_EQ(back->Messages(), m->Messages());
  // An empty text is an entry like any other and must survive the round trip.
  EXPECT_EQ(back->Messages().at(StringHelper::Hash("B")), "");
}

TEST(LanguageMessages, DamagedKeysAndListsLoadSafely) {
  // "x9" fails on its first character and the twenty nines exceed 64 bits, so keys two and three
  // both become 0. The build stops at the third pair, so neither "dup" nor "seven" is reached.
  const auto json = nlohmann::json::parse(R"({"_language": "English", "_messages": {
      "_keys": [{"_savedValue": "12"}, {"_savedValue": "x9"}, {"_savedValue": "99999999999999999999"},
                {"_savedValue": "12"}, {"_savedValue": "7"}],
      "_values": ["twelve", "zero", "zero again", "dup", "seven"]}})");
  auto m = LanguageMessages::FromJson(json, "test");
  ASSERT_TRUE(m);
  // Bad keys read 0; the second 0 is a repeat and ends the build there.
  EXPECT_EQ(m->Messages().size(), 2u);
  EXPECT_EQ(m->Messages().at(12), "twelve");
  EXPECT_EQ(m->Messages().at(0), "zero");
  EXPECT_FALSE(LanguageMessages::FromJson(nlohmann::json::parse(R"({"_language": 1})"), "test"));
  // A missing _language is accepted and leaves the name empty, while one of the wrong type is
  // refused above. Key 2 has no value and is dropped.
  auto surplus = LanguageMessages::FromJson(
      nlohmann::json::parse(R"({"_messages": {"_keys": [{"_savedValue": "1"}, {"_savedValue": "2"}], "_values": ["a"]}})"),
      "test");
  ASSERT_TRUE(surplus);
  EXPECT_EQ(surplus->Messages().size(), 1u);
  EXPECT_EQ(surplus->Language(), "");
}

}  // namespace
}  // namespace Zelvo::I18n
