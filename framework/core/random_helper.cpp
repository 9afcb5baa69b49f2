/*
 * Draws random numbers from one generator, a static local made on first use and shared by all the
 * helpers. Whole numbers come from its range call; floats, vectors, colours, positions and
 * weighted choices are built on its double. The draws advance a single sequence, so after Seed the
 * same calls in the same order give the same values.
 */
#include "framework/core/random_helper.h"

#include <chrono>
#include <string>

#include "engine/app/log.h"

namespace Zelvo {

engine::RandomGenerator& RandomHelper::Generator() {
  // Seeded from the millisecond tick count, as the game's source always was.
  static engine::RandomGenerator random(static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count()));
  return random;
}

void RandomHelper::Seed(std::uint32_t seed) { Generator().Seed(seed); }

int RandomHelper::Int(int max) {
  // Only a negative max is logged; 0 gives 0 silently. Neither draws, so the sequence does not
  // move.
  if (max <= 0) {
    if (max < 0) engine::Log::Error("RandomHelper::Int: max " + std::to_string(max) + " is negative");
    return 0;
  }
  return Generator().Range(0, max);
}

float RandomHelper::Float() { return static_cast<float>(Generator().NextDouble()); }

int RandomHelper::IntInterval(int min, int max) {
  if (min > max) {
    engine::Log::Error("RandomHelper::IntInterval: min " + std::to_string(min) + " is above max " +
                       std::to_string(max));
    return min;
  }
  return Generator().Range(min, max);
}

float RandomHelper::FloatInterval(float min, float max) { return (max - min) * Float() + min; }

// Equality counts as a win: 50 wins on the draws 0 to 50, 51 of 100.
bool RandomHelper::TossCoin(int probability) { return probability >= Generator().Range(0, 100); }

engine::Vector3 RandomHelper::Vector3Normalized() {
  // Separate statements fix the order of the draws; as function arguments they could run in any
  // order and a seed would not fix the vector.
  float x = FloatInterval(-1, 1);
  float y = FloatInterval(-1, 1);
  float z = FloatInterval(-1, 1);
  return engine::Vector3(x, y, z).Normalized();
}

engine::Color RandomHelper::Color() {
  float r = static_cast<float>(Generator().NextDouble());
  float g = static_cast<float>(Generator().NextDouble());
  float b = static_cast<float>(Generator().NextDouble());
  return {r, g, b, 1};
}

engine::Vector3 RandomHelper::Position(engine::Vector3 minBoxPos, engine::Vector3 maxBoxPos) {
  float x = FloatInterval(minBoxPos.x, maxBoxPos.x);
  float y = FloatInterval(minBoxPos.y, maxBoxPos.y);
  float z = FloatInterval(minBoxPos.z, maxBoxPos.z);
  return {x, y, z};
}

int RandomHelper::DiceWithWeights(std::span<const float> randomProb) {
  const float u = FloatInterval(0, 1);
  float sum = 0;
  for (std::size_t i = 0; i < randomProb.size(); ++i) {
    // With weights 0.2 and 0.3, a draw of 0.4 passes 0.2 and stops at 0.5, index 1.
    sum += randomProb[i];
    if (u <= sum) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace Zelvo
