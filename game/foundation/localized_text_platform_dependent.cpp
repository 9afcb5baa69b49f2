/*
 * Shows the text of the entries marked for this build's platform. Start finds the label and the
 * manager, subscribes to language loads and does a first refresh itself, so a language loaded
 * earlier is shown too; later loads call LanguageLoaded again.
 */
#include "game/foundation/localized_text_platform_dependent.h"

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"

namespace {
Zelvo::Callback<std::string> Handler(LocalizedTextPlatformDependent* self) {
  return Zelvo::Callback<std::string>::Bind<&LocalizedTextPlatformDependent::LanguageLoaded>(self);
}
}  // namespace

void LocalizedTextPlatformDependent::Start() {
  _text = gameObject()->GetComponent<engine::Text>();
  if (!_text) engine::Log::Error("Text not found!");
  Zelvo::Notifications<std::string>::AddListener(Zelvo::I18n::LocalizationManager::kLanguageLoadedEvent, Handler(this));
  subscribed_ = true;
  _localizedManager = Zelvo::Game::GetManager<Zelvo::I18n::LocalizationManager>();
  if (!_localizedManager) engine::Log::Error("LocalizationManager not found!");
  LanguageLoaded(std::string());
}

void LocalizedTextPlatformDependent::OnDestroy() {
  // Without a completed subscription in Start there is nothing to remove.
  if (subscribed_) Zelvo::Notifications<std::string>::RemoveListener(Zelvo::I18n::LocalizationManager::kLanguageLoadedEvent, Handler(this));
}

void LocalizedTextPlatformDependent::LanguageLoaded(const std::string& /*languageCode*/) {
  engine::Text* label = _text.Get();
  Zelvo::I18n::LocalizationManager* manager = _localizedManager.Get();
  if (!label || !manager) return;
  // Each match uses the text left by the one before as its fallback, so a missing id keeps the
  // earlier entry's text, and with no match the label stays as it is.
  for (const auto& entry : ids)
    if (entry.platform == BuildPlatform) label->text = manager->GetMessage(entry.stringID, label->text);
}
