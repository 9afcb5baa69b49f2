#pragma once
// The level scaling of a match dog's movement and tank values.

#include <optional>

class DogInfo;
class NetPlayerController;

namespace DogLevel {

// The fraction of the way from a breed's Min to its Max value at a level:
// (level - minDogLevel) / (maxDogLevel - minDogLevel), clamped to 0..1.
float Fraction(int level);
// a + (b - a) * t with t clamped to 0..1.
float Lerp(float a, float b, float t);
// The local player's saved level of the breed; 1, logged, when the record
// has no such dog.
int SavedLevel(const DogInfo& dog);
// The participant's level when it has one (set by the roster), else the
// level the dog was made with (above 0), else the saved level.
int LevelOf(const DogInfo& dog, const NetPlayerController* participant, int given = 0);

}  // namespace DogLevel
