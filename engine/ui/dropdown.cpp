/*
 * Keeps a list of options and the index of the chosen one, and copies that option into the
 * caption. Whatever changes the options or the value ends in a caption refresh, and only Set can
 * fire the event.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

namespace engine {

int Dropdown::Clamp(int value) const {
  return options_.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) options_.push_back({t, {}});
  value_ = Clamp(value_);
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  value_ = Clamp(value_);
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::Set(int value, bool notify) {
  const int v = Clamp(value);
  if (v == value_) return;
  value_ = v;
  // The caption is refreshed before the event, so a listener already sees the new option shown.
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() const {
  // The index needs no check here, because value_ is clamped or reset whenever the options change.
  const OptionData* shown = options_.empty() ? nullptr : &options_[static_cast<std::size_t>(value_)];
  if (Text* label = captionText.Get()) label->text = shown ? shown->text : std::string();
  if (Image* image = captionImage.Get()) {
    image->sprite = shown ? shown->image : std::string();
    image->SetEnabled(shown && !shown->image.empty());
  }
}

}  // namespace engine
