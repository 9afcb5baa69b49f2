#pragma once
// The text service: keeps one language loaded and answers lookups by text
// id. Languages are assets at "Localization/localization.<name in lower
// case>"; a language that cannot be loaded falls back to English. Every
// successful load raises "LanguageLoaded" (text) on the bus; a load that
// changes the current language also raises "OnLanguageChange".

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/bus_event.h"
#include "framework/core/manager.h"
#include "framework/services/i18n/language_messages.h"

namespace Zelvo::I18n {

class LocalizationTable {
 public:
  LocalizationTable() : _currentLanguage(LanguageMessages::CreateInstance()) {}

  // Validates the name (unsupported names become English) and loads it
  // unless it is current already.
  bool Load(const std::string& path, const std::string& languageCode);
  const std::string& Language() const { return _currentLanguage->Language(); }
  const LanguageDictionary::Map& Table() const { return _currentLanguage->Messages(); }

 private:
  static void ValidateLanguageCode(std::string& languageCode);

  std::shared_ptr<LanguageMessages> _currentLanguage;
};

class LocalizationManager : public Manager {
 public:
  static const std::array<std::string_view, 44> supportedLanguages;
  // The language name as the caller gave it, or "English" after the fall-back.
  static constexpr BusEvent<"LanguageLoaded", std::string> kLanguageLoadedEvent{};
  // The newly current language.
  static constexpr BusEvent<"OnLanguageChange", std::string> kLanguageChangeEvent{};

  // The parameters are not read.
  void Initialize(const Parameters& parameters) override;
  // Logs only: the language and the initialised flag stay.
  void DeInitialize() override;

  void LoadLanguage(const std::optional<std::string>& languageCode) { LoadLanguage("", languageCode); }
  void LoadLanguage(const std::string& path, const std::optional<std::string>& languageCode);

  std::string GetMessage(std::optional<std::string_view> id, std::string_view defaultMessage) const;
  std::optional<std::string> GetMessage(std::optional<std::string_view> id) const;
  std::string Language() const { return localizationTable ? localizationTable->Language() : std::string(); }

 protected:
  void ManagerStart() override {}

 private:
  static std::string GetSystemLanguageCode();

  std::unique_ptr<LocalizationTable> localizationTable;
};

}  // namespace Zelvo::I18n
