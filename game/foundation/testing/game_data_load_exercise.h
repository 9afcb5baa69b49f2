#pragma once
// One pass of the codec over arbitrary text as the player record, shared by
// the fuzz target and the test that replays its corpus: Load either fails
// with SerializationError or gives a record that survives another trip.

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/core/string_helper.h"
#include "game/foundation/game_data.h"

namespace Data {

// Returns whether the text loaded; aborts when a loaded record does not
// read back the same after a save.
inline bool ExerciseGameDataLoad(std::string_view text) {
  GameData first;
  try {
    first = Zelvo::StringHelper::Load<GameData>(text);
  } catch (const Zelvo::SerializationError&) {
    return false;
  }
  // The second trip is compared with the third: the first may normalise
  // (clamped dates, dropped fraction digits). The password is saved with a
  // fresh nonce each time, so it is compared as a value, not as text.
  const GameData second = Zelvo::StringHelper::Load<GameData>(Zelvo::StringHelper::Save(first));
  const GameData third = Zelvo::StringHelper::Load<GameData>(Zelvo::StringHelper::Save(second));
  if (second.Password != third.Password) std::abort();
  GameData a = second, b = third;
  a.Password.reset();
  b.Password.reset();
  if (Zelvo::StringHelper::Save(a) != Zelvo::StringHelper::Save(b)) std::abort();
  return true;
}

}  // namespace Data
