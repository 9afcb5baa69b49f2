#pragma once
// A text label in the current language: replaces the label's text with the
// text of its id when it starts and again whenever a language is loaded.
// Arabic texts are shaped for display.

#include <string>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/graphic.h"

namespace Zelvo::I18n {

class LocalizationManager;

class LocalizedText : public engine::Cloneable<LocalizedText> {
 public:
  // The authored text id.
  const std::string& TextID() const { return _textID; }
  void SetTextID(std::string id) { _textID = std::move(id); }

  // Refreshes the label; also the handler of "LanguageLoaded".
  void LanguageLoaded(const std::string& languageCode);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  std::string _textID;
  engine::Ref<engine::Text> _text;
  engine::Ref<LocalizationManager> _localizedManager;
  bool subscribed_ = false;
};

}  // namespace Zelvo::I18n
