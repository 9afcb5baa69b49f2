/*
 * Works out a dog's feeling from three stored numbers and the time since they were refreshed.
 * Current reads the numbers from JSON, Decayed lowers them by the hours passed, and Classify picks
 * the nearest reference point in love, joy and discipline.
 */
#include "server/dog_feelings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace server::feelings {

namespace {

constexpr float kHappyRadius = 33;
constexpr float kDecayPerHour = 1;  // GlobalVariables::amountDecresedByHour
constexpr std::int64_t kSecondsPerHour = 3600;

struct Point {
  int state;  // the game's FeelingStates number
  Feelings at;
};
// DogFeelings::feelingStates but HAPPY, in the enumeration's order.
constexpr std::array<Point, 6> kPoints = {{
    {2, {0, 0, 100}},    // ANXIOUS
    {3, {0, 100, 0}},    // OVEREXCITED
    {4, {-100, 0, 0}},   // SAD
    {6, {100, 0, 0}},    // NAUGHTY
    {7, {0, -100, 0}},   // SAD2
    {8, {0, 0, -100}},   // NAUGHTY2
}};

float Length(Feelings f) { return std::sqrt(f.love * f.love + f.joy * f.joy + f.discipline * f.discipline); }

float Clamp(float v) { return std::clamp(v, -100.0f, 100.0f); }

// Anything but a JSON integer reads as 0, even 5.0.
std::int64_t Whole(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

}  // namespace

Feelings Decayed(std::int64_t love, std::int64_t joy, std::int64_t discipline, std::int64_t refreshSeconds,
                 std::int64_t nowSeconds) {
  // Division drops the started hour: 7199 seconds count as 1. A refresh ahead of now gives 0.
  const std::int64_t hours = std::max<std::int64_t>(0, (nowSeconds - refreshSeconds) / kSecondsPerHour);
  const float decay = static_cast<float>(hours) * kDecayPerHour;
  // The game stores each feeling clamped to -100..100 before it decays.
  auto one = [&](std::int64_t v) { return Clamp(static_cast<float>(std::clamp<std::int64_t>(v, -100, 100)) - decay); };
  return {one(love), one(joy), one(discipline)};
}

Feeling Classify(Feelings f) {
  if (Length(f) <= kHappyRadius) return Feeling::HAPPY;
  int nearest = -1;
  float best = 0;
  for (const Point& p : kPoints) {
    const float d = Length({f.love - p.at.love, f.joy - p.at.joy, f.discipline - p.at.discipline});
    // The strict comparison keeps the earlier point on a tie. At -100 for all three, states 4, 7
    // and 8 are equally far, and 4 (SAD) wins.
    if (nearest < 0 || d < best) {
      nearest = p.state;
      best = d;
    }
  }
  // 7 and 8 have no Feeling value, so they are mapped before the cast.
  if (nearest == 7) return Feeling::SAD;
  if (nearest == 8) return Feeling::NAUGHTY;
  return static_cast<Feeling>(nearest);
}

Feeling Current(const nlohmann::json& dog, std::int64_t nowMs) {
  static const nlohmann::json kNone = nlohmann::json::object();
  const auto it = dog.find("feelings");
  const nlohmann::json& f = it != dog.end() && it->is_object() ? *it : kNone;
  return Classify(Decayed(Whole(f, "love"), Whole(f, "joy"), Whole(f, "discipline"), Whole(f, "timeLastRefresh"),
                          SecondsSinceYearOne(nowMs)));
}

}  // namespace server::feelings
