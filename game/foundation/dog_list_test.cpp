/*
 * Checks the catalogue loader in two ways: against the shipped assets, and against small JSON
 * files written to a temporary folder. The shipped test guards the authored data itself, comparing
 * ranges with the DogStats bounds at every level from 1 to 12. The fixture points the asset path
 * at its own folder, builds a valid dog as text, and lets each case spoil one thing and look for
 * the matching error in the log.
 */
#include "game/foundation/dog_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/dog_stats.h"

namespace {

// Changing the shipped breeds, their order or their skill paths means changing the tables here as
// well.
TEST(DogListTest, TheShippedCatalogueHasFourBreedsInIdOrder) {
  const auto catalogue = DogList::Load("Dogs/DogList");
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->list.size(), 4u);
  const char* names[] = {"Labrador", "SanBernardo", "ShibaInu", "Yorkshire"};
  const char* skills[] = {"Skills/Skill_TurboCharge", "Skills/Skill_MegaFart", "Skills/Skill_SpookyHowl",
                          "Skills/Skill_SuperGlorp"};
  for (int i = 0; i < 4; ++i) {
    const DogInfo& dog = catalogue->list[i];
    SCOPED_TRACE(dog.developmentName);
    EXPECT_EQ(dog.id, i);
    EXPECT_EQ(dog.developmentName, names[i]);
    EXPECT_EQ(dog.dogSkillAsset, skills[i]);
    EXPECT_FALSE(dog.raceName.empty() || dog.defaultName.empty() || dog.description.empty());
    // ASSERT, not EXPECT, because the next line dereferences data.
    ASSERT_TRUE(dog.data) << "its archetype loads";
    // The archetype repeats the ranges of its dog, and this field is compared as a sample of the
    // two agreeing.
    EXPECT_EQ(dog.data->speedMovementMax, dog.speedMovementMax);
    EXPECT_GT(dog.maxBonesticks, 0);
    // Every range inside the stat bounds, so every level shows 300..1000.
    EXPECT_GE(dog.speedMovementMin, DogStats::minSpeedMovement);
    EXPECT_LE(dog.speedMovementMax, DogStats::maxSpeedMovement);
    EXPECT_GE(dog.grassSpeedMovementMin, DogStats::minGrassMovement);
    EXPECT_LE(dog.grassSpeedMovementMax, DogStats::maxGrassMovement);
    EXPECT_GE(dog.peeTankTimeMin, DogStats::minPeeTankTime);
    EXPECT_LE(dog.peeTankTimeMax, DogStats::maxPeeTankTime);
    // The comparisons turn round for charge time and, below, spread time: the level 1 value may
    // not exceed the min bound and the full level value may not drop below the max bound, so these
    // ranges run downwards.
    EXPECT_LE(dog.peeChargeTimeMin, DogStats::minPeeChargeTime);
    EXPECT_GE(dog.peeChargeTimeMax, DogStats::maxPeeChargeTime);
    EXPECT_GE(dog.glorpMovementRadiusMin, DogStats::minGlorpRadiusMoving);
    EXPECT_LE(dog.glorpMovementRadiusMax, DogStats::maxGlorpRadiusMoving);
    EXPECT_GE(dog.glorpStoppedRadiusMin, DogStats::minGlorpRadiusNotMoving);
    EXPECT_LE(dog.glorpStoppedRadiusMax, DogStats::maxGlorpRadiusNotMoving);
    EXPECT_LE(dog.glorpSpreadTimeMin, DogStats::minGlorpSpreadTime);
    EXPECT_GE(dog.glorpSpreadTimeMax, DogStats::maxGlorpSpreadTime);
    for (int level = 1; level <= 12; ++level) {
      const auto stats = DogStats::GetStatsValuesAtLevel(dog, level);
      // The three components are separate stat values, and each must stay within the shown scale.
      for (float s : {stats.x, stats.y, stats.z}) {
        // The small margin absorbs float rounding at the ends of the scale, where a value may come
        // out a hair under 300 or over 1000.
        EXPECT_GE(s, 300 - 1e-3f) << level;
        EXPECT_LE(s, 1000 + 1e-3f) << level;
      }
    }
  }
}

