/*
 * Checks how the player record is built, written to stored text, read back and reset. Most tests
 * fill a GameData, pass it through StringHelper::Save and Load, and compare the result or look
 * into the XML between the two. The password tests follow one member through its protected form,
 * including a missing key, a changed key and damaged text. The last group runs the resets against
 * a small made-up dog catalogue and checks which members are cleared, kept or brought into range.
 * The random draw, the clock and the key store are shared state, so several tests seed, move or
 * break them before they act.
 */
#include "game/foundation/game_data.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/testing/log_capture.h"
#include "framework/core/string_helper.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/testing/foundation_test_support.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/protected_password.h"
#include "game/foundation/testing/game_data_load_exercise.h"
#include "platform/secure_key_store.h"

namespace Data {
namespace {

using FoundationTesting::FoundationTest;
using Zelvo::DateTime;
using Zelvo::DateTimeKind;
using Zelvo::StringHelper;

// The XML document inside a codec text, without its byte-order mark.
std::string XmlOf(const std::string& stored) {
  const auto bytes = StringHelper::DecodeStoredText(stored);
  std::string xml(bytes.begin(), bytes.end());
  // The mark is three bytes long and is removed before the parser or a text search sees the
  // document.
  if (xml.starts_with("\xEF\xBB\xBF")) xml.erase(0, 3);
  return xml;
}

// Text and comment nodes are skipped, so a list of names compares the elements and their order
// only.
std::vector<std::string> ChildNames(pugi::xml_node node) {
  std::vector<std::string> names;
  for (auto child : node.children())
    if (child.type() == pugi::node_element) names.emplace_back(child.name());
  return names;
}

// Hands Load plain XML rather than the text Save produces, which lets a test write members by
// hand, leave some out or add unknown ones.
GameData LoadXml(const std::string& body) {
  return StringHelper::Load<GameData>("<?xml version=\"1.0\" encoding=\"utf-8\"?><GameData>" + body + "</GameData>");
}

// Ids equal indexes and the sexes alternate, BOY at even and GIRL at odd ids, so a test can tell
// from the sex that an entry was made from the catalogue.
DogList Catalogue(int dogs) {
  DogList list;
  for (int i = 0; i < dogs; ++i) {
    DogInfo dog;
    dog.id = i;
    dog.sex = i % 2 ? EnumKorvane::DogSex::GIRL : EnumKorvane::DogSex::BOY;
    list.list.push_back(dog);
  }
  return list;
}

// A record with every kind of member set away from its default.
GameData FilledRecord() {
  // InstallationTime is left as the constructor set it, so two filled records made at different
  // clock times differ in that member.
  GameData g;
  g.Username = "walker";
  g.Password = "s3cret <&> pass";
  g.MasterVolume = 0.3f;
  g.MasterVolumeDB = -12.5f;
  g.Music = false;
  g.DisplayName = "Ana";
  g.SelectedDog = 2;
  // Beyond the 32-bit range, so a member or parser narrowed to int would show.
  g.XPPoints = 5'000'000'000;
  g.EloPoints = -40;
  g.SoftCurrency = 1234;
  g.HardCurrency = 56;
  g.CountryCode = "ES";
  g.LeftHanded = false;
  g.lastDayBonesticks = *DateTime::FromParts(2024, 2, 29, 0, 0, 0, 0, DateTimeKind::Utc);
  g.bonesticksGainsToday = 77;
  for (int i = 0; i < 3; ++i) {
    // Name, level, cards, victories and gift date change with i, so entries that swap places or
    // get mixed up no longer compare equal.
    PlayerDogData dog(i, "Dog" + std::to_string(i), i + 1, 10 * i, EnumKorvane::DogSex::GIRL, i,
                      *DateTime::FromParts(2024, 1, 2 + i, 3, 4, 5, 600, DateTimeKind::Utc));
    dog.adopted = i != 1;
    dog.feelingsState.Love(90 - i);
    dog.feelingsState.Joy(-5);
    dog.feelingsState.Discipline(i);
    dog.feelingsState.touchesToWakeUp = 4;
    dog.feelingsState.timeLastRefresh = *DateTime::FromParts(2024, 1, 1, 7, 0, 0, 0, DateTimeKind::Utc);
    // One Local time among the UTC ones, so both kinds pass through the text.
    dog.feelingsState.timeLastAwake = *DateTime::FromParts(2024, 1, 1, 22, 0, 0, 0, DateTimeKind::Local);
    dog.healthState.lastWash = *DateTime::FromParts(2023, 12, 31, 23, 59, 59, 0, DateTimeKind::Utc);
    g.DogsData.push_back(dog);
  }
  g.CardsData = {PlayerCardData(7, true, 3), PlayerCardData(0, false, 1)};
  g.Analytics_First_Product_Bought = true;
  // The unsorted order and the final 0 show that a list is stored as it stands and that a zero
  // entry is not dropped.
  g.DogShelterSequence = {3, 1, 2, 0};
  g.ShopSkillCardSequence = {7, 6};
  g.LastMatchesPositions = {1, 4, 2};
  g.LastMatchDate = *DateTime::FromParts(2024, 2, 28, 18, 0, 0, 0, DateTimeKind::Utc);
  g.currentLanguage = "Spanish";
  g.LastTipSeen = 3;
  // The quotes and braces must come back unchanged from inside an XML element.
  g.localLootbox = R"({"bones":12})";
  g.GamesForGameplayRewarded = 9;
  return g;
}

using GameDataTest = FoundationTest;

TEST_F(GameDataTest, ANewRecordHasTheNewRecordValues) {
  const GameData g;
  // Tests whether each optional holds a value at all, so even an empty string would fail here.
  // DisplayName, by contrast, starts as an empty string.
  EXPECT_FALSE(g.Username || g.Password || g.CountryCode || g.currentLanguage || g.localLootbox);
  EXPECT_EQ(g.MasterVolume, 1);
  EXPECT_EQ(g.MasterVolumeDB, 0);
  EXPECT_TRUE(g.Music && g.SoundFX && g.VisualFX && g.LeftHanded);
  EXPECT_EQ(g.DisplayName, "");
  EXPECT_EQ(g.SelectedDog, 0);
  EXPECT_EQ(g.XPPoints + g.EloPoints + g.SoftCurrency + g.HardCurrency, 0);
  EXPECT_EQ(g.lastDayBonesticks, DateTime());
  EXPECT_TRUE(g.DogsData.empty() && g.CardsData.empty() && g.DogShelterSequence.empty() &&
              g.LastMatchesPositions.empty());
  // Equal only because the test clock does not move between construction and this line.
  EXPECT_EQ(g.InstallationTime, DateTime::Now());
  EXPECT_EQ(g.InstallationTime.Kind(), DateTimeKind::Local);
  EXPECT_FALSE(g.Analytics_First_Action || g.Analytics_Second_Product_Bought_After_RealMoney);
  EXPECT_EQ(g.LastTipSeen, 0);
  // The count is drawn at random for each record, so only its range can be checked.
  EXPECT_GE(g.GamesForGameplayRewarded, 5);
  EXPECT_LE(g.GamesForGameplayRewarded, 15);
}

TEST_F(GameDataTest, TheRewardedCountDrawIncludesBothEnds) {
  // The fixed seed makes the draws repeatable. With 11 possible values, 600 draws leave
  // practically no chance that one is missed.
  engine::Random::InitState(7);
  std::set<int> seen;
  for (int i = 0; i < 600; ++i) seen.insert(GameData().GamesForGameplayRewarded);
  EXPECT_EQ(*seen.begin(), 5);
  EXPECT_EQ(*seen.rbegin(), 15);
  EXPECT_EQ(seen.size(), 11u);
  // The draw uses the values Remote holds at that moment.
  Remote::rewarded_EndGame_Count_Min = 2;
  // With both ends at 2 the draw has a single possible result, so no seed is needed.
  Remote::rewarded_EndGame_Count_Max = 2;
  EXPECT_EQ(GameData().GamesForGameplayRewarded, 2);
}

TEST_F(GameDataTest, ANewRecordsStoredXml) {
  const std::string stored = StringHelper::Save(GameData());
  EXPECT_TRUE(stored.starts_with("77u/"));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(XmlOf(stored).c_str()));
  const auto root = doc.child("GameData");
  ASSERT_TRUE(root);
  // The order matters as well as the names. Username, Password, CountryCode, currentLanguage and
  // localLootbox are absent because they hold no value, while DisplayName is present although
  // empty.
  const std::vector<std::string> expected{
      "MasterVolume", "MasterVolumeDB", "Music", "SoundFX", "VisualFX", "DisplayName", "SelectedDog", "XPPoints",
      "EloPoints", "SoftCurrency", "HardCurrency", "LeftHanded", "lastDayBonesticks", "bonesticksGainsToday",
      "InterstitialCount", "DogsData", "CardsData", "InstallationTime", "Analytics_First_Action",
      "Analytics_FirstSession_Sent", "Analytics_First_Product_Bought", "Analytics_First_Product_Bought_RealMoney",
      "Analytics_First_Product_Bought_After_RealMoney", "Analytics_Second_Product_Bought_After_RealMoney",
      "DogShelterRefreshDate", "DogShelterRefreshQuarter", "DogShelterCurrentDogID", "DogShelterSequence",
      "ShopCurrentDogCardID", "ShopCurrentDogCardBought", "ShopCurrentSkillCardID", "ShopCurrentSkillCardBought",
      "ShopDogCardSequence", "ShopSkillCardSequence", "LastMatchesPositions", "LastMatchDate", "LastTipSeen",
      "GamesForGameplayRewarded"};
  EXPECT_EQ(ChildNames(root), expected);
  EXPECT_STREQ(root.child("DisplayName").text().get(), "");
  EXPECT_FALSE(root.child("DogsData").first_child());
  EXPECT_STREQ(root.child("Music").text().get(), "true");
  // The default date carries no zone suffix, while the local installation time below carries its
  // offset.
  EXPECT_STREQ(root.child("lastDayBonesticks").text().get(), "0001-01-01T00:00:00");
  EXPECT_STREQ(root.child("InstallationTime").text().get(), "2024-03-01T11:00:00+01:00");

