#pragma once
// A text label in the current language whose text holds "<dogname>", shown
// with the name of the player's selected dog.

#include <string>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/graphic.h"

namespace Zelvo::I18n {
class LocalizationManager;
}

class LocalizedTextOverrideDogName : public engine::Cloneable<LocalizedTextOverrideDogName> {
 public:
  static constexpr std::string_view Placeholder = "<dogname>";

  // The authored text id.
  std::string stringID;

  // Refreshes the label; also the handler of "LanguageLoaded".
  void LanguageLoaded(const std::string& languageCode);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Text> _text;
  engine::Ref<Zelvo::I18n::LocalizationManager> _localizedManager;
  bool subscribed_ = false;
};
