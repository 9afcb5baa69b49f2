#pragma once
// One language's texts, keyed by StringHelper::Hash of the text id. The ids
// themselves are not stored.
//
// Stored form (a JSON asset at "Localization/localization.<language in
// lower case>"):
//   { "_language": "Spanish",
//     "_messages": { "_keys": [ { "_savedValue": "15185570877742751556" }, ... ],
//                    "_values": [ "...", ... ] } }
// Keys are written in decimal because the container stores no unsigned
// 64-bit numbers; key i goes with value i.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Zelvo::I18n {

class LanguageLong {
 public:
  std::uint64_t _value = 0;
  std::string _savedValue;

  LanguageLong() = default;
  LanguageLong(std::uint64_t value) : _value(value) {}  // NOLINT: converts like the number it wraps
  operator std::uint64_t() const { return _value; }     // NOLINT

  // An unparsable text gives 0.
  void OnAfterDeserialize();
  void OnBeforeSerialize() { _savedValue = std::to_string(_value); }
};

class LanguageDictionary {
 public:
  using Map = std::map<std::uint64_t, std::string>;

  std::vector<LanguageLong> _keys;
  std::vector<std::string> _values;

  // Builds the map from the lists (surplus keys or values are ignored, a
  // repeated key ends the build) and empties the lists.
  void OnAfterDeserialize();
  // Writes the map into the lists, in key order.
  void OnBeforeSerialize();

  const Map& Dictionary() const { return _dictionary; }
  Map& Dictionary() { return _dictionary; }

 private:
  Map _dictionary;
};

class LanguageMessages {
 public:
  static std::shared_ptr<LanguageMessages> CreateInstance();
  static std::shared_ptr<LanguageMessages> CreateInstance(std::string language, const LanguageDictionary::Map& messages);
  // From text ids to texts; each text is stored under the hash of its id.
  static std::shared_ptr<LanguageMessages> CreateInstance(std::string language,
                                                          const std::map<std::string, std::string>& hashtable);

  // Reads the stored form; nothing (with an error logged naming `origin`)
  // when it is not one.
  static std::shared_ptr<LanguageMessages> FromJson(const nlohmann::json& json, const std::string& origin);
  nlohmann::json ToJson() const;

  const std::string& Language() const { return _language; }
  const LanguageDictionary::Map& Messages() const { return _messages.Dictionary(); }
  // "Spanish with 512 strings".
  std::string ToString() const;

 private:
  std::string _language;
  LanguageDictionary _messages;
};

// The asset name of a language under the "Localization" folder:
// "localization." and the language name in lower case (no extension).
std::string LanguageAssetName(std::string language);

}  // namespace Zelvo::I18n