  const GameData back = StringHelper::Load<GameData>(stored);
  // An element that was never written must read back as no value, not as an empty string.
  EXPECT_FALSE(back.Username || back.Password || back.CountryCode || back.currentLanguage || back.localLootbox);
  EXPECT_EQ(back.DisplayName, "");
}

TEST_F(GameDataTest, ARecordWrittenAndReadBackIsEqual) {
  // The new record covers absent members and empty lists, the filled one nested records and set
  // values.
  for (const GameData& g : {GameData(), FilledRecord()}) {
    const GameData back = StringHelper::Load<GameData>(StringHelper::Save(g));
    EXPECT_EQ(back, g);
    // The kind is checked by itself, so the test does not depend on whether comparing two dates
    // looks at it.
    EXPECT_EQ(back.InstallationTime.Kind(), DateTimeKind::Local);
  }
}

TEST_F(GameDataTest, NestedRecordsKeepTheirElementOrder) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(XmlOf(StringHelper::Save(FilledRecord())).c_str()));
  const auto root = doc.child("GameData");
  // With values set, the optional members appear at their own places: Username and Password come
  // before everything in the new record's list.
  EXPECT_EQ(ChildNames(root).front(), "Username");
  EXPECT_EQ(ChildNames(root)[1], "Password");
  EXPECT_EQ(ChildNames(root).back(), "GamesForGameplayRewarded");
  EXPECT_EQ(ChildNames(root.child("DogsData")),
            (std::vector<std::string>{"PlayerDogData", "PlayerDogData", "PlayerDogData"}));
  std::vector<std::string> ids;
  // The ids show that the dogs are written in list order.
  for (auto dog : root.child("DogsData").children("PlayerDogData")) ids.emplace_back(dog.child("id").text().get());
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "1", "2"}));
  const auto dog = root.child("DogsData").first_child();
  EXPECT_EQ(ChildNames(dog), (std::vector<std::string>{"id", "adopted", "level", "cards", "name", "sex",
                                                       "feelingsState", "healthState", "victories",
                                                       "lastGiftTime"}));
  // An enum is stored by its name, not by its number.
  EXPECT_STREQ(dog.child("sex").text().get(), "GIRL");
  EXPECT_EQ(ChildNames(dog.child("feelingsState")),
            (std::vector<std::string>{"timeLastRefresh", "timeLastAwake", "touchesToWakeUp", "Love", "Joy",
                                      "Discipline"}));
  EXPECT_EQ(ChildNames(dog.child("healthState")),
            (std::vector<std::string>{"lastFeed", "lastDrink", "lastWash", "lastExercise"}));
  EXPECT_EQ(ChildNames(root.child("CardsData").first_child()), (std::vector<std::string>{"id", "unlocked", "level"}));
  EXPECT_EQ(ChildNames(root.child("DogShelterSequence")), (std::vector<std::string>{"int", "int", "int", "int"}));
  // Reading the last element by its text makes sure that the 0 is written out.
  EXPECT_STREQ(root.child("DogShelterSequence").last_child().text().get(), "0");
}