TEST(DogListTest, GetDogOutsideTheListLogsAndGivesNothing) {
  DogList list;
  list.list.resize(3);
  list.list[0].developmentName = "first";
  EXPECT_EQ(list.GetDog(0)->developmentName, "first");
  EXPECT_EQ(list.GetDog(2), &list.list[2]);
  // With three entries, 3 is the first index past the end; the others cover a negative id and a
  // very large one.
  for (int id : {3, -1, 1 << 30}) {
    // A new capture for each id makes every one of them produce its own error.
    engine::LogCapture log;
    EXPECT_EQ(list.GetDog(id), nullptr) << id;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Trying to retrieve dog data from a non-existent dog ID"));
  }
}

// Gives each test an empty asset folder on disk, so the real file reading is exercised along with
// the parsing.
class DogListAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    root = std::filesystem::temp_directory_path() / ("glorp-dogs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Dogs");
    engine::Application::SetAssetPath(root);
  }
  void TearDown() override {
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // The folder must already exist, since an ofstream does not create one. The temporary stream
  // closes at the end of the statement, so the text is on disk before the next load.
  void Write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }
  // Gives the smallest JSON that DogInfoFromJson accepts, with no texts and no archetype. extra is
  // pasted in before the closing brace, so it must start with a comma, as in , "weight": 2.
  static std::string Dog(int id, const std::string& extra = "") {
    std::string json = "{\"id\": " + std::to_string(id) + ", \"sex\": \"GIRL\"";
    for (const char* f : {"speedMovementMin", "speedMovementMax", "grassSpeedMovementMin", "grassSpeedMovementMax",
                          "glorpMovementRadiusMin", "glorpMovementRadiusMax", "glorpStoppedRadiusMin",
                          "glorpStoppedRadiusMax", "glorpSpreadTimeMin", "glorpSpreadTimeMax", "peeTankTimeMin",
                          "peeTankTimeMax", "peeChargeTimeMin", "peeChargeTimeMax", "peeTerrainOwnerFactor",
                          "weight"})
      json += ", \"" + std::string(f) + "\": 1.5";
    // Later keys win, so `extra` can replace any of the above.
    return json + ", \"maxBonesticks\": 2" + extra + "}";
  }
  std::filesystem::path root;
};

TEST_F(DogListAssetTest, AGoodCatalogueLoads) {
  Write("Dogs/List.json", R"({"list": ["Dogs/A", "Dogs/B"]})");
  Write("Dogs/A.json", Dog(0, R"(, "raceName": "R0")"));
  Write("Dogs/B.json", Dog(1));
  // Assets are named without the extension, so this reads the Dogs/List.json written above.
  const auto catalogue = DogList::Load("Dogs/List");
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->list.size(), 2u);
  EXPECT_EQ(catalogue->list[0].raceName, "R0");
  EXPECT_EQ(catalogue->list[1].sex, EnumKorvane::DogSex::GIRL);
  EXPECT_EQ(catalogue->list[1].maxBonesticks, 2);
  // An absent data key is allowed and leaves the pointer null without failing the load.
  EXPECT_FALSE(catalogue->list[1].data) << "no archetype named";
}

TEST_F(DogListAssetTest, AnUnusableCatalogueGivesNothingWithAReason) {
  // An empty list text means that no catalogue file is written at all. reason is a fragment of the
  // expected log message, not the whole line.
  struct Case {
    const char* name;
    std::string list, dog;
    const char* reason;
  };
  // Each row breaks one rule. For instance, Dog(1) as the only entry has id 1 at position 0, which
  // fails the position check.
  const Case cases[] = {
      {"missing list", "", "", "cannot be read"},
      {"no array", R"({"list": 3})", Dog(0), "no list of dogs"},
      {"missing dog", R"({"list": ["Dogs/None"]})", Dog(0), "Dogs/None cannot be read"},
      {"id off its place", R"({"list": ["Dogs/A"]})", Dog(1), "is not its position"},
      {"bad sex", R"({"list": ["Dogs/A"]})", Dog(0, R"(, "sex": "MALE")"), "sex \"MALE\""},
      {"range as text", R"({"list": ["Dogs/A"]})", Dog(0, R"(, "weight": "heavy")"), "weight is not a number"},
      {"no id", R"({"list": ["Dogs/A"]})", R"({"sex": "BOY"})", "id is not a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty folder stops files of an earlier row from standing in for ones that
    // should be absent.
    std::filesystem::remove_all(root / "Dogs");
    std::filesystem::create_directories(root / "Dogs");
    if (!c.list.empty()) Write("Dogs/List.json", c.list);
    Write("Dogs/A.json", c.dog);
    engine::LogCapture log;
    EXPECT_FALSE(DogList::Load("Dogs/List"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.reason));
  }
}

}  // namespace
