/*
 * Looks up localised text with a fallback, and substitutes markers from left to right without
 * searching the inserted text again.
 */
#include "game/screens/screen_texts.h"

#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/main_game.h"

namespace ScreenTexts {

std::string Text(std::string_view id, std::string_view fallback) {
  const Zelvo::I18n::LocalizationManager* i18n = Comp::MainGame::i18nManager;
  return i18n ? i18n->GetMessage(id, fallback) : std::string(fallback);
}

std::string ReplaceAll(std::string text, std::string_view marker, std::string_view by) {
  // An empty marker would be found at every position, so the loop below would never end.
  if (marker.empty()) return text;
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + by.size()))
    text.replace(at, marker.size(), by);
  return text;
}

}  // namespace ScreenTexts