TEST_F(GameDataTest, MissingMembersKeepTheirDefaultsAndUnknownOnesAreSkipped) {
  // The unknown element has a child of its own, so skipping it must pass over the whole subtree
  // and still read the dogs after it. Love and Joy are given outside their limits on purpose.
  const GameData g = LoadXml(
      "<SoftCurrency>12</SoftCurrency><FutureMember><x>1</x></FutureMember>"
      "<DogsData><PlayerDogData><level>4</level><feelingsState><Love>250</Love><Joy>-300</Joy>"
      "</feelingsState></PlayerDogData></DogsData>");
  EXPECT_EQ(g.SoftCurrency, 12);
  EXPECT_TRUE(g.LeftHanded);
  EXPECT_TRUE(g.LastMatchesPositions.empty());
  EXPECT_GE(g.GamesForGameplayRewarded, 5) << "drawn afresh";
  EXPECT_LE(g.GamesForGameplayRewarded, 15);
  ASSERT_EQ(g.DogsData.size(), 1u);
  const PlayerDogData& dog = g.DogsData[0];
  // No id was given, so the value of the default constructor stays, the largest int, which does
  // not look like a real index.
  EXPECT_EQ(dog.id, 2147483647);
  EXPECT_EQ(dog.level, 4);
  EXPECT_EQ(dog.name, "");
  EXPECT_EQ(dog.sex, EnumKorvane::DogSex::BOY);
  // Loading applies the same limits as setting: 250 becomes 100 and -300 becomes -100.
  EXPECT_EQ(dog.feelingsState.Love(), 100);
  EXPECT_EQ(dog.feelingsState.Joy(), -100);
  EXPECT_EQ(dog.feelingsState.Discipline(), 0);
}

