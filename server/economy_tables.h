#pragma once
// The game's economy tables as the backend keeps them: what a match pays,
// what a gift may hold, what a level and a card pack cost, what a rewarded ad
// multiplies. The backend never takes an amount from a client on trust; it
// computes each from here. Every value names the game table it mirrors
// (GlobalVariables, Remote); a test of the game checks that both agree, so
// change them together. Values marked "ours" are authored values the game's
// editor sets, kept here for the backend.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "server/server_limits.h"

namespace server::economy {

inline constexpr int kLevels = 12;

// GlobalVariables::PlayerLevelRequirements: player level 1..12 -> rating needed.
inline constexpr std::array<std::int64_t, kLevels> kPlayerLevelRating = {0,    300,  600,  900,  1200, 1600,
                                                                         2000, 2400, 2800, 3200, 3600, 4000};

// The player level of a rating: the last level whose requirement the rating
// reaches, walking the table in order.
inline int PlayerLevel(std::int64_t rating) {
  int level = 1;
  for (int i = 0; i < kLevels; ++i) {
    if (kPlayerLevelRating[i] > rating) break;
    level = i + 1;
  }
  return level;
}

// A value of a table by level 1..12; the fallback outside it.
inline std::int64_t ByLevel(const std::array<std::int64_t, kLevels>& table, std::int64_t level,
                            std::int64_t fallback) {
  return level >= 1 && level <= kLevels ? table[level - 1] : fallback;
}

// Match pay by place 1..4 and player level: Bonesticks1stPosition ..
// Bonesticks4thPosition, with their defaults for a level without an entry.
inline constexpr std::array<std::array<std::int64_t, kLevels>, 4> kPlaceBones = {{
    {40, 43, 46, 49, 52, 55, 58, 61, 64, 67, 70, 80},
    {26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 53},
    {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 27},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
}};
inline constexpr std::array<std::int64_t, 4> kPlaceBonesDefault = {10, 4, 1, 1};
// BonesticksDailyLimit and BonesticksDailyLimitDefault: match bones a day.
inline constexpr std::array<std::int64_t, kLevels> kDailyMatchBones = {800,  860,  920,  980,  1040, 1100,
                                                                       1160, 1220, 1280, 1340, 1400, 1600};
inline constexpr std::int64_t kDailyMatchBonesDefault = 800;
// ELO_FirstPosition .. ELO_FourthPosition: the rating change of each place.
// The fourth place's is booked when the match starts.
inline constexpr std::array<std::int64_t, 4> kPlaceRating = {20, 10, -9, -18};
inline constexpr std::int64_t kStartRating = -18;

// The most bonesticks one player can be reported to have picked up in one
// match; a report beyond it is refused.
inline constexpr std::int64_t kMaxMatchBonesticks = 1000;

// GlobalVariables::victoriesToOpenGift.
inline constexpr std::int64_t kVictoriesToOpenGift = 3;

// The gift tables by dog level: GiftMinCoins, GiftMaxCoins, GiftMinBones,
// GiftMaxBones, GiftMinCards, GiftMaxCards, GiftMinDogCards, GiftMaxDogCards.
inline constexpr std::array<std::int64_t, kLevels> kGiftMinCoins = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr std::array<std::int64_t, kLevels> kGiftMaxCoins = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr std::array<std::int64_t, kLevels> kGiftMinBones = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
inline constexpr std::array<std::int64_t, kLevels> kGiftMaxBones = {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30};
inline constexpr std::array<std::int64_t, kLevels> kGiftMinCards = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
inline constexpr std::array<std::int64_t, kLevels> kGiftMaxCards = {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
inline constexpr std::array<std::int64_t, kLevels> kGiftMinDogCards = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr std::array<std::int64_t, kLevels> kGiftMaxDogCards = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
// The gift's editor values (ours): the most different dog and skill card codes
// in one gift, and the cards a code brings when it first enters the gift.
inline constexpr std::int64_t kGiftMaxDogCodes = 2;
inline constexpr std::int64_t kGiftMaxSkillCodes = 2;
inline constexpr std::int64_t kGiftMinDogCardsToAdd = 1;
inline constexpr std::int64_t kGiftMinCardsToAdd = 1;

// GlobalVariables::CardsLevelUnlocked: the player level that opens each skill card.
struct CardLevel {
  std::string_view name;
  int level;
};
inline constexpr std::array<CardLevel, 4> kCardUnlockLevel = {
    {{"SKILL_0000", 20}, {"SKILL_0001", 1}, {"SKILL_0006", 20}, {"SKILL_0007", 1}}};

// The level that opens a skill card; nothing for an unknown name.
inline std::optional<int> CardUnlockLevel(std::string_view name) {
  for (const auto& c : kCardUnlockLevel)
    if (c.name == name) return c.level;
  return std::nullopt;
}

// The last levels: GlobalVariables::maxDogLevel for dogs; a skill card never
// passes level 10.
inline constexpr std::int64_t kMaxDogLevel = limits::kMaxLevel;
inline constexpr std::int64_t kMaxSkillLevel = 10;

// PackDogCards / PackSkillCards (equal tables): cards -> bones, in order.
struct Pack {
  std::int64_t cards;
  std::int64_t bones;
};
inline constexpr std::array<Pack, 5> kCardPacks = {{{1, 200}, {4, 800}, {10, 2000}, {40, 8000}, {100, 20000}}};

// The pack the shop offers a card of this level: the last pack, walking in
// order, whose size is below the next level's requirement. Nothing at the
// last level (no requirement) or when no pack fits.
inline std::optional<Pack> ShopPack(std::int64_t level) {
  if (level < 1 || level >= limits::kMaxLevel) return std::nullopt;
  const std::int64_t requirement = limits::kNextLevelCards[level - 1];
  std::optional<Pack> pack;
  for (const auto& p : kCardPacks)
    if (p.cards < requirement) pack = p;
  return pack;
}

// Remote::shopMaxPerItem: purchases of each card offer per rotation slot.
inline constexpr std::int64_t kShopMaxPerItem = 1;

// The rewarded-ad bonus factors (Remote::rewardedAdMultiplier*), as the
// remote settings give them; these are their compiled defaults.
struct AdMultipliers {
  std::int64_t foodWater = 5;
  std::int64_t exercise = 2;
  std::int64_t wash = 3;
  std::int64_t gameplay = 2;
};
// The largest factor the backend accepts from the settings.
inline constexpr std::int64_t kMaxAdMultiplier = 20;

// Care payouts: the most one soft-coin popup pays (exercise_XP_3), the care
// bones one account may earn between two of its care reports (ours: the most
// one sitting pays, an exercise's three fetches of exercise_XP_3; a wash
// pays 7, food and water 1) and in a server day (ours).
inline constexpr std::int64_t kMaxCarePayout = 3;
inline constexpr std::int64_t kCareBonesPerReport = 9;
inline constexpr std::int64_t kCareBonesPerDay = 90;

// The first tutorial's registration gift (its editor value, ours).
inline constexpr std::int64_t kRegistrationBones = 300;

// The bones of the next dog level; nothing at the last level.
inline std::optional<std::int64_t> NextLevelBones(std::int64_t level) {
  if (level < 1 || level >= limits::kMaxLevel) return std::nullopt;
  return limits::kNextLevelBones[level - 1];
}
inline std::optional<std::int64_t> NextLevelCards(std::int64_t level) {
  if (level < 1 || level >= limits::kMaxLevel) return std::nullopt;
  return limits::kNextLevelCards[level - 1];
}

// Milliseconds of one day; the server's calendar day of a time.
inline constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
inline std::int64_t ServerDay(std::int64_t nowMs) { return nowMs >= 0 ? nowMs / kDayMs : (nowMs - kDayMs + 1) / kDayMs; }

}  // namespace server::economy
