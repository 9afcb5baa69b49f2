/*
 * Pins the compiled tables and single values to fixed numbers, so that an accidental edit of the
 * tuning data fails here. The level and upgrade tables are checked for their shape as well as for
 * sample values. The expected numbers are written out a second time instead of being derived, so a
 * deliberate change to a tested value must be made in both places. The tests only read the shared
 * statics and need no order among themselves.
 */
#include "game/foundation/global_variables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds the table by reference, so a case must name an object that outlives it, as the static
// tables do.
struct LevelTableCase {
  const char* name;
  const GlobalVariables::LevelTable& table;
  int level1;
  int level12;
};

TEST(GlobalVariablesTest, LevelTablesHoldTwelveLevelsWithTheirEnds) {
  const LevelTableCase cases[] = {
      {"PlayerLevelRequirements", GlobalVariables::PlayerLevelRequirements, 0, 4000},
      {"Bonesticks1stPosition", GlobalVariables::Bonesticks1stPosition, 40, 80},
      {"Bonesticks2ndPosition", GlobalVariables::Bonesticks2ndPosition, 26, 53},
      {"Bonesticks3rdPosition", GlobalVariables::Bonesticks3rdPosition, 14, 27},
      {"Bonesticks4thPosition", GlobalVariables::Bonesticks4thPosition, 1, 1},
      {"BonesticksDailyLimit", GlobalVariables::BonesticksDailyLimit, 800, 1600},
      {"GiftMinCoins", GlobalVariables::GiftMinCoins, 1, 1},
      {"GiftMaxCoins", GlobalVariables::GiftMaxCoins, 1, 1},
      {"GiftMinBones", GlobalVariables::GiftMinBones, 10, 10},
      {"GiftMaxBones", GlobalVariables::GiftMaxBones, 15, 30},
      {"GiftMinCards", GlobalVariables::GiftMinCards, 1, 2},
      {"GiftMaxCards", GlobalVariables::GiftMaxCards, 1, 2},
      {"GiftMinDogCards", GlobalVariables::GiftMinDogCards, 1, 1},
      {"GiftMaxDogCards", GlobalVariables::GiftMaxDogCards, 1, 2},
  };
  for (const auto& c : cases) {
    // Adds the table's name to failure messages in this pass, since the checks are the same for
    // each table.
    SCOPED_TRACE(c.name);
    // Ends the test when the size is wrong: begin() and rbegin() below must not be dereferenced on
    // an empty table.
    ASSERT_EQ(c.table.size(), 12u);
    EXPECT_EQ(c.table.begin()->first, 1);
    // Map keys are unique and sorted, so twelve whole-number keys running from 1 to 12 leave no
    // room for a gap.
    EXPECT_EQ(c.table.rbegin()->first, 12);
    // An optional equals a plain int only when it holds that value, so a missing key fails here
    // too.
    EXPECT_EQ(GlobalVariables::TryGetValue(c.table, 1), c.level1);
    EXPECT_EQ(GlobalVariables::TryGetValue(c.table, 12), c.level12);
    EXPECT_EQ(GlobalVariables::TryGetValue(c.table, 0), std::nullopt);
    EXPECT_EQ(GlobalVariables::TryGetValue(c.table, 13), std::nullopt);
  }
}

// The first test sees only the values of levels 1 and 12, so this one samples the inside, partly
// on both sides of a step: GiftMinCards goes from 1 to 2 between levels 2 and 3, GiftMaxDogCards
// between 8 and 9.
TEST(GlobalVariablesTest, MiddleLevelsOfTheTables) {
  EXPECT_EQ(GlobalVariables::PlayerLevelRequirements.at(6), 1600);
  EXPECT_EQ(GlobalVariables::Bonesticks1stPosition.at(11), 70);
  EXPECT_EQ(GlobalVariables::Bonesticks2ndPosition.at(11), 46);
  EXPECT_EQ(GlobalVariables::BonesticksDailyLimit.at(7), 1160);
  EXPECT_EQ(GlobalVariables::GiftMaxBones.at(11), 25);
  EXPECT_EQ(GlobalVariables::GiftMinCards.at(2), 1);
  EXPECT_EQ(GlobalVariables::GiftMinCards.at(3), 2);
  EXPECT_EQ(GlobalVariables::GiftMaxCards.at(2), 2);
  EXPECT_EQ(GlobalVariables::GiftMaxDogCards.at(8), 1);
  EXPECT_EQ(GlobalVariables::GiftMaxDogCards.at(9), 2);
}

