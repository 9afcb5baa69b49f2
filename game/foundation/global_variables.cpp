/*
 * Defines the name, card pack and per-level tables that the class declares as static const maps.
 * Two helpers turn a bare list of numbers into a map keyed from level 1, so a number's place in
 * its list is its level. The tables are filled during static initialisation, in the order written
 * here, so static initialisers in other source files cannot count on them.
 */
#include "game/foundation/global_variables.h"

namespace {

// Twelve values for the levels 1 to 12.
GlobalVariables::LevelTable Levels(std::initializer_list<int> values) {
  GlobalVariables::LevelTable table;
  int level = 1;
  for (int v : values) table.emplace(level++, v);
  return table;
}

// Eleven costs for the levels 1 to 11; level 12 has none.
GlobalVariables::UpgradeTable Upgrades(std::initializer_list<int> costs) {
  GlobalVariables::UpgradeTable table;
  int level = 1;
  for (int c : costs) table.emplace(level++, c);
  // The loop leaves level one past the last cost: after eleven costs it is 12, and that key gets
  // no value. A lookup can then tell the top level (key without value) from an unknown one (no
  // key).
  table.emplace(level, std::nullopt);
  return table;
}

// Each value is 200 times its key, as in 40 * 200 = 8000. This must stand above PackDogCards and
// PackSkillCards, which copy it while the file's statics are built in order.
const std::map<int, int> kCardPacks{{1, 200}, {4, 800}, {10, 2000}, {40, 8000}, {100, 20000}};

}  // namespace

const std::map<std::string, std::string, std::less<>> GlobalVariables::MapNames{
    {"Gameplayv5", "VANILLA_SQUARE"},
    {"Gameplayv6", "VANILLA_SQUARE"},
    {"Gameplayv7", "VANILLA_SQUARE"},
    {"Gameplayv7_Winter", "VANILLA_SQUARE"},
};
// The ids have a gap from 2 to 5, so walk the map rather than count up to its size.
const std::map<int, std::string> GlobalVariables::Cards{
    {0, "SKILL_0000"}, {1, "SKILL_0001"}, {6, "SKILL_0006"}, {7, "SKILL_0007"}};
// Keyed by the names in Cards, so an id takes two lookups: 6 gives SKILL_0006, which gives 20.
const std::map<std::string, int, std::less<>> GlobalVariables::CardsLevelUnlocked{
    {"SKILL_0000", 20}, {"SKILL_0001", 1}, {"SKILL_0006", 20}, {"SKILL_0007", 1}};
const std::map<int, std::string> GlobalVariables::DogCards{
    {0, "DOG_0000"}, {1, "DOG_0001"}, {2, "DOG_0002"}, {3, "DOG_0003"}};
const std::map<int, int> GlobalVariables::PackDogCards = kCardPacks;
const std::map<int, int> GlobalVariables::PackSkillCards = kCardPacks;

const GlobalVariables::LevelTable GlobalVariables::PlayerLevelRequirements =
    Levels({0, 300, 600, 900, 1200, 1600, 2000, 2400, 2800, 3200, 3600, 4000});
const GlobalVariables::LevelTable GlobalVariables::Bonesticks1stPosition =
    Levels({40, 43, 46, 49, 52, 55, 58, 61, 64, 67, 70, 80});
const GlobalVariables::LevelTable GlobalVariables::Bonesticks2ndPosition =
    Levels({26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 53});
const GlobalVariables::LevelTable GlobalVariables::Bonesticks3rdPosition =
    Levels({14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 27});
const GlobalVariables::LevelTable GlobalVariables::Bonesticks4thPosition =
    Levels({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
const GlobalVariables::LevelTable GlobalVariables::BonesticksDailyLimit =
    Levels({800, 860, 920, 980, 1040, 1100, 1160, 1220, 1280, 1340, 1400, 1600});
const GlobalVariables::LevelTable GlobalVariables::GiftMinCoins = Levels({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
const GlobalVariables::LevelTable GlobalVariables::GiftMaxCoins = Levels({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
const GlobalVariables::LevelTable GlobalVariables::GiftMinBones =
    Levels({10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
const GlobalVariables::LevelTable GlobalVariables::GiftMaxBones =
    Levels({15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30});
// Keep each minimum at or below the maximum of the same level: level 2 has 1 to 2, level 3 has 2
// to 2.
const GlobalVariables::LevelTable GlobalVariables::GiftMinCards = Levels({1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
const GlobalVariables::LevelTable GlobalVariables::GiftMaxCards = Levels({1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
const GlobalVariables::LevelTable GlobalVariables::GiftMinDogCards =
    Levels({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
const GlobalVariables::LevelTable GlobalVariables::GiftMaxDogCards =
    Levels({1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2});

// Read with the current level: going from 5 to 6 costs 2000, the fifth number.
const GlobalVariables::UpgradeTable GlobalVariables::DogNextLevelBonestickRequeriments =
    Upgrades({100, 200, 400, 800, 2000, 4000, 8000, 12000, 20000, 50000, 100000});
const GlobalVariables::UpgradeTable GlobalVariables::SkillNextLevelBonestickRequeriments =
    Upgrades({100, 200, 400, 800, 2000, 4000, 8000, 12000, 20000, 50000, 100000});
const GlobalVariables::UpgradeTable GlobalVariables::DogNextLevelCardRequeriments =
    Upgrades({2, 4, 10, 50, 100, 200, 400, 800, 1000, 2000, 5000});
const GlobalVariables::UpgradeTable GlobalVariables::SkillNextLevelCardRequeriments =
    Upgrades({2, 4, 10, 50, 100, 200, 400, 800, 1000, 2000, 5000});
