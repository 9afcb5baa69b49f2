#pragma once
// The shared random source of gameplay: ranges, percentage tosses,
// weighted choices, random vectors, colours and positions. It draws from a
// generator of its own, separate from the engine's source.

#include <cstdint>
#include <span>

#include "engine/math/color.h"
#include "engine/math/random.h"
#include "engine/math/vector.h"

namespace Zelvo {

struct RandomHelper {
  // Restarts the generator from a seed (it starts from the clock).
  static void Seed(std::uint32_t seed);

  // [0, max); a max of 0 or less logs an error and gives 0.
  static int Int(int max);
  // The generator's double in [0, 1) rounded to float, which can give 1.
  static float Float();
  // [min, max), or min when min = max; min above max logs and gives min.
  static int IntInterval(int min, int max);
  // (max - min) * Float() + min in float arithmetic.
  static float FloatInterval(float min, float max);
  // True when probability is at least a whole number drawn from 0 to 99.
  static bool TossCoin(int probability);
  static engine::Vector3 Vector3Normalized();
  // Red, green and blue each in [0, 1), alpha 1.
  static engine::Color Color();
  static engine::Vector3 Position(engine::Vector3 minBoxPos, engine::Vector3 maxBoxPos);
  // The index at which the running sum of the weights first reaches a
  // uniform draw from [0, 1]; 0 when it never does.
  static int DiceWithWeights(std::span<const float> randomProb);

 private:
  static engine::RandomGenerator& Generator();
};

}  // namespace Zelvo
