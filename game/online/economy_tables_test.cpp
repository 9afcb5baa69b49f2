// The backend keeps its own copy of the game's economy tables (it links
// nothing of the game); both must say the same.

#include <gtest/gtest.h>

#include "engine/files/assets.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_manager.h"
#include "server/economy_tables.h"
#include "server/server_limits.h"

namespace {

namespace eco = server::economy;
namespace lim = server::limits;

// The backend's tables count from 0 and the game's are looked up by level from 1, so level 1 is
// compared with backend[0] and level 2 with backend[1].
template <class Table>
void ExpectLevels(const Table& backend, const GlobalVariables::LevelTable& game, const char* name) {
  // The expectations below sit on the same source lines for whichever table is passed, so the
  // trace is what tells a failing table from the others.
  SCOPED_TRACE(name);
  // A fatal failure here leaves this helper but not the calling test, so one table of the wrong
  // size does not hide the state of the tables after it.
  ASSERT_EQ(game.size(), backend.size());
  for (int level = 1; level <= eco::kLevels; ++level) EXPECT_EQ(backend[level - 1], game.at(level)) << level;
}

// An upgrade price belongs to the level being left: backend[0] is the cost of going from level 1
// to level 2. The game's table also has an entry for the last level, which must be present but
// empty because no level follows it.
void ExpectUpgrades(const std::array<std::int64_t, 11>& backend, const GlobalVariables::UpgradeTable& game,
                    const char* name) {
  SCOPED_TRACE(name);
  // An empty game entry below the last level makes value() throw, which GoogleTest reports as a
  // failure of the test.
  for (int level = 1; level < eco::kLevels; ++level) EXPECT_EQ(backend[level - 1], game.at(level).value()) << level;
  EXPECT_FALSE(game.at(eco::kLevels).has_value());
}

TEST(EconomyTables, LevelTablesAgree) {
  ExpectLevels(eco::kPlayerLevelRating, GlobalVariables::PlayerLevelRequirements, "PlayerLevelRequirements");
  // The row is the finishing place less one, so row 0 is first place and row 3 is fourth.
  ExpectLevels(eco::kPlaceBones[0], GlobalVariables::Bonesticks1stPosition, "Bonesticks1stPosition");
  ExpectLevels(eco::kPlaceBones[1], GlobalVariables::Bonesticks2ndPosition, "Bonesticks2ndPosition");
  ExpectLevels(eco::kPlaceBones[2], GlobalVariables::Bonesticks3rdPosition, "Bonesticks3rdPosition");
  ExpectLevels(eco::kPlaceBones[3], GlobalVariables::Bonesticks4thPosition, "Bonesticks4thPosition");
  ExpectLevels(eco::kDailyMatchBones, GlobalVariables::BonesticksDailyLimit, "BonesticksDailyLimit");
  ExpectLevels(eco::kGiftMinCoins, GlobalVariables::GiftMinCoins, "GiftMinCoins");
  ExpectLevels(eco::kGiftMaxCoins, GlobalVariables::GiftMaxCoins, "GiftMaxCoins");
  ExpectLevels(eco::kGiftMinBones, GlobalVariables::GiftMinBones, "GiftMinBones");
  ExpectLevels(eco::kGiftMaxBones, GlobalVariables::GiftMaxBones, "GiftMaxBones");
  ExpectLevels(eco::kGiftMinCards, GlobalVariables::GiftMinCards, "GiftMinCards");
  ExpectLevels(eco::kGiftMaxCards, GlobalVariables::GiftMaxCards, "GiftMaxCards");
  ExpectLevels(eco::kGiftMinDogCards, GlobalVariables::GiftMinDogCards, "GiftMinDogCards");
  ExpectLevels(eco::kGiftMaxDogCards, GlobalVariables::GiftMaxDogCards, "GiftMaxDogCards");
  // Dogs and skills share one backend array for bones and one for cards. Giving them different
  // prices in the game fails one line of a pair until the backend has separate arrays.
  ExpectUpgrades(lim::kNextLevelBones, GlobalVariables::DogNextLevelBonestickRequeriments, "DogNextLevelBones");
  ExpectUpgrades(lim::kNextLevelBones, GlobalVariables::SkillNextLevelBonestickRequeriments, "SkillNextLevelBones");
  ExpectUpgrades(lim::kNextLevelCards, GlobalVariables::DogNextLevelCardRequeriments, "DogNextLevelCards");
  ExpectUpgrades(lim::kNextLevelCards, GlobalVariables::SkillNextLevelCardRequeriments, "SkillNextLevelCards");
}

TEST(EconomyTables, SingleValuesAgree) {
  EXPECT_EQ(eco::kPlaceBonesDefault[0], GlobalVariables::Bonesticks1stPositionDefault);
  EXPECT_EQ(eco::kPlaceBonesDefault[1], GlobalVariables::Bonesticks2ndPositionDefault);
  EXPECT_EQ(eco::kPlaceBonesDefault[2], GlobalVariables::Bonesticks3rdPositionDefault);
  EXPECT_EQ(eco::kPlaceBonesDefault[3], GlobalVariables::Bonesticks4thPositionDefault);
  EXPECT_EQ(eco::kDailyMatchBonesDefault, GlobalVariables::BonesticksDailyLimitDefault);
  EXPECT_EQ(eco::kPlaceRating[0], GlobalVariables::ELO_FirstPosition);
  EXPECT_EQ(eco::kPlaceRating[1], GlobalVariables::ELO_SecondPosition);
  EXPECT_EQ(eco::kPlaceRating[2], GlobalVariables::ELO_ThirdPosition);
  EXPECT_EQ(eco::kPlaceRating[3], GlobalVariables::ELO_FourthPosition);
  // The fourth place's rating is tied to three backend constants: the last place's change above,
  // the starting rating and the smallest accepted change. Altering it in the game means altering
  // them together.
  EXPECT_EQ(eco::kStartRating, GlobalVariables::ELO_FourthPosition);
  EXPECT_EQ(lim::kMinEloChange, GlobalVariables::ELO_FourthPosition);
  // The largest change is the distance between first and fourth place, not first place's own
  // value: with 30 and -10 it would be 40.
  EXPECT_EQ(lim::kMaxEloChange, GlobalVariables::ELO_FirstPosition - GlobalVariables::ELO_FourthPosition);
  EXPECT_EQ(eco::kVictoriesToOpenGift, GlobalVariables::victoriesToOpenGift);
  EXPECT_EQ(eco::kMaxDogLevel, static_cast<int>(GlobalVariables::maxDogLevel));
  EXPECT_EQ(eco::kMaxCarePayout, GlobalVariables::exercise_XP_3);
  EXPECT_EQ(eco::kShopMaxPerItem, Remote::shopMaxPerItem);
  EXPECT_EQ(lim::kShelterSlotsPerDay, Remote::dogShelterRefreshPerDay);
  EXPECT_EQ(lim::kCoinsPerBone, Remote::conversionRate_CoinsToBones);
  // These are the factors of a backend nobody configured. EmbeddedBackend::Start replaces them
  // with the remote settings, falling back on the same Remote constants.
  const eco::AdMultipliers defaults;
  EXPECT_EQ(defaults.foodWater, Remote::rewardedAdMultiplierFoodWater);
  EXPECT_EQ(defaults.exercise, Remote::rewardedAdMultiplierExercise);
  EXPECT_EQ(defaults.wash, Remote::rewardedAdMultiplierWash);
  EXPECT_EQ(defaults.gameplay, Remote::rewardedAdMultiplierGameplay);
}

TEST(EconomyTables, CardNamesLevelsAndPacksAgree) {
  // Equal sizes are required first, because the loop walks the game's entries and would not notice
  // an extra one in the backend.
  ASSERT_EQ(GlobalVariables::DogCards.size(), lim::kDogCards.size());
  for (const auto& [id, name] : GlobalVariables::DogCards) EXPECT_EQ(lim::kDogCards.at(id), name);
  ASSERT_EQ(GlobalVariables::Cards.size(), lim::kSkillCards.size());
  for (const auto& [id, name] : GlobalVariables::Cards) EXPECT_EQ(lim::SkillCardName(id), name);
  ASSERT_EQ(GlobalVariables::CardsLevelUnlocked.size(), eco::kCardUnlockLevel.size());
  for (const auto& [name, level] : GlobalVariables::CardsLevelUnlocked) EXPECT_EQ(eco::CardUnlockLevel(name), level);
  // Both kinds of pack are held against the one backend list, by position, so that list must
  // follow the order in which the game's tables iterate.
  for (const auto* packs : {&GlobalVariables::PackDogCards, &GlobalVariables::PackSkillCards}) {
    ASSERT_EQ(packs->size(), eco::kCardPacks.size());
    std::size_t i = 0;
    for (const auto& [cards, bones] : *packs) {
      EXPECT_EQ(eco::kCardPacks[i].cards, cards);
      EXPECT_EQ(eco::kCardPacks[i].bones, bones);
      ++i;
    }
  }
}

TEST(EconomyTables, TheBackendsPlayerLevelIsTheGames) {
  // Neighbours such as 299 and 300 show an off-by-one at a level boundary, while -18 and 100000
  // try a negative and a very large rating.
  for (std::int64_t rating : {-18, 0, 299, 300, 1599, 1600, 3999, 4000, 100000})
    EXPECT_EQ(eco::PlayerLevel(rating), Net::GameSparksManager::EvaluatePlayerLevel(rating)) << rating;
}

TEST(EconomyTables, TheIntrosRegistrationBonesAreTheBackendsOnce) {
  // The intro's value is authored; the backend grants exactly this once per account.
  const auto intro = engine::Assets::LoadJson("Tutorial/Intro");
  ASSERT_TRUE(intro);
  // A missing key reads as -1 and so fails against a real grant instead of passing unnoticed.
  EXPECT_EQ(intro->value("softCoinToGiveOnRegistration", -1), eco::kRegistrationBones);
}

TEST(EconomyTables, TheGiftsAuthoredCountsAreTheBackends) {
  // The backend checks a loot box against them: a gift drawn with others is refused.
  const auto gift = engine::Assets::LoadJson("Care/Gift");
  ASSERT_TRUE(gift);
  EXPECT_EQ(gift->value("maxDogDifferentCards", -1), eco::kGiftMaxDogCodes);
  EXPECT_EQ(gift->value("maxDifferentCards", -1), eco::kGiftMaxSkillCodes);
  EXPECT_EQ(gift->value("minDogCardsToAdd", -1), eco::kGiftMinDogCardsToAdd);
  EXPECT_EQ(gift->value("minCardsToAdd", -1), eco::kGiftMinCardsToAdd);
}

}  // namespace
