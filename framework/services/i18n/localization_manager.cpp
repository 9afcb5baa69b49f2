/*
 * Chooses, loads and announces the current language and answers text lookups from it. The manager
 * passes a name to its table, which validates it, reads the asset and replaces the current
 * language only once the new one has proved usable. A failed load is tried again with English. On
 * a real change the table raises the change event first, and the manager raises the loaded event
 * after it.
 */
#include "framework/services/i18n/localization_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/app/application.h"
#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "framework/core/string_helper.h"

namespace Zelvo::I18n {

// The first entry is the fallback used both for unsupported names and for failed loads, so English
// must stay first. Names are matched exactly, including case.
const std::array<std::string_view, 44> LocalizationManager::supportedLanguages = {
    "English",   "Afrikaans",  "Arabic",     "Basque",        "Belarusian",        "Bulgarian",
    "Catalan",   "Chinese",    "Czech",      "Danish",        "Dutch",             "Estonian",
    "Faroese",   "Finnish",    "French",     "German",        "Greek",             "Hebrew",
    "Hindi",     "Hugarian",   "Hungarian",  "Icelandic",     "Indonesian",        "Italian",
    "Japanese",  "Korean",     "Latvian",    "Lithuanian",    "Norwegian",         "Polish",
    "Portuguese", "Romanian",  "Russian",    "SerboCroatian", "Slovak",            "Slovenian",
    "Spanish",   "Swedish",    "Thai",       "Turkish",       "Ukrainian",         "Vietnamese",
    "ChineseSimplified", "ChineseTraditional"};

// Rewrites the name in place. An empty one becomes the device language, which then has to pass the
// same check.
void LocalizationTable::ValidateLanguageCode(std::string& languageCode) {
  if (languageCode.empty()) languageCode = engine::Application::SystemLanguage();
  const auto& list = LocalizationManager::supportedLanguages;
  if (std::find(list.begin(), list.end(), languageCode) != list.end()) return;
  engine::Log::Warning("Language '" + languageCode + "' not supported, using " + std::string(list[0]));
  languageCode = std::string(list[0]);
}

bool LocalizationTable::Load(const std::string& path, const std::string& languageCode) {
  std::string name = languageCode;
  ValidateLanguageCode(name);
  // Compared after validation, so "Klingon" counts as current while English is loaded. This is a
  // success without a change event.
  if (name == _currentLanguage->Language()) return true;
  const std::string assetPath = path + "Localization/" + LanguageAssetName(name);
  std::shared_ptr<LanguageMessages> asset;
  if (auto json = engine::Assets::LoadJson(assetPath)) asset = LanguageMessages::FromJson(*json, assetPath);
  // An asset without texts counts as a failure too. The current language has not been touched yet,
  // so lookups go on working with it.
  if (!asset || asset->Messages().empty()) {
    engine::Log::Warning("Invalid '" + name + "', cannot load " + assetPath);
    return false;
  }
  // The switch comes before the event, so a listener that looks up a text gets the new language.
  // The event carries the name stored in the asset.
  _currentLanguage = asset;
  engine::Log::Info("LocalizationManager::LoadLanguage() Language " + asset->ToString() + " loaded.");
  Notifications<std::string>::Invoke(LocalizationManager::kLanguageChangeEvent, asset->Language());
  return true;
}

std::string LocalizationManager::GetSystemLanguageCode() { return engine::Application::SystemLanguage(); }

void LocalizationManager::Initialize(const Parameters&) {
  engine::Log::Info("LocalizationManager::Initialize()");
  const std::string name = GetSystemLanguageCode();
  engine::Log::Info("LocalizationManager::Initialize() System Language -->" + name + "<--");
  // A new table has no language name, so the load below is not skipped as already current.
  localizationTable = std::make_unique<LocalizationTable>();
  LoadLanguage(name);
  // Set even if no language could be loaded; lookups then find nothing and callers get their
  // defaults.
  SetInitialized(true);
}

void LocalizationManager::DeInitialize() { engine::Log::Info("LocalizationManager::DeInitialize()"); }

void LocalizationManager::LoadLanguage(const std::string& path, const std::optional<std::string>& languageCode) {
  // Lets a language be loaded before Initialize has run.
  if (!localizationTable) localizationTable = std::make_unique<LocalizationTable>();
  // The caller's own name is announced, so "Klingon" is reported although English was loaded.
  // Without a name nothing is announced, unless the fallback below sets one.
  std::optional<std::string> announced = languageCode;
  if (!localizationTable->Load(path, languageCode.value_or(""))) {
    const std::string fallback(supportedLanguages[0]);
    if (!localizationTable->Load(path, fallback)) return;
    announced = fallback;
  }
  if (announced) Notifications<std::string>::Invoke(kLanguageLoadedEvent, *announced);
}

std::string LocalizationManager::GetMessage(std::optional<std::string_view> id, std::string_view defaultMessage) const {
  // An empty text counts as found; the default is only for ids that are not in the table.
  if (auto text = GetMessage(id)) return *text;
  return std::string(defaultMessage);
}

std::optional<std::string> LocalizationManager::GetMessage(std::optional<std::string_view> id) const {
  if (!id || !localizationTable) return std::nullopt;
  const auto& table = localizationTable->Table();
  auto it = table.find(StringHelper::Hash(*id));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace Zelvo::I18n