TEST_F(GameDataTest, ConstructorsGiveTheirValues) {
  // The default constructor gives a record ready for reading, with the largest int as id and level
  // 1. The second constructor takes its values from the caller, but adopted is not among them and
  // starts false.
  const PlayerDogData read;
  EXPECT_EQ(read.id, 2147483647);
  EXPECT_FALSE(read.adopted);
  EXPECT_EQ(read.level, 1);
  EXPECT_EQ(read.lastGiftTime, DateTime());
  const PlayerDogData made(3, "Rex", 5, 9, EnumKorvane::DogSex::UNDEFINED, 2, DateTime(77));
  EXPECT_EQ(made.id, 3);
  EXPECT_FALSE(made.adopted);
  EXPECT_EQ(made.name, "Rex");
  EXPECT_EQ(made.level, 5);
  EXPECT_EQ(made.cards, 9);
  EXPECT_EQ(made.victories, 2);
  EXPECT_EQ(made.lastGiftTime, DateTime(77));
  EXPECT_EQ(PlayerCardData().id, 2147483647);
  EXPECT_EQ(PlayerCardData().level, 1);
  EXPECT_EQ(PlayerCardData(6, true, 2), (PlayerCardData(6, true, 2)));
}

// Replays the record fuzz target's corpus: each input either loads and
// survives another trip or fails with SerializationError; none crashes.
TEST_F(GameDataTest, SurvivesTheFuzzCorpus) {
  // The macro must expand to a string literal, because the path is joined to it at compile time.
  const std::filesystem::path dir = GLORP_SOURCE_DIR "/game/foundation/testdata/game_data_load_corpus";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Binary mode keeps each byte of the input as it is stored, with no change of line ends.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const bool loaded = ExerciseGameDataLoad(text);
    // Only files with this prefix must load. For the others either result is accepted, as long as
    // the call returns.
    if (entry.path().filename().string().starts_with("valid_")) {
      EXPECT_TRUE(loaded) << entry.path();
    }
    ++files;
  }
  // An empty folder would otherwise let the test pass without trying anything.
  EXPECT_GT(files, 0);
}

