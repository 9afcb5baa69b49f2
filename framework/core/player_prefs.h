#pragma once
// The framework's door to the engine's preference store. A boolean is kept
// as the integer 1 or 0 and reads true only for 1.

#include <string>
#include <string_view>

#include "engine/files/preferences.h"

namespace Zelvo {

class PlayerPrefs {
 public:
  static void SetString(std::string_view key, std::string value) { Store().SetString(key, std::move(value)); }
  static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
    return Store().GetString(key, defaultValue);
  }
  static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
  static int GetInt(std::string_view key, int defaultValue = 0) { return Store().GetInt(key, defaultValue); }
  static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
  static float GetFloat(std::string_view key, float defaultValue = 0) {
    return Store().GetFloat(key, defaultValue);
  }
  static void SetBool(std::string_view key, bool state) { Store().SetInt(key, state ? 1 : 0); }
  static bool GetBool(std::string_view key, bool defaultValue = false) {
    return HasKey(key) ? Store().GetInt(key, 0) == 1 : defaultValue;
  }
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
  static void DeleteAll() { Store().DeleteAll(); }
  // False when the store could not be written (logged); the changes stay pending.
  static bool Save() { return Store().Save(); }

 private:
  static engine::Preferences& Store() { return engine::Preferences::Get(); }
};

}  // namespace Zelvo
