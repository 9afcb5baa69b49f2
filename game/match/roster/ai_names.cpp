/*
 * Reads the two roster assets into tables and answers lookups on them. Each Load gives up only
 * when the outer list is missing or of the wrong type; a single bad entry is logged and left out,
 * so a partly damaged asset still gives a table. The lookups have an answer even for an empty
 * table: GetName falls back to the first entry and then to "Rival", GetRandomCountryCode to "US".
 */
#include "game/match/roster/ai_names.h"

#include <cmath>

#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "engine/math/random.h"

namespace {

using Json = nlohmann::json;

// The contains test must come first: operator[] on a const nlohmann object has undefined behaviour
// for an absent key.
bool IsText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

}  // namespace

std::string AI_Names::GetName(std::string_view country, int number) const {
  if (ai_Names.empty()) return "Rival";
  const AI_NamesPerCountry* entry = &ai_Names.front();
  for (const AI_NamesPerCountry& e : ai_Names)
    if (e.countryCode == country) {
      entry = &e;
      break;
    }
  // A country that is listed without names ends here; it does not go on to the first entry's
  // names.
  if (entry->names.empty()) return "Rival";
  const auto count = static_cast<long long>(entry->names.size());
  // The C++ remainder takes the sign of its left side, so count is added before the second one.
  // With 5 names, -1 gives -1, then 4, the last name; 7 gives 2, then 7, then 2 again. The work is
  // done in long long so that adding count cannot overflow an int.
  const long long at = ((static_cast<long long>(number) % count) + count) % count;
  return entry->names[static_cast<std::size_t>(at)];
}

std::shared_ptr<const AI_Names> AI_Names::Load(std::string_view assetPath) {
  const auto json = engine::Assets::LoadJson(assetPath);
  const std::string where = "AI_Names: " + std::string(assetPath);
  if (!json || !json->is_object() || !json->contains("ai_Names") || !(*json)["ai_Names"].is_array()) {
    engine::Log::Error(where + " needs a list \"ai_Names\"");
    return nullptr;
  }
  auto names = std::make_shared<AI_Names>();
  for (const Json& entry : (*json)["ai_Names"]) {
    // When the list's first entry is left out, the next good one becomes the fallback of GetName.
    if (!entry.is_object() || !IsText(entry, "countryCode") || !entry.contains("names") || !entry["names"].is_array()) {
      engine::Log::Error(where + ": an entry without \"countryCode\" and \"names\" is left out");
      continue;
    }
    AI_NamesPerCountry country{entry["countryCode"].get<std::string>(), {}};
    // Values that are not text are skipped without a log line and the rest close up: from ["A", 5,
    // "B"], number 1 gives "B".
    for (const Json& n : entry["names"])
      if (n.is_string()) country.names.push_back(n.get<std::string>());
    names->ai_Names.push_back(std::move(country));
  }
  return names;
}

std::string AI_RandomCountry::GetRandomCountryCode() const {
  // Drawn before the loop, so an empty list still takes its one draw.
  const float u = engine::Random::Range(0.0f, 1.0f);
  float sum = 0;
  for (const CountryData& c : countries) {
    // With chances 0.5, 0.3 and 0.2, a draw of 0.6 passes the first sum, 0.5, and stops at the
    // second, 0.8. Chances that add up to less than 1 leave the draws above their sum to "US".
    sum += c.probability;
    if (u <= sum) return c.countryCode;
  }
  return "US";
}

std::shared_ptr<const AI_RandomCountry> AI_RandomCountry::Load(std::string_view assetPath) {
  const auto json = engine::Assets::LoadJson(assetPath);
  const std::string where = "AI_RandomCountry: " + std::string(assetPath);
  // A NaN in the running sum would make every later comparison false, so that entry and those
  // after it could not be picked.
  auto finite = [](const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); };
  if (!json || !json->is_object() || !json->contains("countries") || !(*json)["countries"].is_array()) {
    engine::Log::Error(where + " needs a list \"countries\"");
    return nullptr;
  }
  auto table = std::make_shared<AI_RandomCountry>();
  // Without a usable value the field stays 0 and the table still loads, since the country list
  // works without it.
  if (json->contains("ownCountryCodeProbability") && finite((*json)["ownCountryCodeProbability"]))
    table->ownCountryCodeProbability = (*json)["ownCountryCodeProbability"].get<float>();
  else
    engine::Log::Error(where + ": \"ownCountryCodeProbability\" is missing; rivals never take their driver's country");
  for (const Json& c : (*json)["countries"]) {
    if (!c.is_object() || !IsText(c, "countryCode") || !c.contains("probability") || !finite(c["probability"])) {
      engine::Log::Error(where + ": a country without \"countryCode\" and a finite \"probability\" is left out");
      continue;
    }
    table->countries.push_back({c["countryCode"].get<std::string>(), c["probability"].get<float>()});
  }
  return table;
}
