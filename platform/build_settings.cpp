/*
 * Builds the settings in layers: the defaults of BuildSettings, then a JSON file in the data
 * folder, then environment variables, so a later layer wins where it gives a usable value. A value
 * of the wrong kind leaves the earlier one in place with a warning, and loading goes on. The first
 * call of Current loads and keeps the result, unless SetCurrent has already put settings there.
 */
#include "platform/build_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/app/log.h"

namespace platform {

namespace {

// An empty variable counts as unset, so it cannot blank a setting that came from the file. The
// text belongs to the environment, so callers copy it at once.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

std::optional<bool> ParseBool(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold for bytes outside ASCII.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text == "1" || text == "true" || text == "yes" || text == "on") return true;
  if (text == "0" || text == "false" || text == "no" || text == "off") return false;
  return std::nullopt;
}

std::optional<std::size_t> ParseSize(std::string_view text) {
  std::size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits and is not zero: "12" gives 12, "12kb" stops at the
  // k, and "-1" does not parse as unsigned.
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

void ReadString(const nlohmann::json& j, const char* key, std::string& out) {
  if (!j.contains(key)) return;
  if (j[key].is_string() && !j[key].get<std::string>().empty()) {
    out = j[key].get<std::string>();
  } else {
    engine::Log::Warning(std::string("Build settings: \"") + key +
                         "\" must be a non-empty text; default kept");
  }
}

void ApplyFile(BuildSettings& s) {
  std::filesystem::path file = BuildSettings::FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  std::ifstream in(file);
  // With exceptions off, broken JSON gives a discarded value, which is not an object, so the check
  // below covers syntax errors too.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) {
    engine::Log::Error("Build settings: " + file.string() + " is not a JSON object; defaults kept");
    return;
  }
  ReadString(j, "store_package_id", s.storePackageId);
  ReadString(j, "ad_app_id", s.adAppId);
  ReadString(j, "ad_interstitial_unit_id", s.adInterstitialUnitId);
  ReadString(j, "ad_rewarded_unit_id", s.adRewardedUnitId);
  if (j.contains("remote_catalog_enabled")) {
    if (j["remote_catalog_enabled"].is_boolean())
      s.remoteCatalogEnabled = j["remote_catalog_enabled"].get<bool>();
    else
      engine::Log::Warning("Build settings: \"remote_catalog_enabled\" must be true or false");
  }
  if (j.contains("remote_catalog_max_bytes")) {
    const auto& v = j["remote_catalog_max_bytes"];
    // Neither -1 nor 5.0 is stored as an unsigned integer, so both leave the earlier limit in
    // place.
    if (v.is_number_unsigned() && v.get<std::size_t>() > 0)
      s.remoteCatalogMaxBytes = v.get<std::size_t>();
    else
      engine::Log::Warning("Build settings: \"remote_catalog_max_bytes\" must be a positive number");
  }
  std::string keyFile;
  ReadString(j, "receipt_signing_key_file", keyFile);
  if (!keyFile.empty()) s.receiptSigningKeyFile = keyFile;
  ReadString(j, "remote_log_url", s.remoteLogUrl);
  if (j.contains("receipt_signing_key"))
    engine::Log::Warning(
        "Build settings: \"receipt_signing_key\" is ignored; give the key through "
        "GLORP_RECEIPT_SIGNING_KEY or a key file");
}

void ApplyEnvironment(BuildSettings& s) {
  if (const char* v = Env("GLORP_STORE_PACKAGE_ID")) s.storePackageId = v;
  if (const char* v = Env("GLORP_AD_APP_ID")) s.adAppId = v;
  if (const char* v = Env("GLORP_AD_INTERSTITIAL_UNIT_ID")) s.adInterstitialUnitId = v;
  if (const char* v = Env("GLORP_AD_REWARDED_UNIT_ID")) s.adRewardedUnitId = v;
  if (const char* v = Env("GLORP_REMOTE_CATALOG_ENABLED")) {
    if (auto b = ParseBool(v))
      s.remoteCatalogEnabled = *b;
    else
      engine::Log::Warning("Build settings: GLORP_REMOTE_CATALOG_ENABLED is not a boolean");
  }
  if (const char* v = Env("GLORP_REMOTE_CATALOG_MAX_BYTES")) {
    if (auto n = ParseSize(v))
      s.remoteCatalogMaxBytes = *n;
    else
      engine::Log::Warning("Build settings: GLORP_REMOTE_CATALOG_MAX_BYTES is not a positive number");
  }
  if (const char* v = Env("GLORP_RECEIPT_SIGNING_KEY_FILE")) s.receiptSigningKeyFile = v;
  if (const char* v = Env("GLORP_RECEIPT_SIGNING_KEY")) s.receiptSigningKeyBase64 = v;
  if (const char* v = Env("GLORP_REMOTE_LOG_URL")) s.remoteLogUrl = v;
}

// Made on first use, so it is ready even for a caller that runs while other globals are still
// being set up.
std::optional<BuildSettings>& CurrentStorage() {
  static std::optional<BuildSettings> current;
  return current;
}

}  // namespace

std::filesystem::path BuildSettings::FilePath() {
  return engine::Application::DataPath() / "build_settings.json";
}

BuildSettings BuildSettings::Load() {
  BuildSettings s;
  ApplyFile(s);
  ApplyEnvironment(s);
  return s;
}

// Later changes to the file or environment go unseen. The reference points into the shared
// storage, so a caller that keeps it sees the new values after SetCurrent.
const BuildSettings& BuildSettings::Current() {
  auto& current = CurrentStorage();
  if (!current) current = Load();
  return *current;
}

void BuildSettings::SetCurrent(BuildSettings settings) { CurrentStorage() = std::move(settings); }

}  // namespace platform
