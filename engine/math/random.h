#pragma once
// The engine's seeded random source. One fixed algorithm, so that clients
// seeded alike draw the same values on every machine:
//
//   xoshiro128** (D. Blackman, S. Vigna, 2018) on four 32-bit words, which
//   a seed fills with four outputs of SplitMix32 (the 32-bit variant of
//   SplitMix: x += 0x9E3779B9; z = x; z = (z ^ z >> 16) * 0x21F0AAAD;
//   z = (z ^ z >> 15) * 0x735A2D97; z ^= z >> 15).
//
// Draws: whole-number ranges [min, max) by Lemire's multiply-and-reject on
// one 32-bit output; Value() in [0, 1], both ends included, as the top 24
// bits of one output divided by 2^24 - 1; float ranges min + (max - min) *
// Value(); points in and on the unit sphere and in the unit circle by
// rejection from the enclosing cube or square, each axis a float range
// over [-1, 1] drawn x, y, z in that order.

#include <array>
#include <cstdint>

#include "engine/math/vector.h"

namespace engine {

class RandomGenerator {
 public:
  using State = std::array<std::uint32_t, 4>;

  explicit RandomGenerator(std::uint32_t seed = 0) { Seed(seed); }
  void Seed(std::uint32_t seed);

  State GetState() const { return s_; }
  // A state of four zero words cannot move; it is replaced by the seed 0 state.
  void SetState(const State& state);

  std::uint32_t NextUInt32();
  // [0, 1) with 53 random bits.
  double NextDouble();

  // [min, max); min when max <= min.
  int Range(int min, int max);
  // [min, max], both ends included.
  float Range(float min, float max);
  // [0, 1], both ends included.
  float Value();

  Vector3 InsideUnitSphere();
  Vector3 OnUnitSphere();
  Vector2 InsideUnitCircle();

 private:
  State s_{};
};

// The process-wide source the game's engine calls draw from.
class Random {
 public:
  static void InitState(std::uint32_t seed) { Generator().Seed(seed); }
  static RandomGenerator::State GetState() { return Generator().GetState(); }
  static void SetState(const RandomGenerator::State& s) { Generator().SetState(s); }

  static int Range(int min, int max) { return Generator().Range(min, max); }
  static float Range(float min, float max) { return Generator().Range(min, max); }
  static float Value() { return Generator().Value(); }
  static Vector3 InsideUnitSphere() { return Generator().InsideUnitSphere(); }
  static Vector3 OnUnitSphere() { return Generator().OnUnitSphere(); }
  static Vector2 InsideUnitCircle() { return Generator().InsideUnitCircle(); }

  // Seeded from the clock at first use.
  static RandomGenerator& Generator();
};

}  // namespace engine