// A record holding the first and last local dates, saved in a zone east or
// west of UTC, reads back whole: one odd date never costs the record.
TEST_F(GameDataTest, DatesAtTheEndsOfTheRangeReadBackInZonesOffUtc) {
  // Minutes from UTC: 540 to the east and -300 to the west, one for each end of the range.
  for (int zone : {9 * 60, -5 * 60}) {
    clock->SetLocalOffsetMinutes(zone);
    GameData g;
    g.SoftCurrency = 77;
    // At nine hours east, the first local midnight is 15:00 of the day before in UTC, which lies
    // before the first date. West of UTC the last local date runs past the end in the same way.
    g.lastDayBonesticks = DateTime::MinValue().WithKind(DateTimeKind::Local);
    g.LastMatchDate = DateTime::MaxValue().WithKind(DateTimeKind::Local);
    const GameData back = StringHelper::Load<GameData>(StringHelper::Save(g));
    // An ordinary member as witness: if one date made the whole record fail, this would fall back
    // to its default.
    EXPECT_EQ(back.SoftCurrency, 77);
    EXPECT_EQ(back.lastDayBonesticks, g.lastDayBonesticks) << zone;
    EXPECT_EQ(back.LastMatchDate, g.LastMatchDate) << zone;
  }
}

using ProtectedPasswordTest = FoundationTest;

