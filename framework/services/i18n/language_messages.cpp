/*
 * Converts one language's texts between the map used for lookups and the JSON form with two
 * parallel lists. Reading fills the lists, decodes each key to its number and then builds the map,
 * in that order, because the map is built from the decoded numbers. Writing goes the other way on
 * a copy. The lists matter only during a conversion; between conversions the map holds the texts.
 */
#include "framework/services/i18n/language_messages.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/app/log.h"
#include "framework/core/string_helper.h"

namespace Zelvo::I18n {

void LanguageLong::OnAfterDeserialize() {
  // Without a saved text the number stays as it was, which is 0 for a new key.
  if (_savedValue.empty()) return;
  std::uint64_t value = 0;
  const char* begin = _savedValue.data();
  const char* end = begin + _savedValue.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The parser stops at the first character that is not a digit, so the end must be checked as
  // well: "12x" gives 12 without an error code. That is also why the value is set back to 0.
  if (ec != std::errc() || ptr != end) {
    engine::Log::Warning("LanguageLong: '" + _savedValue + "' is not a key, using 0");
    value = 0;
  }
  _value = value;
}

void LanguageDictionary::OnAfterDeserialize() {
  _dictionary.clear();
  const std::size_t n = std::min(_keys.size(), _values.size());
  for (std::size_t i = 0; i < n; ++i) {
    // emplace does not overwrite, so the first text of a repeated key is the one kept.
    if (!_dictionary.emplace(_keys[i]._value, _values[i]).second) {
      engine::Log::Error("LanguageDictionary: key " + std::to_string(_keys[i]._value) +
                         " is repeated; the texts from there on are not loaded");
      break;
    }
  }
  _keys.clear();
  _values.clear();
}

void LanguageDictionary::OnBeforeSerialize() {
  _keys.clear();
  _values.clear();
  // The map runs in numeric key order, so 9 comes before 12, and equal contents give equal lists
  // whatever order they were added in.
  for (const auto& [key, text] : _dictionary) {
    LanguageLong k(key);
    k.OnBeforeSerialize();
    _keys.push_back(std::move(k));
    _values.push_back(text);
  }
}

std::shared_ptr<LanguageMessages> LanguageMessages::CreateInstance() { return std::make_shared<LanguageMessages>(); }

std::shared_ptr<LanguageMessages> LanguageMessages::CreateInstance(std::string language,
                                                                   const LanguageDictionary::Map& messages) {
  auto m = CreateInstance();
  m->_language = std::move(language);
  m->_messages.Dictionary() = messages;
  return m;
}

std::shared_ptr<LanguageMessages> LanguageMessages::CreateInstance(std::string language,
                                                                   const std::map<std::string, std::string>& hashtable) {
  LanguageDictionary::Map messages;
  // If two ids shared a hash, the later id in text order would win silently. LanguageFromSource
  // rules that out before it calls this.
  for (const auto& [id, text] : hashtable) messages[StringHelper::Hash(id)] = text;
  return CreateInstance(std::move(language), messages);
}

std::shared_ptr<LanguageMessages> LanguageMessages::FromJson(const nlohmann::json& json, const std::string& origin) {
  auto fail = [&](const std::string& why) {
    engine::Log::Error("LanguageMessages: " + origin + " is not a language asset (" + why + ")");
    return std::shared_ptr<LanguageMessages>();
  };
  if (!json.is_object()) return fail("not an object");
  auto m = CreateInstance();
  if (auto it = json.find("_language"); it != json.end()) {
    if (!it->is_string()) return fail("_language is not a text");
    m->_language = it->get<std::string>();
  }
  auto messages = json.find("_messages");
  if (messages == json.end() || !messages->is_object()) return fail("no _messages");
  auto keys = messages->find("_keys");
  auto values = messages->find("_values");
  if (keys == messages->end() || !keys->is_array() || values == messages->end() || !values->is_array())
    return fail("_keys or _values missing");
  // An entry of the wrong shape still adds a key, with the number 0, and a value that is not a
  // text becomes an empty one below. Skipping either would shift the later entries and pair texts
  // with the wrong keys.
  for (const auto& k : *keys) {
    LanguageLong key;
    if (k.is_object()) {
      auto saved = k.find("_savedValue");
      if (saved != k.end() && saved->is_string()) key._savedValue = saved->get<std::string>();
    }
    key.OnAfterDeserialize();
    m->_messages._keys.push_back(std::move(key));
  }
  for (const auto& v : *values) m->_messages._values.push_back(v.is_string() ? v.get<std::string>() : std::string());
  m->_messages.OnAfterDeserialize();
  return m;
}

nlohmann::json LanguageMessages::ToJson() const {
  // Serializing rewrites the lists, so it is done on a copy and this object stays unchanged.
  LanguageDictionary stored = _messages;
  stored.OnBeforeSerialize();
  nlohmann::json keys = nlohmann::json::array();
  for (const LanguageLong& k : stored._keys) keys.push_back({{"_savedValue", k._savedValue}});
  return {{"_language", _language}, {"_messages", {{"_keys", keys}, {"_values", stored._values}}}};
}

std::string LanguageMessages::ToString() const {
  return _language + " with " + std::to_string(Messages().size()) + " strings";
}

std::string LanguageAssetName(std::string language) {
  // The unsigned char matters: std::tolower is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "localization." + language;
}

}  // namespace Zelvo::I18n
