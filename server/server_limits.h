#pragma once
// What one request may carry, what one event may give or must cost as far as
// the game's own tuning tables allow, and how many sign-ins a network address
// may make. The backend keeps its own copy of the tables so that it never
// takes a client's amounts on trust; each value names the game table it
// mirrors. Change them together with the game's tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "wire/player_name.h"

namespace server::limits {

// --- What one request may carry; anything larger is refused before the
// request reaches the store. ---
// The whole request: its text, or the sum of its texts and keys.
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024;
// Any one text (the longest is a games-services authorisation code).
inline constexpr std::size_t kMaxTextBytes = 4096;
// Objects and lists inside objects and lists.
inline constexpr int kMaxRequestDepth = 8;
// Text fields of their own.
inline constexpr std::size_t kMaxDeviceIdBytes = 128;
inline constexpr std::size_t kMaxUserNameBytes = 64;
inline constexpr std::size_t kMaxPasswordBytes = 128;
inline constexpr std::size_t kMaxDisplayNameBytes = wire::kMaxNameBytes;
inline constexpr std::size_t kMaxRedirectUriBytes = 2048;
inline constexpr std::size_t kMaxDogNameBytes = wire::kMaxNameBytes;
inline constexpr std::size_t kMaxLootboxBytes = 2048;
// A virtual good's short code; a vendor's signed text and its signature.
inline constexpr std::size_t kMaxShortCodeBytes = 64;
inline constexpr std::size_t kMaxSignedDataBytes = 2048;
inline constexpr std::size_t kMaxSignatureBytes = 256;
// One account as stored: its card counts and script data together.
inline constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// --- Sign-ins per network address (an IPv6 one by its /64), for a network
// server's callers; the defaults of SignInLimits. A burst, then a steady rate;
// an address behind which a whole school or a carrier's NAT plays stays under them. ---
// New accounts: a phone makes one when the game is first installed, so a class installing at once fits the burst.
inline constexpr double kNewAccountsBurst = 60;
// And then one every 30 s, far above the installs of one address.
inline constexpr double kNewAccountsPerSecond = 1.0 / 30;
// Sign-ins of any kind: the game signs in once a start and again when its session has ended.
inline constexpr double kSignInsBurst = 120;
// And then two a second, which no address of players reaches.
inline constexpr double kSignInsPerSecond = 2;

// The client reads most whole numbers of the record (ids, levels, counters,
// card counts) as 32-bit: the backend keeps them in that range.
inline constexpr std::int64_t kMinClientInt = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t kMaxClientInt = std::numeric_limits<std::int32_t>::max();

// GlobalVariables::DogCards: dog id -> card currency.
inline constexpr std::array<std::string_view, 4> kDogCards = {"DOG_0000", "DOG_0001", "DOG_0002",
                                                               "DOG_0003"};

// GlobalVariables::Cards: skill card id -> card currency.
struct SkillCard {
  int id;
  std::string_view name;
};
inline constexpr std::array<SkillCard, 4> kSkillCards = {
    {{0, "SKILL_0000"}, {1, "SKILL_0001"}, {6, "SKILL_0006"}, {7, "SKILL_0007"}}};

// GlobalVariables::maxDogLevel; dogs and cards start at level 1.
inline constexpr int kMaxLevel = 12;

// Costs of the next level by current level 1..11 (level 12 has none):
// DogNextLevelBonestickRequeriments / SkillNextLevelBonestickRequeriments and
// DogNextLevelCardRequeriments / SkillNextLevelCardRequeriments (equal tables).
inline constexpr std::array<std::int64_t, 11> kNextLevelBones = {100,  200,  400,   800,   2000,  4000,
                                                                 8000, 12000, 20000, 50000, 100000};
inline constexpr std::array<std::int64_t, 11> kNextLevelCards = {2,   4,   10,   50,   100, 200,
                                                                 400, 800, 1000, 2000, 5000};

// GlobalVariables::ELO_FourthPosition (-18, booked at a match start) and
// ELO_FirstPosition - ELO_FourthPosition (38, booked by the results screen).
inline constexpr std::int64_t kMinEloChange = -18;
inline constexpr std::int64_t kMaxEloChange = 38;

// The most bones one grant can carry: one match's pay at player level 12
// (BonesticksDailyLimit 1600) plus its rewarded-ad bonus of twice that
// (Remote::rewardedAdMultiplierGameplay 2), rounded up for the bonesticks
// picked up in the match and the registration gift of the first tutorial.
inline constexpr std::int64_t kMaxSoftCoinGrant = 5000;
// The most coins one grant carries: the home screen's coin grant of 50..149.
inline constexpr std::int64_t kMaxHardCoinGrant = 149;
// The most cards one grant carries: the gift tutorial tops a dog up to its next
// level's card requirement, at most DogNextLevelCardRequeriments[11] (5000).
inline constexpr std::int64_t kMaxCardGrant = 5000;

// Shop card packs (PackDogCards / PackSkillCards): every pack costs 200 bones
// a card; the largest holds 100 cards.
inline constexpr std::int64_t kShopBonesPerCard = 200;
inline constexpr std::int64_t kShopMaxCards = 100;

// Remote::conversionRate_CoinsToBones: coins per missing bone (a 32-bit float,
// rounded up per conversion). The most bones one conversion buys is the
// largest single price of the tables, DogNextLevelBonestickRequeriments[11].
inline constexpr float kCoinsPerBone = 0.059988003f;
inline constexpr std::int64_t kMaxConvertedBones = 100000;

// Daily gift (GiftMaxCoins 1, GiftMaxBones up to 30 by dog level; a happy dog
// doubles both). Cards: a draw counts at most 2 of each kind (GiftMaxDogCards,
// GiftMaxCards, and DogNextLevelCardRequeriments[1] before the gift tutorial),
// doubled for a happy dog, with room for the editor-set amount a card code
// brings when it first enters the gift.
inline constexpr std::int64_t kLootboxMaxCoins = 2;
inline constexpr std::int64_t kLootboxMaxBones = 60;
inline constexpr std::int64_t kLootboxMaxDogCards = 10;
inline constexpr std::int64_t kLootboxMaxSkillCards = 10;

// Remote::dogShelterRefreshPerDay: rotation slots per day.
inline constexpr int kShelterSlotsPerDay = 8;

// Places of a match (1st to 4th) and how many recent places are kept.
inline constexpr int kMaxMatchPlace = 4;
inline constexpr std::size_t kLastMatchesKept = 5;

inline bool IsDogId(std::int64_t id) { return id >= 0 && id < static_cast<std::int64_t>(kDogCards.size()); }

inline std::optional<std::string_view> SkillCardName(std::int64_t id) {
  for (const auto& card : kSkillCards)
    if (card.id == id) return card.name;
  return std::nullopt;
}

inline bool IsDogCardName(std::string_view name) {
  for (auto n : kDogCards)
    if (n == name) return true;
  return false;
}

inline bool IsSkillCardName(std::string_view name) {
  for (const auto& card : kSkillCards)
    if (card.name == name) return true;
  return false;
}

inline bool IsCardName(std::string_view name) { return IsDogCardName(name) || IsSkillCardName(name); }

}  // namespace server::limits