TEST_F(ProtectedPasswordTest, ThePasswordIsStoredOnlyInProtectedForm) {
  GameData g;
  g.Password = "hunter2-secret";
  const std::string stored = StringHelper::Save(g);
  const std::string xml = XmlOf(stored);
  // Searches for a part of the password, so a fragment left in the text would also be found.
  EXPECT_EQ(xml.find("hunter2"), std::string::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  const std::string kept = doc.child("GameData").child("Password").text().get();
  // The prefix marks the protected form. Text without it is read as a plain password, which the
  // next test uses.
  EXPECT_TRUE(kept.starts_with("p1:")) << kept;
  // Protection is undone on loading, so the rest of the game sees the password as it was set.
  EXPECT_EQ(StringHelper::Load<GameData>(stored).Password, "hunter2-secret");
  // A fresh nonce each time: equal passwords do not store equally.
  EXPECT_NE(ProtectedPassword::Protect("hunter2-secret"), ProtectedPassword::Protect("hunter2-secret"));
}

TEST_F(ProtectedPasswordTest, APlainPasswordOfAnEarlierBuildReadsAndIsProtectedAtTheNextSave) {
  // Loading alone changes nothing in the value; the protected form appears when the record is
  // saved again.
  const GameData g = LoadXml("<Username>walker</Username><Password>old plain</Password>");
  EXPECT_EQ(g.Password, "old plain");
  const std::string xml = XmlOf(StringHelper::Save(g));
  EXPECT_EQ(xml.find("old plain"), std::string::npos);
  EXPECT_NE(xml.find("<Password>p1:"), std::string::npos);
}

TEST_F(ProtectedPasswordTest, EmptyAndAbsentPasswordsStaySo) {
  GameData g;
  g.Password = "";
  const std::string xml = XmlOf(StringHelper::Save(g));
  // The element must be there but empty, since that is what tells an empty password from none. The
  // search also depends on how the writer spaces an empty element.
  EXPECT_NE(xml.find("<Password />"), std::string::npos) << xml;
  EXPECT_EQ(StringHelper::Load<GameData>(StringHelper::Save(g)).Password, "");
  // No password stays no value after a trip, rather than turning into an empty string.
  EXPECT_FALSE(StringHelper::Load<GameData>(StringHelper::Save(GameData())).Password.has_value());
}

TEST_F(ProtectedPasswordTest, AProtectedValueThatDoesNotOpenReadsAsEmpty) {
  // Made first, so a key exists before the damaged forms are read and the failures come from the
  // text, not from a missing key.
  const std::string good = *ProtectedPassword::Protect("tops3cret");
  std::string flipped = good;
  // Index 10 lies behind the three-character prefix. Swapping between two Base64 letters
  // guarantees a change and keeps the text decodable, so the failure has to come from opening the
  // value.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  const std::string cases[] = {
      flipped,                                // altered cipher text
      good.substr(0, good.size() - 4),        // cut short
      "p1:",                                  // nothing after the prefix
      "p1:not base64 at all!",                // no Base64
      "p1:AAAA",                              // shorter than nonce and tag
  };
  for (const auto& stored : cases) {
    SCOPED_TRACE(stored);
    engine::LogCapture log;
    const GameData g = LoadXml("<Password>" + stored + "</Password>");
    // Empty, not absent: the element was there but could not be opened. The load itself must still
    // succeed and leave a warning.
    EXPECT_EQ(g.Password, "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "reads as empty"));
  }
  // The untouched value still opens after all the failures, so none of them harmed the key.
  EXPECT_EQ(ProtectedPassword::Unprotect(good), "tops3cret");
}

TEST_F(ProtectedPasswordTest, ALostKeyOrAnotherDevicesKeyGivesAnEmptyPassword) {
  const std::string stored = *ProtectedPassword::Protect("tops3cret");
  // The value was protected with the key removed here, so from now on nothing can open it.
  ASSERT_TRUE(platform::SecureKeyStore::ForApplication().DeleteKey(ProtectedPassword::KeyAlias));
  EXPECT_EQ(ProtectedPassword::Unprotect(stored), "");
  // Checked before the next Protect, because that call does make a key and would hide one made by
  // reading.
  EXPECT_FALSE(platform::SecureKeyStore::ForApplication().GetKey(ProtectedPassword::KeyAlias))
      << "reading makes no key";
  // A new key (as on another device) does not open the old value either.
  ASSERT_TRUE(ProtectedPassword::Protect("other"));
  EXPECT_EQ(ProtectedPassword::Unprotect(stored), "");
}

TEST_F(ProtectedPasswordTest, WithoutAKeyThePasswordIsNotStoredAtAll) {
  // Must come before the first save, which would otherwise create the key. The temporary stream
  // closes at the end of the statement, so the file is in place when Save runs.
  std::ofstream(dataDir / "keys") << "a file where the key folder should be";
  GameData g;
  g.Username = "walker";
  g.Password = "tops3cret";
  engine::LogCapture log;
  const std::string xml = XmlOf(StringHelper::Save(g));
  // The element's name is missing altogether: without a key the member is left out rather than
  // written as plain text or as an empty element.
  EXPECT_EQ(xml.find("Password"), std::string::npos);
  EXPECT_EQ(xml.find("tops3cret"), std::string::npos);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the password is not stored"));
}

TEST_F(ProtectedPasswordTest, ThePasswordNeverReachesALog) {
  std::vector<std::string> lines;
  {
    engine::LogCapture log;
    GameData g;
    g.Password = "tops3cret";
    const std::string stored = StringHelper::Save(g);
    StringHelper::Load<GameData>(stored);
    // Takes the key away so that the second load goes down the failing path, which is the one that
    // logs.
    platform::SecureKeyStore::ForApplication().DeleteKey(ProtectedPassword::KeyAlias);
    StringHelper::Load<GameData>(stored);
    // The texts are copied out because the capture ends with this block, before the checks run.
    for (const auto& line : log.Lines()) lines.push_back(line.text);
  }
  // Without at least one line the search below would pass without having looked at anything.
  EXPECT_FALSE(lines.empty());
  for (const auto& line : lines) EXPECT_EQ(line.find("tops3cret"), std::string::npos) << line;
}

using RecordResetTest = FoundationTest;

TEST_F(RecordResetTest, RefreshDogIndexingKeepsEntriesAtTheirIndexAndFillsTheRest) {
  GameData g = FilledRecord();
  // A copy, since the call below changes the list itself.
  const auto kept = g.DogsData;
  g.RefreshDogIndexing(Catalogue(5));
  ASSERT_EQ(g.DogsData.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.DogsData[i], kept[i]);
  // Index 3 is odd, so the catalogue gives GIRL. The remaining values are those of a dog not yet
  // owned: level 1, no cards, no victories and a default gift time.
  EXPECT_EQ(g.DogsData[3], PlayerDogData(3, "", 1, 0, EnumKorvane::DogSex::GIRL, 0, DateTime()));
  EXPECT_EQ(g.DogsData[4].id, 4);
  EXPECT_FALSE(g.DogsData[4].adopted);

  // Adds two surplus entries at indexes 5 and 6, which a catalogue of five must cut off while the
  // front stays as it was.
  g.DogsData.resize(7, PlayerDogData(9, "x", 2, 0, EnumKorvane::DogSex::BOY, 0, DateTime()));
  g.RefreshDogIndexing(Catalogue(5));
  ASSERT_EQ(g.DogsData.size(), 5u);
  EXPECT_EQ(g.DogsData[0], kept[0]);
}

TEST_F(RecordResetTest, ResetClearsWhatTheBackendRefillsAndKeepsTheRest) {
  GameData g = FilledRecord();
  g.Reset(Catalogue(4));
  EXPECT_EQ(g.DisplayName, "");
  EXPECT_EQ(g.EloPoints, 0);
  EXPECT_TRUE(g.CardsData.empty());
  EXPECT_TRUE(g.ShopSkillCardSequence.empty() && g.ShopDogCardSequence.empty() && g.LastMatchesPositions.empty());
  // The filled record had three dogs, two of them adopted and with levels up to 3. All four
  // entries must now be as new, where RefreshDogIndexing would have kept the first three.
  ASSERT_EQ(g.DogsData.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.DogsData[i].id, i);
    EXPECT_FALSE(g.DogsData[i].adopted);
    EXPECT_EQ(g.DogsData[i].level, 1);
  }
  // Built again as the expected values, because g has been changed by the reset.
  const GameData before = FilledRecord();
  EXPECT_EQ(g.SoftCurrency, before.SoftCurrency);
  EXPECT_EQ(g.SelectedDog, before.SelectedDog);
  EXPECT_EQ(g.Password, before.Password);
  EXPECT_EQ(g.DogShelterSequence, before.DogShelterSequence);
  EXPECT_EQ(g.currentLanguage, before.currentLanguage);
  EXPECT_EQ(g.localLootbox, before.localLootbox);
}

