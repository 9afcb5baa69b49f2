/*
 * Finds the label and the manager once at start, subscribes to the language-loaded notification
 * and calls the handler directly for the first fill. Later loads arrive through that same handler,
 * which does nothing if either object is gone. Destruction removes the subscription.
 */
#include "framework/services/i18n/localized_text.h"

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/arabic_text.h"
#include "framework/services/i18n/localization_manager.h"

namespace Zelvo::I18n {

namespace {
// Subscribing and unsubscribing both build their callback here, so the two name the same method on
// the same object.
Callback<std::string> Handler(LocalizedText* self) {
  return Callback<std::string>::Bind<&LocalizedText::LanguageLoaded>(self);
}
}  // namespace

void LocalizedText::Start() {
  _text = gameObject()->GetComponent<engine::Text>();
  _localizedManager = Game::GetManager<LocalizationManager>();
  if (!_text) engine::Log::Error("Text not found!");
  if (!_localizedManager) engine::Log::Error("LocalizationManager not found!");
  Notifications<std::string>::AddListener(LocalizationManager::kLanguageLoadedEvent, Handler(this));
  subscribed_ = true;
  LanguageLoaded(std::string());
}

void LocalizedText::OnDestroy() {
  if (subscribed_) Notifications<std::string>::RemoveListener(LocalizationManager::kLanguageLoadedEvent, Handler(this));
}

void LocalizedText::LanguageLoaded(const std::string& /*languageCode*/) {
  engine::Text* label = _text.Get();
  LocalizationManager* manager = _localizedManager.Get();
  if (!label || !manager) return;
  // The current text goes along so that an id the language lacks leaves the label unchanged.
  std::string message = manager->GetMessage(_textID, label->text);
  label->text = manager->Language() == "Arabic" ? ArabicText::Shape(message) : std::move(message);
}

}  // namespace Zelvo::I18n
