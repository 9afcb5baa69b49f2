/*
 * Writes a localized message into a label with each placeholder replaced by the selected dog's
 * name. Awake finds the label and the localization manager and subscribes to language loads;
 * enabling and every later language load both go through LanguageLoaded, which fetches,
 * substitutes and writes. A change of the selected dog alone triggers nothing.
 */
#include "game/foundation/localized_text_override_dog_name.h"

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"

namespace {

// Subscribing and unsubscribing each build their own callback, so both must bind the same method
// and object for the removal to match.
Zelvo::Callback<std::string> Handler(LocalizedTextOverrideDogName* self) {
  return Zelvo::Callback<std::string>::Bind<&LocalizedTextOverrideDogName::LanguageLoaded>(self);
}

// The selected dog's name; "" (logged) when the record has no such dog.
std::string SelectedDogName() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) {
    engine::Log::Error("LocalizedTextOverrideDogName: there is no player record");
    return std::string();
  }
  const Data::GameData& record = data->GameData();
  // With two dogs in the record, 0 and 1 pass, while -1 and 7 are logged and give an empty name.
  if (record.SelectedDog < 0 || static_cast<std::size_t>(record.SelectedDog) >= record.DogsData.size()) {
    engine::Log::Error("LocalizedTextOverrideDogName: the selected dog " + std::to_string(record.SelectedDog) +
                       " is not in the record");
    return std::string();
  }
  return record.DogsData[static_cast<std::size_t>(record.SelectedDog)].name;
}

// The search resumes behind the inserted text, so a name that itself contains the placeholder
// cannot cause an endless loop.
void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

void LocalizedTextOverrideDogName::Awake() {
  _text = gameObject()->GetComponent<engine::Text>();
  if (!_text) engine::Log::Error("Text not found!");
  Zelvo::Notifications<std::string>::AddListener(Zelvo::I18n::LocalizationManager::kLanguageLoadedEvent, Handler(this));
  subscribed_ = true;
  _localizedManager = Zelvo::Game::GetManager<Zelvo::I18n::LocalizationManager>();
  if (!_localizedManager) engine::Log::Error("LocalizationManager not found!");
}

void LocalizedTextOverrideDogName::OnEnable() { LanguageLoaded(std::string()); }

void LocalizedTextOverrideDogName::OnDestroy() {
  // A component destroyed before its Awake has nothing to remove.
  if (subscribed_) Zelvo::Notifications<std::string>::RemoveListener(Zelvo::I18n::LocalizationManager::kLanguageLoadedEvent, Handler(this));
}

void LocalizedTextOverrideDogName::LanguageLoaded(const std::string& /*languageCode*/) {
  engine::Text* label = _text.Get();
  Zelvo::I18n::LocalizationManager* manager = _localizedManager.Get();
  if (!label || !manager) return;
  // The present text is the fallback for an unknown id. Its placeholder was already replaced at an
  // earlier refresh, so the old name then stays.
  std::string message = manager->GetMessage(stringID, label->text);
  ReplaceAll(message, Placeholder, SelectedDogName());
  label->text = std::move(message);
}
