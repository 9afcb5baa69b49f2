/*
 * Turns stored love, joy and discipline into a current state. The values first decay by whole
 * backend hours, then the resulting point is classed by its distance to fixed reference points.
 * Sleep is judged separately, from the device's local clock.
 */
#include "game/foundation/dog_feelings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/foundation/backend_clock.h"
#include "game/foundation/global_variables.h"

namespace {

constexpr float kHappyRadius = 33;

float Length(engine::Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float Distance(engine::Vector3 a, engine::Vector3 b) {
  return Length(engine::Vector3{a.x - b.x, a.y - b.y, a.z - b.z});
}

float ClampFeeling(float v) { return std::clamp(v, -100.0f, 100.0f); }

}  // namespace

// SAD and NAUGHTY each have a second point, which GetCurrentFeeling folds into the first.
const std::map<DogFeelings::FeelingStates, engine::Vector3> DogFeelings::feelingStates{
    {FeelingStates::HAPPY, {0, 0, 0}},      {FeelingStates::NAUGHTY, {100, 0, 0}},
    {FeelingStates::SAD, {-100, 0, 0}},     {FeelingStates::OVEREXCITED, {0, 100, 0}},
    {FeelingStates::SAD2, {0, -100, 0}},    {FeelingStates::ANXIOUS, {0, 0, 100}},
    {FeelingStates::NAUGHTY2, {0, 0, -100}},
};

engine::Vector3 DogFeelings::GetVector3Feelings() const {
  const Zelvo::TimeSpan since = Data::BackendTimeNow() - timeLastRefresh;
  // Before the backend clock's first reading "now" lies in year 1; a
  // refresh time ahead of now must not raise the feelings.
  const std::int64_t hours = std::max<std::int64_t>(0, since.Ticks() / Zelvo::TimeSpan::TicksPerHour);
  // Partial hours do not count: 10.9 hours give 10 steps.
  const float decay = static_cast<float>(hours) * GlobalVariables::amountDecresedByHour;
  return engine::Vector3{ClampFeeling(static_cast<float>(love) - decay),
                         ClampFeeling(static_cast<float>(joy) - decay),
                         ClampFeeling(static_cast<float>(discipline) - decay)};
}

DogFeelings::FeelingStates DogFeelings::GetCurrentFeeling(engine::Vector3 feelings) {
  // Must come first, since the search below skips HAPPY and uses it to mean that nothing is kept
  // yet.
  if (IsHappy(feelings)) return FeelingStates::HAPPY;
  // Ascending state order; only a strictly nearer point replaces the kept one.
  FeelingStates nearest = FeelingStates::HAPPY;
  float best = 0;
  for (const auto& [state, point] : feelingStates) {
    if (state == FeelingStates::HAPPY) continue;
    const float d = Distance(feelings, point);
    if (nearest == FeelingStates::HAPPY || d < best) {
      nearest = state;
      best = d;
    }
  }
  if (nearest == FeelingStates::SAD2) return FeelingStates::SAD;
  if (nearest == FeelingStates::NAUGHTY2) return FeelingStates::NAUGHTY;
  return nearest;
}

// The border belongs to HAPPY: (33, 0, 0) is still happy.
bool DogFeelings::IsHappy(engine::Vector3 feelings) { return Length(feelings) <= kHappyRadius; }

bool DogFeelings::DogIsSleeping() const {
  const Zelvo::DateTime now = Zelvo::DateTime::Now();
  if (now.Hour() >= 9 && now.Hour() < 21) return false;
  // Outside 9:00 to 20:59 a woken dog stays up for one minute, the full minute included.
  return now - timeLastAwake > Zelvo::TimeSpan(0, 1, 0);
}