TEST(GlobalVariablesTest, UpgradeTablesEndWithAKeyWithoutValue) {
  const GlobalVariables::UpgradeTable* tables[] = {
      &GlobalVariables::DogNextLevelBonestickRequeriments, &GlobalVariables::SkillNextLevelBonestickRequeriments,
      &GlobalVariables::DogNextLevelCardRequeriments, &GlobalVariables::SkillNextLevelCardRequeriments};
  for (const auto* table : tables) {
    ASSERT_EQ(table->size(), 12u);
    // The result is an optional inside an optional: the outer one tells whether the key exists,
    // the inner one whether it has a cost. Level 12 has the outer without the inner; 13 lacks even
    // the outer.
    const auto atTwelve = GlobalVariables::TryGetValue(*table, 12);
    ASSERT_TRUE(atTwelve.has_value()) << "level 12 has its key";
    EXPECT_FALSE(atTwelve->has_value()) << "and no next level";
    EXPECT_FALSE(GlobalVariables::TryGetValue(*table, 13).has_value());
    for (int level = 1; level <= 11; ++level) EXPECT_TRUE(table->at(level).has_value()) << level;
  }
  EXPECT_EQ(GlobalVariables::DogNextLevelBonestickRequeriments.at(1), 100);
  EXPECT_EQ(GlobalVariables::SkillNextLevelBonestickRequeriments.at(11), 100000);
  EXPECT_EQ(GlobalVariables::DogNextLevelCardRequeriments.at(1), 2);
  EXPECT_EQ(GlobalVariables::SkillNextLevelCardRequeriments.at(11), 5000);
  EXPECT_EQ(GlobalVariables::DogNextLevelCardRequeriments.at(9), 1000);
}

TEST(GlobalVariablesTest, NameTables) {
  using Cards = std::vector<std::pair<int, std::string>>;
  // Copying the map into a vector compares ids, names and count in one go; the map's key order
  // fixes the order of the expected list.
  EXPECT_EQ(Cards(GlobalVariables::Cards.begin(), GlobalVariables::Cards.end()),
            (Cards{{0, "SKILL_0000"}, {1, "SKILL_0001"}, {6, "SKILL_0006"}, {7, "SKILL_0007"}}));
  EXPECT_EQ(Cards(GlobalVariables::DogCards.begin(), GlobalVariables::DogCards.end()),
            (Cards{{0, "DOG_0000"}, {1, "DOG_0001"}, {2, "DOG_0002"}, {3, "DOG_0003"}}));
  EXPECT_EQ(GlobalVariables::CardsLevelUnlocked.at("SKILL_0000"), 20);
  EXPECT_EQ(GlobalVariables::CardsLevelUnlocked.at("SKILL_0001"), 1);
  EXPECT_EQ(GlobalVariables::CardsLevelUnlocked.at("SKILL_0006"), 20);
  EXPECT_EQ(GlobalVariables::CardsLevelUnlocked.at("SKILL_0007"), 1);
  // Id 2 lies in the gap between 1 and 6, so it must give nothing.
  EXPECT_EQ(GlobalVariables::TryGetValue(GlobalVariables::Cards, 2), std::nullopt);
  for (const char* map : {"Gameplayv5", "Gameplayv6", "Gameplayv7", "Gameplayv7_Winter"})
    EXPECT_EQ(GlobalVariables::MapNames.at(map), "VANILLA_SQUARE") << map;
  EXPECT_EQ(GlobalVariables::MapNames.size(), 4u);
  using Packs = std::vector<std::pair<int, int>>;
  const Packs packs{{1, 200}, {4, 800}, {10, 2000}, {40, 8000}, {100, 20000}};
  EXPECT_EQ(Packs(GlobalVariables::PackDogCards.begin(), GlobalVariables::PackDogCards.end()), packs);
  EXPECT_EQ(Packs(GlobalVariables::PackSkillCards.begin(), GlobalVariables::PackSkillCards.end()), packs);
}

