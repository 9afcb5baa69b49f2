/*
 * Starts the data service over a preference store prepared by each case, then looks at the live
 * record, the stored text, the file and the two logs. Every Start adds a new service on top of the
 * same preferences, so a second Start in one case plays the part of the next run. The
 * first-installation flag decides the path: without it, or at 0, a start wipes everything, so
 * cases about stored records set it to 1.
 */
#include "game/foundation/data_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/files/preferences.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/debug_log.h"
#include "framework/core/player_prefs.h"
#include "framework/core/string_helper.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/resource_loader.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace Data {
namespace {

using Zelvo::PlayerPrefs;
using Zelvo::StringHelper;

struct DataManagerTest : FoundationTesting::FoundationTest {
  std::vector<std::string> debugLines;

  void SetUp() override {
    FoundationTest::SetUp();
    // The sink holds a pointer to this fixture, so TearDown has to remove it before the fixture
    // goes away.
    Zelvo::DebugLog::SetSink([this](Zelvo::DebugLog::Kind, std::string_view s) { debugLines.emplace_back(s); });
  }
  void TearDown() override {
    Zelvo::DebugLog::SetSink(nullptr);
    FoundationTest::TearDown();
  }

  static DataManager* Start(std::shared_ptr<const DogList> dogList = nullptr) {
    auto* data = engine::GameObject::Create("Root")->AddComponent<DataManager>();
    // Set before Initialize, which already loads and clamps the record.
    data->dogList = std::move(dogList);
    data->Initialize({});
    return data;
  }
  // A record as an earlier run stored it, on an installation past its first run.
  static void Stored(const GameData& record, int firstInstallation = 1) {
    // Writes through the same encoder the service uses, and saves, so the file holds the record as
    // well. Passing 0 as the flag makes the next start count as the first.
    PlayerPrefs::SetString(DataManager::GameDataKey, StringHelper::Save(record));
    PlayerPrefs::SetInt(DataManager::FirstInstallationKey, firstInstallation);
    PlayerPrefs::Save();
  }
  // The raw text of the file, so that a case can show that a start wrote nothing at all.
  std::string PreferencesFile() const {
    std::ifstream in(dataDir / "preferences.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static GameData StoredRecord() {
    return StringHelper::Load<GameData>(PlayerPrefs::GetString(DataManager::GameDataKey));
  }
  bool Logged(std::string_view text) const {
    // Matches a whole line, so the leading space in one of the messages counts.
    return std::find(debugLines.begin(), debugLines.end(), text) != debugLines.end();
  }
};

GameData Played() {
  GameData g;
  g.SoftCurrency = 99;
  g.Username = "walker";
  // Four dogs make 3 the last valid index, so this record passes the clamp unchanged when no
  // catalogue is given.
  g.DogsData.resize(4);
  g.SelectedDog = 3;
  g.GamesForGameplayRewarded = 7;
  return g;
}

TEST_F(DataManagerTest, TheFirstStartWipesThePreferencesAndStoresANewRecord) {
  PlayerPrefs::SetString("LeftOver", "x");
  PlayerPrefs::SetString(DataManager::GameDataKey, StringHelper::Save(Played()));
  DataManager* data = Start();
  EXPECT_FALSE(PlayerPrefs::HasKey("LeftOver"));
  EXPECT_EQ(PlayerPrefs::GetInt(DataManager::FirstInstallationKey), 1);
  // The record put in above has 99, so 0 can only come from the new one.
  EXPECT_EQ(data->GameData().SoftCurrency, 0) << "even a readable record is discarded";
  EXPECT_EQ(StoredRecord(), data->GameData());
  EXPECT_TRUE(Logged(" gamedata not loaded maybe empty or first time? Creating a new one."));
  EXPECT_TRUE(Logged("Data saved"));
  // Stored in the preference file, for the next run.
  engine::Preferences nextRun(dataDir / "preferences.json");
  // The second store object reads the file by itself, so the match does not depend on values held
  // in memory.
  EXPECT_EQ(nextRun.GetString(DataManager::GameDataKey), PlayerPrefs::GetString(DataManager::GameDataKey));
  EXPECT_EQ(nextRun.GetInt(DataManager::FirstInstallationKey), 1);
}

TEST_F(DataManagerTest, AFirstInstallationFlagOfZeroDiscardsAReadableRecord) {
  Stored(Played(), 0);
  DataManager* data = Start();
  EXPECT_EQ(data->GameData().SoftCurrency, 0);
  EXPECT_FALSE(data->GameData().Username);
  EXPECT_EQ(StoredRecord().SoftCurrency, 0);
  EXPECT_EQ(PlayerPrefs::GetInt(DataManager::FirstInstallationKey), 1);
}

TEST_F(DataManagerTest, AReadableRecordIsUsedAsReadAndNothingIsWritten) {
  Stored(Played());
  // Taken before the start and compared as text afterwards, so even a rewrite with different
  // formatting would show.
  const std::string before = PreferencesFile();
  DataManager* data = Start();
  EXPECT_EQ(data->GameData(), Played());
  EXPECT_EQ(PreferencesFile(), before);
  EXPECT_TRUE(Logged("Data loaded"));
  EXPECT_FALSE(Logged("Data saved"));
}

TEST_F(DataManagerTest, AnEmptyOrAbsentRecordIsCreatedAndStored) {
  // Both cases reach the load as an empty string, since the lookup falls back to one. Nothing is
  // decoded, so no error may be logged, unlike for a damaged record.
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "empty text" : "absent");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt(DataManager::FirstInstallationKey, 1);
    if (present) PlayerPrefs::SetString(DataManager::GameDataKey, "");
    engine::LogCapture log;
    DataManager* data = Start();
    EXPECT_EQ(StoredRecord(), data->GameData());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  }
}

