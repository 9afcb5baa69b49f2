#pragma once
// The height of a fountain's spout, which chooses a dog's drinking animation.

enum class FountainType { HIGH = 0, MEDIUM = 1, LOW = 2 };
