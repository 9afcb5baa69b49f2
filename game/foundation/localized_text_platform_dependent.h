#pragma once
// A text label in the current language with one text id per platform; this
// build shows the ids marked ANDROID.

#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/graphic.h"
#include "game/foundation/enum_korvane.h"

namespace Zelvo::I18n {
class LocalizationManager;
}

class LocalizedTextPlatformDependent : public engine::Cloneable<LocalizedTextPlatformDependent> {
 public:
  struct PlatformLocalizationID {
    std::string stringID;
    EnumKorvane::Platforms platform = EnumKorvane::Platforms::ANDROID;
  };
  // The platform whose ids this build shows.
  static constexpr EnumKorvane::Platforms BuildPlatform = EnumKorvane::Platforms::ANDROID;

  // Authored; applied in order, so the last id found wins.
  std::vector<PlatformLocalizationID> ids;

  // Refreshes the label; also the handler of "LanguageLoaded".
  void LanguageLoaded(const std::string& languageCode);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Text> _text;
  engine::Ref<Zelvo::I18n::LocalizationManager> _localizedManager;
  bool subscribed_ = false;
};