TEST_F(DataManagerTest, ADamagedRecordIsKeptAsideAndReplacedByANewOne) {
  const std::string damaged[] = {
      StringHelper::EncodeStoredText("\xEF\xBB\xBF<Catalog><x>1</x></Catalog>", false),  // another root
      "<GameData><SoftCurrency>lots</SoftCurrency></GameData>",                          // bad value
      StringHelper::Save(Played()).substr(0, 120),                                       // cut short
      "not a record at all",
  };
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString(DataManager::GameDataKey, text);
    // With the flag at 1 the start goes down the damaged-record path and not into the first-run
    // wipe.
    PlayerPrefs::SetInt(DataManager::FirstInstallationKey, 1);
    engine::LogCapture log;
    DataManager* data = Start();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error while loading savefile. Creating a new one"));
    EXPECT_EQ(data->GameData().SoftCurrency, 0);
    EXPECT_EQ(StoredRecord(), data->GameData());
    EXPECT_EQ(PlayerPrefs::GetString(DataManager::DamagedGameDataKey), text);
    engine::Preferences nextRun(dataDir / "preferences.json");
    // The load only sets the copy under its key. Storing the new record right afterwards is what
    // writes both to the file.
    EXPECT_EQ(nextRun.GetString(DataManager::DamagedGameDataKey), text) << "the copy reached the file";
  }
}

TEST_F(DataManagerTest, ASelectedDogOutsideTheCatalogueIsClampedAtLoad) {
  auto catalogue = std::make_shared<DogList>();
  // Two entries allow the indexes 0 and 1, so 3 falls back to 0. The -7 is raised to -1, and each
  // correction logs one warning, which makes two.
  catalogue->list.resize(2);
  GameData stored = Played();
  stored.SelectedDog = 3;
  stored.LastTipSeen = -7;
  Stored(stored);
  engine::LogCapture log;
  DataManager* data = Start(catalogue);
  EXPECT_EQ(data->GameData().SelectedDog, 0);
  EXPECT_EQ(data->GameData().LastTipSeen, -1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);

  // Without the catalogue yet, the stored dogs bound it.
  stored.SelectedDog = 4;
  Stored(stored);
  EXPECT_EQ(Start()->GameData().SelectedDog, 0);
  stored.SelectedDog = 3;
  Stored(stored);
  EXPECT_EQ(Start()->GameData().SelectedDog, 3);
}