TEST_F(RecordResetTest, HardResetStartsTheSettingsOverAndKeepsTheAccount) {
  GameData g = FilledRecord();
  // A date far from the clock's, so the later check shows that the reset stamps the installation
  // anew.
  g.InstallationTime = DateTime(5, DateTimeKind::Local);
  g.Analytics_FirstSession_Sent = true;
  g.Analytics_First_Action = true;
  // Moves the clock away from the time at which the record was built, so a value left over from
  // construction cannot pass for a new one.
  clock->AdvanceSeconds(3600);
  g.HardReset(Catalogue(4));
  // Filed by this start before sign-in found the account new: not again.
  EXPECT_TRUE(g.Analytics_FirstSession_Sent);
  EXPECT_FALSE(g.Analytics_First_Action);
  const GameData before = FilledRecord();
  EXPECT_EQ(g.Username, before.Username);
  EXPECT_EQ(g.Password, before.Password);
  EXPECT_EQ(g.SoftCurrency, before.SoftCurrency);
  EXPECT_EQ(g.HardCurrency, before.HardCurrency);
  EXPECT_EQ(g.XPPoints, before.XPPoints);
  EXPECT_EQ(g.LastTipSeen, before.LastTipSeen);
  EXPECT_EQ(g.lastDayBonesticks, before.lastDayBonesticks);
  EXPECT_EQ(g.InstallationTime, DateTime::Now());
  EXPECT_EQ(g.MasterVolume, 1);
  EXPECT_TRUE(g.Music && g.LeftHanded);
  EXPECT_FALSE(g.Analytics_First_Product_Bought);
  // Reset would keep the selection; here it goes back to the first dog along with the settings.
  EXPECT_EQ(g.SelectedDog, 0);
  EXPECT_EQ(g.EloPoints, 0);
  EXPECT_TRUE(g.DogShelterSequence.empty());
  EXPECT_EQ(g.DogsData.size(), 4u);
  EXPECT_GE(g.GamesForGameplayRewarded, 5);
  EXPECT_LE(g.GamesForGameplayRewarded, 15);
}

