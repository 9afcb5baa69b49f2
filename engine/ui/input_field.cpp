/*
 * Holds an edited UTF-8 string and keeps its label and placeholder in step with it. Text from code
 * goes through Set, which cuts it to the limit without consulting the content type; typed text
 * goes through Type, which asks Validate about each character before appending it. Both paths
 * change text_ first, then refresh the label, then fire onValueChanged, so a listener finds the
 * label already up to date.
 */
#include "engine/ui/input_field.h"

namespace engine {

namespace {

// The length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Calls visit(character) for each UTF-8 character; stops when it returns false.
template <class F>
void ForEachCharacter(std::string_view text, F&& visit) {
  for (std::size_t i = 0; i < text.size();) {
    // A sequence broken off at the end of the text is clamped to the bytes left: a last byte of
    // 0xE2 asks for 3 and gets 1.
    const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    if (!visit(text.substr(i, n))) return;
    i += n;
  }
}

// Four UTF-8 bytes encode a code point above U+FFFF, which UTF-16 writes as a surrogate pair.
int Units(std::string_view ch) { return ch.size() == 4 ? 2 : 1; }

// The text cut to at most limit UTF-16 units, never inside a character.
std::string Cut(std::string_view text, int limit) {
  if (limit <= 0) return std::string(text);
  std::string out;
  int units = 0;
  ForEachCharacter(text, [&](std::string_view ch) {
    // Ends at the first character that does not fit: with limit 2, "a" and then an emoji would
    // need 3 units, so only "a" stays.
    if (units + Units(ch) > limit) return false;
    units += Units(ch);
    out += ch;
    return true;
  });
  return out;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsControl(std::string_view ch) { return ch.size() == 1 && (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F); }

}  // namespace

int InputField::Length(std::string_view utf8) {
  int units = 0;
  ForEachCharacter(utf8, [&](std::string_view ch) {
    units += Units(ch);
    return true;
  });
  return units;
}

void InputField::Set(std::string_view text, bool notify) {
  std::string next = Cut(text, characterLimit);
  // Compared after the cut, so with limit 3 setting "abcd" over "abc" changes nothing and fires
  // nothing.
  if (next == text_) return;
  text_ = std::move(next);
  UpdateLabel();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() { focused_ = true; }

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls DeactivateInputField again returns at once
  // instead of firing twice.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

std::string InputField::Validate(std::string_view ch) const {
  if (IsControl(ch)) return {};
  const bool ascii = ch.size() == 1;
  const char c = ch[0];
  // This is the last byte, not the last character; after a multi-byte character it is neither a
  // space nor an apostrophe, so a Name word continues there.
  const char before = text_.empty() ? '\0' : text_.back();
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password:
      return std::string(ch);
    case ContentType::Alphanumeric:
      return ascii && (IsAsciiLetter(c) || IsDigit(c)) ? std::string(ch) : std::string();
    case ContentType::IntegerNumber:
      if (ascii && IsDigit(c)) return std::string(ch);
      return ascii && c == '-' && text_.empty() ? std::string(ch) : std::string();
    case ContentType::Pin:
      return ascii && IsDigit(c) ? std::string(ch) : std::string();
    case ContentType::Name:
      if (!ascii) return std::string(ch);
      if (IsAsciiLetter(c)) {
        const bool wordStart = text_.empty() || before == ' ';
        if (wordStart && c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
        if (!wordStart && before != '\'' && c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
        return std::string(ch);
      }
      if (c == ' ') return !text_.empty() && before != ' ' && before != '\'' ? " " : "";
      if (c == '\'') return !text_.empty() && before != ' ' && text_.find('\'') == std::string::npos ? "'" : "";
      return {};
  }
  return {};
}

int InputField::Type(std::string_view typed) {
  int taken = 0;
  // Copied while the field surely exists, since the check after the event must not read a member
  // of a destroyed field.
  const ObjectId self = Id();
  ForEachCharacter(typed, [&](std::string_view ch) {
    const std::string accepted = Validate(ch);
    if (accepted.empty()) return true;
    // A refused character is skipped, but one over the limit ends the typing. The length is
    // measured anew each time because a listener may have changed text_.
    if (characterLimit > 0 && Length(text_) + Units(accepted) > characterLimit) return false;
    text_ += accepted;
    ++taken;
    UpdateLabel();
    onValueChanged.Invoke(text_);
    // A listener may have taken the field away.
    return Object::IsAlive(self);
  });
  return taken;
}

std::string InputField::Shown(std::string_view text) const {
  if (contentType != ContentType::Password && contentType != ContentType::Pin) return std::string(text);
  std::string mask;
  ForEachCharacter(text, [&](std::string_view) {
    mask += '*';
    return true;
  });
  return mask;
}

void InputField::UpdateLabel() const {
  if (Text* label = textComponent.Get()) label->text = Shown(text_);
  if (Graphic* hint = placeholder.Get()) hint->SetEnabled(text_.empty());
}

}  // namespace engine
