/*
 * Groups shared constants as static members of one struct, used without an instance.
 */
#pragma once
// Compile-time constants of the framework.

namespace Zelvo {

struct Const {
  static constexpr const char* GAMEDATA_FILENAME = "data.xml";
  static constexpr int PIXEL_PER_UNIT = 100;
  static constexpr int MIN_TOUCH_DISTANCE = 20;
  // Derived, 20 * 20 = 400, so it follows any change to the distance.
  static constexpr int MIN_TOUCH_DISTANCE_SQR = MIN_TOUCH_DISTANCE * MIN_TOUCH_DISTANCE;
  static constexpr int MAX_TOUCHES = 5;
  static constexpr const char* PLAYER_PREFS_GAME_DATA_KEY = "Gamedata";
  static constexpr int MAX_SFX_AUDIO_AT_TIME = 8;
};

}  // namespace Zelvo
