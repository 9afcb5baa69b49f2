#pragma once
// Stand-in for the engine's remote-settings service: named values read with
// a fallback, and a notification when a fetch has brought values.
//
// Values are the compiled defaults of the build, overlaid by the file
// "<data path>/remote_settings.json" (an object of keys to texts and
// numbers), read at each fetch. A file value whose type differs from its
// default's, a whole number outside 32 bits, an hour count that is not
// positive and finite, or a minimum above its maximum ("X_Min" against
// "X_Max") is logged and the compiled default kept. A damaged file is logged
// and the defaults alone are used.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/objects/signal.h"

namespace platform {

class RemoteSettings {
 public:
  static RemoteSettings& Get();

  // Reads the values now and reports the update on the main thread in the
  // next frame, as a network fetch would.
  void Fetch();
  // Reads the values and reports the update at once.
  void FetchNow();

  // The value of key; fallback when there is none or it is of another type.
  std::string GetString(std::string_view key, const std::string& fallback) const;
  int GetInt(std::string_view key, int fallback) const;
  float GetFloat(std::string_view key, float fallback) const;
  bool HasKey(std::string_view key) const;
  // Number of fetches that reported an update.
  int UpdateCount() const { return updates_; }

  // Raised on the main thread after each fetch.
  engine::Signal<>& Updated() { return updated_; }

  // The build's compiled values.
  static const nlohmann::json& CompiledDefaults();
  static std::filesystem::path FilePath();
  // Replaces the held values with the defaults overlaid by overrides,
  // checked as a file's are (tests).
  void SetValues(const nlohmann::json& overrides);

 private:
  RemoteSettings();
  void Load();
  const nlohmann::json* Find(std::string_view key) const;

  nlohmann::json values_;
  engine::Signal<> updated_;
  int updates_ = 0;
};

}  // namespace platform
