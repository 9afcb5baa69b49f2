#pragma once
// The made-up names and the weighted country table of the computer-driven
// rivals, authored data the roster loads ("AI_Names/AI_Names" and
// "AI_Names/AI_RandomCountry"). Every client of a match derives a rival's
// profile from these alike, so the lookups draw the same numbers whatever
// the tables hold: an empty or damaged table changes the answer, never how
// many draws are taken.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AI_Names {
 public:
  struct AI_NamesPerCountry {
    std::string countryCode;
    std::vector<std::string> names;
  };
  // The first entry is the fallback.
  std::vector<AI_NamesPerCountry> ai_Names;

  // The first entry of the country, else the first entry; its name at
  // number mod its count (a negative number counts from the end). "Rival"
  // when that entry has no names.
  std::string GetName(std::string_view country, int number) const;

  // Nothing (logged) when the asset is missing or damaged.
  static std::shared_ptr<const AI_Names> Load(std::string_view assetPath = "AI_Names/AI_Names");
};

class AI_RandomCountry {
 public:
  struct CountryData {
    std::string countryCode;
    float probability = 0;
  };
  // The chance that a rival takes its driver's country.
  float ownCountryCodeProbability = 0;
  // Meant to add up to 1.
  std::vector<CountryData> countries;

  // One draw u in [0, 1] of the engine's shared generator; the first
  // country whose running sum of probabilities reaches u, else "US".
  std::string GetRandomCountryCode() const;

  static std::shared_ptr<const AI_RandomCountry> Load(std::string_view assetPath = "AI_Names/AI_RandomCountry");
};
