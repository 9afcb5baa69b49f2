#pragma once
// The backend's own reading of a dog's feeling, from the feelings it stored
// (UPDATE_DOG_FEELINGS) and its own clock: the game's DogFeelings decay and
// classing, copied here because the backend links nothing of the game. A
// test of the game checks that both read every case alike; change them
// together.

#include <cstdint>

#include <nlohmann/json.hpp>

namespace server::feelings {

// DogFeelings::FeelingStates, as the classing can give them.
enum class Feeling { HAPPY = 0, ANXIOUS = 2, OVEREXCITED = 3, SAD = 4, NAUGHTY = 6 };

struct Feelings {
  float love = 0, joy = 0, discipline = 0;
};

// Each feeling lowered by one point per whole hour since refreshSeconds
// (seconds since 0001-01-01, the hour's start the client sent), never
// raised by a refresh ahead of now, and kept within -100..100.
Feelings Decayed(std::int64_t love, std::int64_t joy, std::int64_t discipline, std::int64_t refreshSeconds,
                 std::int64_t nowSeconds);

// HAPPY within 33 of zero, else the nearest reference point (first of
// equals by the enumeration's order), its second points read as SAD and NAUGHTY.
Feeling Classify(Feelings f);

// A stored dog's feeling now (nowMs: the backend's clock, milliseconds
// since 1970). A dog without stored feelings reads as feelings of 0 never
// refreshed, as the game's record starts them.
Feeling Current(const nlohmann::json& dog, std::int64_t nowMs);

// Seconds since 0001-01-01 of a time in milliseconds since 1970.
inline constexpr std::int64_t kUnixEpochSeconds = 62135596800;
inline std::int64_t SecondsSinceYearOne(std::int64_t nowMs) {
  return kUnixEpochSeconds + (nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000);
}

}  // namespace server::feelings