// One row holds the two independent inputs of ClampIndexes with their results, so a single call
// can test both.
struct ClampCase {
  int selected, dogCount, expectedSelected;
  int tip, expectedTip;
};

TEST_F(RecordResetTest, CountersThatIndexSomethingAreBroughtIntoRange) {
  // With 4 dogs, 3 is kept while 4 and -1 become 0. A count of -1 sets no upper limit, so 9 stays,
  // but -3 still becomes 0. For the tip, -1 is the lowest value kept, and the largest int becomes
  // -1 while the one below it stays. The smallest int is written as a subtraction because its
  // digits alone do not fit an int.
  const ClampCase cases[] = {
      {2, 4, 2, 3, 3},  {3, 4, 3, -1, -1}, {4, 4, 0, -2, -1},        {-1, 4, 0, 2147483647, -1},
      {7, 0, 0, 0, 0},  {0, 0, 0, 0, 0},   {9, -1, 9, -2147483647 - 1, -1}, {-3, -1, 0, 2147483646, 2147483646},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " of " << c.dogCount << ", tip " << c.tip);
    GameData g;
    g.SelectedDog = c.selected;
    g.LastTipSeen = c.tip;
    engine::LogCapture log;
    g.ClampIndexes(c.dogCount);
    EXPECT_EQ(g.SelectedDog, c.expectedSelected);
    EXPECT_EQ(g.LastTipSeen, c.expectedTip);
    // One warning for each value that changed: none for 2 of 4 with tip 3, two for 4 of 4 with tip
    // -2.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning),
              static_cast<std::size_t>((g.SelectedDog != c.selected) + (g.LastTipSeen != c.tip)));
  }
}

TEST_F(RecordResetTest, ResetBringsTheSelectedDogIntoTheCatalogue) {
  GameData g = FilledRecord();
  // Past both the record's three dogs and the catalogue's four, so keeping it would leave the
  // record with no selectable dog after the reset.
  g.SelectedDog = 6;
  g.Reset(Catalogue(4));
  EXPECT_EQ(g.SelectedDog, 0);
}

}  // namespace
}  // namespace Data