TEST(GlobalVariablesTest, SingleValues) {
  EXPECT_EQ(GlobalVariables::tutorialAdoptionCost, 2500);
  EXPECT_FLOAT_EQ(GlobalVariables::ai_SoloRival_Position4, -0.02f);
  EXPECT_FLOAT_EQ(GlobalVariables::feelRandomMaxMultiplier, 2.1f);
  EXPECT_EQ(GlobalVariables::feelTouchesToWakeUpMin, 3);
  EXPECT_EQ(GlobalVariables::feelTouchesToWakeUpMax, 8);
  // These four hours are writable, so the checks hold only while nothing in the same test process
  // has changed them.
  EXPECT_EQ(GlobalVariables::hoursHungry, 12);
  EXPECT_EQ(GlobalVariables::hoursThirsty, 12);
  EXPECT_EQ(GlobalVariables::hoursDirty, 36);
  EXPECT_EQ(GlobalVariables::hoursOutOfFit, 24);
  EXPECT_EQ(GlobalVariables::ELO_ThirdPosition, -9);
  EXPECT_EQ(GlobalVariables::ELO_FourthPosition, -18);
  EXPECT_EQ(GlobalVariables::LastTimeOpenFourthReminderHours, 720);
  EXPECT_STREQ(GlobalVariables::Skill_Param_Name_Radius, "TRICK_PARAMETER_RADIUS");
  EXPECT_EQ(GlobalVariables::BonesticksDailyLimitDefault, 800);
}

TEST(RemoteTest, CompiledDefaults) {
  EXPECT_EQ(Remote::publishedVersion, "");
  EXPECT_EQ(Remote::previewVersion, "");
  EXPECT_EQ(Remote::interstitial_Count_Min, 5);
  EXPECT_EQ(Remote::interstitial_Count_Max, 10);
  EXPECT_EQ(Remote::rewarded_EndGame_Count_Min, 5);
  EXPECT_EQ(Remote::rewarded_EndGame_Count_Max, 15);
  EXPECT_EQ(Remote::dogShelterRefreshPerDay, 8);
  EXPECT_EQ(Remote::shopDogCardCost, 75);
  EXPECT_EQ(Remote::shopSkillCardCost, 100);
  EXPECT_EQ(Remote::shopMultiplyFactor, 2);
  EXPECT_EQ(Remote::shopMaxPerItem, 1);
  EXPECT_EQ(Remote::rewardedAdMultiplierFoodWater, 5);
  EXPECT_EQ(Remote::rewardedAdMultiplierExercise, 2);
  EXPECT_EQ(Remote::rewardedAdMultiplierWash, 3);
  EXPECT_EQ(Remote::rewardedAdMultiplierGameplay, 2);
}

TEST(RemoteTest, ConversionRateIsTheFloatNearestItsDecimal) {
  // Compared with EXPECT_EQ because EXPECT_FLOAT_EQ would also accept neighbouring floats.
  EXPECT_EQ(Remote::conversionRate_CoinsToBones, static_cast<float>(0.059988003));
  // Keeps the rate from being rounded to 0.06: over 10000 units that would turn about 599.88 into
  // 600.
  EXPECT_NE(Remote::conversionRate_CoinsToBones, 0.06f);
}

}  // namespace
