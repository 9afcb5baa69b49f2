#pragma once
// A drop-down list: options with a text and an image (a sprite id), the
// index of the chosen one, and a caption that shows it. The value is always
// an index of an option (0 when there are none); onValueChanged fires
// whenever it changes, from a person's pick (UiDriver::PickOption) or from
// code (SetValue), and SetValueWithoutNotify changes it silently. Changing
// the options keeps the value in range and refreshes the caption without an
// event, as the engine's own list does.

#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Dropdown final : public Cloneable<Dropdown, Selectable> {
 public:
  struct OptionData {
    std::string text;
    std::string image;  // sprite id; empty for none
  };

  UiEvent<int> onValueChanged;
  // The caption's label and image, showing the chosen option.
  Ref<Text> captionText;
  Ref<Image> captionImage;

  const std::vector<OptionData>& options() const { return options_; }
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& options);
  void ClearOptions();

  int value() const { return value_; }
  void SetValue(int value) { Set(value, true); }
  void SetValueWithoutNotify(int value) { Set(value, false); }
  // Writes the chosen option into the caption.
  void RefreshShownValue() const;

  // The list of options a person opens before picking one.
  bool IsExpanded() const { return expanded_; }
  void Show() { expanded_ = true; }
  void Hide() { expanded_ = false; }

 protected:
  void OnEnable() override { RefreshShownValue(); }
  void OnDisable() override { expanded_ = false; }

 private:
  void Set(int value, bool notify);
  int Clamp(int value) const;

  std::vector<OptionData> options_;
  int value_ = 0;
  bool expanded_ = false;
};

}  // namespace engine
