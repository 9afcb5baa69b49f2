/*
 * Reads a JSON file of typed entries into a map when a store is built, answers gets from that map,
 * and writes the whole map back on request. Changes touch memory and raise dirty_, which Save
 * tests before writing and lowers once the file has been replaced. Loading is all or nothing: one
 * bad entry empties the map and moves the file aside. Load and Save must agree on the entry shape,
 * such as {"type": "int", "value": 12}, and on the text used for non-finite floats.
 */
#include "engine/files/preferences.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/app/application.h"
#include "engine/files/durable_file.h"
#include "engine/app/log.h"

namespace engine {

namespace {
constexpr int kFormatVersion = 1;

// JSON has no NaN or infinities: those are written as text.
nlohmann::json WriteFloat(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

// Accepts a number or one of the three texts WriteFloat produces; other text falls through to the
// throw. The range is tested as a double because narrowing a value beyond float's range is
// undefined: 1e300 throws instead.
float ReadFloat(const nlohmann::json& value, const std::string& key) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
  } else if (value.is_number()) {
    double d = value.get<double>();
    if (std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
  }
  throw std::runtime_error("bad float for " + key);
}
}  // namespace

// Application::DataPath() is read at the first call and not again, so the data path has to be set
// before that. The store is never destroyed, so it stays usable while other statics are torn down
// at exit.
Preferences& Preferences::Get() {
  static Preferences* store = new Preferences(Application::DataPath() / "preferences.json");
  return *store;
}

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void Preferences::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    auto doc = nlohmann::json::parse(buffer.str());
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_object())
      throw std::runtime_error("no entries");
    // at() and get() throw on a missing field or a wrong JSON type, so an entry such as "a": 7
    // also ends in the catch below.
    for (const auto& [key, entry] : doc["entries"].items()) {
      const std::string type = entry.at("type").get<std::string>();
      const auto& value = entry.at("value");
      if (type == "string") {
        values_[key] = value.get<std::string>();
      } else if (type == "int") {
        // Checked first: converting an out-of-range number to int is undefined.
        if (!value.is_number_integer() || value.get<std::int64_t>() < INT_MIN ||
            value.get<std::int64_t>() > INT_MAX)
          throw std::runtime_error("bad int for " + key);
        values_[key] = value.get<int>();
      } else if (type == "float") {
        values_[key] = ReadFloat(value, key);
      } else {
        throw std::runtime_error("unknown type " + type);
      }
    }
  } catch (const std::exception& e) {
    // Keep the damaged file for inspection; start with an empty store.
    values_.clear();
    const std::filesystem::path kept = DurableFile::SideName(file_, "damaged");
    // The error_code form does not throw, so a failed move still leaves a usable empty store.
    // Moving the file matters because the next Save that writes replaces file_.
    std::filesystem::rename(file_, kept, ec);
    Log::Error("Preferences: " + file_.string() + " is unreadable (" + e.what() +
               "); starting empty, " +
               (ec ? "the damaged file could not be moved aside: " + ec.message()
                   : "the damaged file is kept as " + kept.string()));
  }
}

void Preferences::SetString(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::move(value));
  dirty_ = true;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  return Read<std::string>(key, std::string(defaultValue));
}

void Preferences::SetInt(std::string_view key, int value) {
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

int Preferences::GetInt(std::string_view key, int defaultValue) const { return Read<int>(key, defaultValue); }

void Preferences::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  return Read<float>(key, defaultValue);
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// Removing an absent key leaves dirty_ alone, so it causes no write.
void Preferences::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    values_.erase(it);
    dirty_ = true;
  }
}

void Preferences::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

bool Preferences::Save() {
  // Nothing changed since the last good save: the file already says it.
  if (!dirty_) return true;
  nlohmann::json entries = nlohmann::json::object();
  for (const auto& entry : values_) {
    // Named, not bound: lambdas cannot capture structured bindings before clang 16.
    const std::string& key = entry.first;
    const Value& value = entry.second;
    nlohmann::json e;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // Load picks the variant alternative by this name, so a new alternative needs a branch
          // here and in Load.
          e["type"] = std::is_same_v<V, std::string> ? "string" : std::is_same_v<V, int> ? "int" : "float";
          if constexpr (std::is_same_v<V, float>) {
            e["value"] = WriteFloat(v);
          } else {
            e["value"] = v;
          }
          if constexpr (std::is_same_v<V, std::string>) {
            // A strict dump throws on invalid UTF-8 and serves here just as a test. Memory keeps
            // the original bytes, while a later Load gets the replacements.
            try {
              (void)e["value"].dump();
            } catch (const nlohmann::json::exception&) {
              Log::Warning("Preferences: the value of " + key +
                           " is not UTF-8; its invalid bytes are saved as U+FFFD");
            }
          }
        },
        value);
    entries[key] = std::move(e);
  }
  nlohmann::json doc = {{"version", kFormatVersion}, {"entries", std::move(entries)}};
  // Bytes that are not UTF-8 would make a strict dump throw and no save succeed.
  const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);

  std::string why;
  if (!DurableFile::Replace(file_, text, &why)) {
    Log::Error("Preferences: saving " + file_.string() + " failed (" + why + "); the changes are kept in memory");
    return false;
  }
  // Reached after a successful replace; lowering it earlier would make the next Save skip changes
  // that never got to disk.
  dirty_ = false;
  return true;
}

}  // namespace engine
