/*
 * Builds one JSON object of settings from the compiled defaults and an optional file, and answers
 * typed reads from it. Load reads the file and SetValues passes it through Overlay, which checks
 * each entry against the default of the same key. FetchNow and Fetch both load at once; they
 * differ in when the update is counted and signalled. A load starts again from the defaults, so a
 * key dropped from the file loses its earlier value. Reads give the caller's fallback rather than
 * converting between text and numbers.
 */
#include "platform/remote_settings.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "platform/vendor_dispatcher.h"

namespace platform {

namespace {

constexpr std::string_view kPrefix = "RemoteSettings: ";

bool IsWholeNumber(const nlohmann::json& v) { return v.is_number_integer() || v.is_number_unsigned(); }

// Expects a whole number. Non-negative numbers from parsed text are held as unsigned, and one
// above the signed 64-bit range would wrap if read as signed: 18446744073709551615 would come out
// as -1 and pass.
bool FitsInt(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<int>::max();
  const auto n = v.get<std::int64_t>();
  return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

// The value as a 32-bit float; false when it does not fit one.
bool ToFiniteFloat(const nlohmann::json& v, float& out) {
  // The range is checked before the cast, since converting a double beyond float's range is
  // undefined: 1e300 is a finite double but far above float's limit of about 3.4e38.
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

bool IsHoursKey(std::string_view key) { return key.starts_with("Notification_Time_"); }

void Warn(const std::string& key, const std::string& why) {
  engine::Log::Warning(std::string(kPrefix) + "\"" + key + "\" " + why + "; the default is kept");
}

// Whether a file value may replace the default of the same key.
bool Acceptable(const std::string& key, const nlohmann::json& value, const nlohmann::json& fallback) {
  if (fallback.is_string()) {
    if (!value.is_string()) return Warn(key, "is not a text"), false;
    return true;
  }
  // Tested before is_number, which holds for whole numbers as well. A default of 5 therefore
  // refuses 6.5, while a default of 24.0 takes both 6 and 6.5.
  if (IsWholeNumber(fallback)) {
    if (!IsWholeNumber(value)) return Warn(key, "is not a whole number"), false;
    if (!FitsInt(value)) return Warn(key, "is out of range"), false;
    return true;
  }
  if (fallback.is_number()) {
    if (!value.is_number()) return Warn(key, "is not a number"), false;
    float f = 0;
    if (!ToFiniteFloat(value, f)) return Warn(key, "is not finite"), false;
    // Tested after narrowing, so an hour count that is positive as a double but becomes 0 as a
    // float, such as 1e-50, is refused too.
    if (IsHoursKey(key) && f <= 0) return Warn(key, "must be a positive number of hours"), false;
    return true;
  }
  // A key the build does not know: texts and numbers are taken as they are.
  if (!value.is_string() && !value.is_number()) return Warn(key, "is neither a text nor a number"), false;
  float f = 0;
  // Whole numbers are not range-checked here; GetInt does that when the key is read.
  if (value.is_number_float() && !ToFiniteFloat(value, f)) return Warn(key, "is not finite"), false;
  return true;
}

// Works on a copy of the defaults, so a refused entry needs no undoing. The pairs are checked only
// after all entries are in, because a file may set just one side: a minimum of 12 against the
// default maximum of 10 sends both back, to 5 and 10.
nlohmann::json Overlay(const nlohmann::json& overrides) {
  const nlohmann::json& defaults = RemoteSettings::CompiledDefaults();
  nlohmann::json values = defaults;
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    auto def = defaults.find(it.key());
    const nlohmann::json none;
    if (Acceptable(it.key(), it.value(), def == defaults.end() ? none : *def))
      values[it.key()] = it.value();
  }
  // A minimum above its maximum: both go back to their defaults.
  for (auto it = values.begin(); it != values.end(); ++it) {
    const std::string& key = it.key();
    if (!key.ends_with("_Min")) continue;
    const std::string maxKey = key.substr(0, key.size() - 4) + "_Max";
    auto max = values.find(maxKey);
    if (max == values.end() || !it->is_number() || !max->is_number()) continue;
    if (it->get<double>() > max->get<double>()) {
      Warn(key, "is above \"" + maxKey + "\"");
      if (defaults.contains(key)) *it = defaults[key];
      if (defaults.contains(maxKey)) *max = defaults[maxKey];
    }
  }
  return values;
}

}  // namespace

RemoteSettings& RemoteSettings::Get() {
  static RemoteSettings* settings = new RemoteSettings();  // lives to process exit
  return *settings;
}

RemoteSettings::RemoteSettings() : values_(CompiledDefaults()) {}

const nlohmann::json& RemoteSettings::CompiledDefaults() {
  static const nlohmann::json defaults = {
      {"Level", "Gameplayv7"},
      {"Notification_Time_Fit", 24.0},
      {"Notification_Time_Hungry", 12.0},
      {"Notification_Time_Thirsty", 12.0},
      {"Notification_Time_Dirty", 36.0},
      {"Ad_Interstitial_Count_Min", 5},
      {"Ad_Interstitial_Count_Max", 10},
      {"Rewarded_EndGame_Count_Min", 5},
      {"Rewarded_EndGame_Count_Max", 15},
      // Empty: every installed version may play.
      {"App_Version", ""},
      {"App_Version_Preview", ""},
      {"Rewarded_Bonus_FoodWater", 5},
      {"Rewarded_Bonus_Exercise", 2},
      {"Rewarded_Bonus_Wash", 3},
      {"Rewarded_Bonus_Gameplay", 2},
  };
  return defaults;
}

std::filesystem::path RemoteSettings::FilePath() {
  return engine::Application::DataPath() / "remote_settings.json";
}

void RemoteSettings::SetValues(const nlohmann::json& overrides) {
  values_ = overrides.is_object() ? Overlay(overrides) : CompiledDefaults();
}

void RemoteSettings::Load() {
  const auto path = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    values_ = CompiledDefaults();
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Without exceptions a parse error gives a discarded value, which is not an object, so broken
  // text and a valid non-object such as a list take the same path.
  nlohmann::json file = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!file.is_object()) {
    engine::Log::Error(std::string(kPrefix) + path.string() +
                       " is not a JSON object; the compiled values are used");
    values_ = CompiledDefaults();
    return;
  }
  SetValues(file);
}

void RemoteSettings::FetchNow() {
  Load();
  ++updates_;
  updated_.Raise();
}

void RemoteSettings::Fetch() {
  Load();
  VendorDispatcher::EnsurePump();
  // The new values can already be read before this runs. The captured pointer stays valid until
  // then, because the single instance is never deleted.
  VendorDispatcher::Post([this] {
    ++updates_;
    updated_.Raise();
  });
}

const nlohmann::json* RemoteSettings::Find(std::string_view key) const {
  auto it = values_.find(std::string(key));
  return it == values_.end() ? nullptr : &*it;
}

bool RemoteSettings::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::string RemoteSettings::GetString(std::string_view key, const std::string& fallback) const {
  const nlohmann::json* v = Find(key);
  return v && v->is_string() ? v->get<std::string>() : fallback;
}

int RemoteSettings::GetInt(std::string_view key, int fallback) const {
  const nlohmann::json* v = Find(key);
  return v && IsWholeNumber(*v) && FitsInt(*v) ? v->get<int>() : fallback;
}

float RemoteSettings::GetFloat(std::string_view key, float fallback) const {
  const nlohmann::json* v = Find(key);
  float f = 0;
  return v && v->is_number() && ToFiniteFloat(*v, f) ? f : fallback;
}

}  // namespace platform
