/*
 * Produces repeatable pseudo-random numbers from four words of state. Seeding fills the state,
 * NextUInt32 advances it, and the other draws are built on that one step. Adding, dropping or
 * reordering a draw therefore shifts the values that follow it.
 */
#include "engine/math/random.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {
constexpr std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint32_t SplitMix32(std::uint32_t& x) {
  x += 0x9E3779B9u;
  std::uint32_t z = x;
  z = (z ^ (z >> 16)) * 0x21F0AAADu;
  z = (z ^ (z >> 15)) * 0x735A2D97u;
  return z ^ (z >> 15);
}
}  // namespace

void RandomGenerator::Seed(std::uint32_t seed) {
  std::uint32_t x = seed;
  for (auto& word : s_) word = SplitMix32(x);
  // The generator's xors and shifts map an all-zero state to itself, so it would return 0 forever.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

void RandomGenerator::SetState(const State& state) {
  if ((state[0] | state[1] | state[2] | state[3]) == 0)
    Seed(0);
  else
    s_ = state;
}

std::uint32_t RandomGenerator::NextUInt32() {
  const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  const std::uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

double RandomGenerator::NextDouble() {
  // The first output supplies the high bits; swapping the two calls would change the sequence. The
  // largest result is 1 - 2^-53.
  std::uint64_t hi = NextUInt32() >> 5;  // 27 bits
  std::uint64_t lo = NextUInt32() >> 6;  // 26 bits
  return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

int RandomGenerator::Range(int min, int max) {
  if (max <= min) return min;
  // Widening first avoids signed overflow: INT32_MIN to INT32_MAX gives a span of 2^32 - 1.
  const std::uint32_t range = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
  std::uint64_t m = std::uint64_t{NextUInt32()} * range;
  auto low = static_cast<std::uint32_t>(m);
  if (low < range) {
    // This is 2^32 mod range, the number of low values to reject so that results stay equally
    // likely. For range 5 it is 1, so only low = 0 is redrawn. The outer test skips the costly
    // modulo when no rejection is possible.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    while (low < threshold) {
      m = std::uint64_t{NextUInt32()} * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

float RandomGenerator::Value() {
  return static_cast<float>(NextUInt32() >> 8) * (1.0f / 16777215.0f);
}

float RandomGenerator::Range(float min, float max) { return min + (max - min) * Value(); }

Vector3 RandomGenerator::InsideUnitSphere() {
  while (true) {
    float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f), z = Range(-1.0f, 1.0f);
    if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
  }
}

Vector3 RandomGenerator::OnUnitSphere() {
  while (true) {
    float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f), z = Range(-1.0f, 1.0f);
    float r2 = x * x + y * y + z * z;
    // The lower bound keeps the division below away from a zero or tiny length.
    if (r2 <= 1.0f && r2 > 1e-6f) {
      float r = std::sqrt(r2);
      return {x / r, y / r, z / r};
    }
  }
}

Vector2 RandomGenerator::InsideUnitCircle() {
  while (true) {
    float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f);
    if (x * x + y * y <= 1.0f) return {x, y};
  }
}

RandomGenerator& Random::Generator() {
  static RandomGenerator generator(static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  return generator;
}

}  // namespace engine
