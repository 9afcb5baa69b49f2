#pragma once
// The game's own copy of the framework's compile-time constants.

class Const {
 public:
  static constexpr const char* GAMEDATA_FILENAME = "data.xml";
  static constexpr int PIXEL_PER_UNIT = 100;
  static constexpr int MIN_TOUCH_DISTANCE = 20;
  static constexpr int MIN_TOUCH_DISTANCE_SQR = 400;
  static constexpr int MAX_TOUCHES = 5;
  static constexpr const char* PLAYER_PREFS_GAME_DATA_KEY = "Gamedata";
  static constexpr int MAX_SFX_AUDIO_AT_TIME = 8;
};