TEST_F(DataManagerTest, SavedRecordsComeBackAtTheNextStartWithTheirPassword) {
  DataManager* first = Start();
  first->GameData().Password = "tops3cret";
  first->GameData().Username = "walker";
  first->GameData().HardCurrency = 12;
  first->SaveGameData();
  // The stored string must not show the password as typed, yet decoding it at the next start has
  // to give it back.
  EXPECT_EQ(PlayerPrefs::GetString(DataManager::GameDataKey).find("tops3cret"), std::string::npos);
  DataManager* second = Start();
  EXPECT_EQ(second->GameData(), first->GameData());
  EXPECT_EQ(second->GameData().Password, "tops3cret");
}

TEST_F(DataManagerTest, ASaveThatFailsIsReportedAsFailedAndTheNextOneCatchesUp) {
  DataManager* data = Start();
  ASSERT_TRUE(data->SaveGameData());
  // Drops the line of the successful save above, so the later check sees only what the failing
  // save logs.
  debugLines.clear();
  data->GameData().SoftCurrency = 555;
  // A folder where the store's temporary file goes: the write fails.
  std::filesystem::create_directories(dataDir / "preferences.json.tmp");
  engine::LogCapture log;
  EXPECT_FALSE(data->SaveGameData());
  EXPECT_FALSE(Logged("Data saved"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the record was not saved"));
  // Opens the file anew on each call, so it reports what is on disk and not what the running store
  // holds.
  const auto onDisk = [&] {
    return StringHelper::Load<GameData>(
        engine::Preferences(dataDir / "preferences.json").GetString(DataManager::GameDataKey));
  };
  EXPECT_NE(onDisk().SoftCurrency, 555) << "the stored record is the earlier one";
  std::filesystem::remove(dataDir / "preferences.json.tmp");
  // The live record still has 555 after the failure, so saving again with no further change is
  // enough.
  EXPECT_TRUE(data->SaveGameData());
  EXPECT_TRUE(Logged("Data saved"));
  EXPECT_EQ(onDisk().SoftCurrency, 555);
}

TEST_F(DataManagerTest, TheRecordSetterIgnoresAMissingRecord) {
  DataManager* data = Start();
  data->SetGameData(nullptr);
  // Writing through the accessor after the null call shows that a record is still there.
  data->GameData().SoftCurrency = 3;
  auto replacement = std::make_unique<GameData>();
  replacement->SoftCurrency = 8;
  data->SetGameData(std::move(replacement));
  EXPECT_EQ(data->GameData().SoftCurrency, 8);
}

TEST_F(DataManagerTest, TheFirstLiveResourceLoaderIsKept) {
  DataManager* data = Start();
  EXPECT_EQ(data->GetResourceLoader(), nullptr);
  auto* a = engine::GameObject::Create("A");
  ResourceLoader* first = a->AddComponent<ResourceLoader>();
  auto* b = engine::GameObject::Create("B");
  b->AddComponent<ResourceLoader>();  // a second copy; it destroys its own object
  data->SetResourceLoader(a);
  // Ignored, because the loader taken from the first object is still alive.
  data->SetResourceLoader(b);
  EXPECT_EQ(data->GetResourceLoader(), first);
  // Destroys at once, without a frame, and the held reference then reads as null.
  engine::DestroyImmediate(a);
  EXPECT_EQ(data->GetResourceLoader(), nullptr);
  auto* c = engine::GameObject::Create("C");
  data->SetResourceLoader(c);
  EXPECT_EQ(data->GetResourceLoader(), nullptr) << "an object without one";
}

}  // namespace
}  // namespace Data
