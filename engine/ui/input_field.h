#pragma once
// A text input field: its text, a character limit (0: none, counted in
// UTF-16 units as the engine's strings are) and a content type that decides
// which typed characters it takes. Code sets the text as it is (cut to the
// limit); characters typed by a person (UiDriver::Type) pass the content
// type one by one:
//   Standard       every character but line breaks and other control ones
//   Alphanumeric   the letters A-Z, a-z and the digits
//   IntegerNumber  digits, and a minus sign in front
//   Name           letters (any character beyond ASCII counts as one),
//                  single spaces between words and one apostrophe, not
//                  beside a space; each word starts with a capital, the rest
//                  of it lower case (A-Z only)
//   Password       as Standard, shown as one '*' per character
//   Pin            digits, shown as '*'
// onValueChanged fires whenever the text changes (each typed character,
// SetText); onEndEdit fires with the text when an edit ends
// (DeactivateInputField, UiDriver::EndEdit). The text label shows the text
// (or its mask), and the placeholder is enabled exactly while it is empty.

#include <string>
#include <string_view>

#include "engine/objects/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class InputField final : public Cloneable<InputField, Selectable> {
 public:
  enum class ContentType { Standard, Alphanumeric, IntegerNumber, Name, Password, Pin };

  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;
  bool readOnly = false;

  const std::string& text() const { return text_; }
  void SetText(std::string_view text) { Set(text, true); }
  void SetTextWithoutNotify(std::string_view text) { Set(text, false); }

  bool isFocused() const { return focused_; }
  // Starts an edit; typing goes to the end of the text.
  void ActivateInputField();
  // Ends an edit, firing onEndEdit; nothing when no edit runs.
  void DeactivateInputField();
  // A person's typing, character by character; returns how many it took.
  int Type(std::string_view typed);
  // What the text label shows for a text: the text, or its mask.
  std::string Shown(std::string_view text) const;

  // Length in UTF-16 units.
  static int Length(std::string_view utf8);

 protected:
  void OnEnable() override { UpdateLabel(); }
  void OnDisable() override { focused_ = false; }

 private:
  void Set(std::string_view text, bool notify);
  // The character as it is appended, or empty when it is refused.
  std::string Validate(std::string_view ch) const;
  void UpdateLabel() const;

  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
