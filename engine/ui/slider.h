#pragma once
// A slider: a value between a minimum and a maximum, whole numbers if asked,
// always clamped (and rounded) into range. onValueChanged fires whenever the
// value changes, from a person's drag (UiDriver::DragSlider), from code
// (SetValue) or from a new range that moves it; SetValueWithoutNotify
// changes it silently. Its fill and handle rectangles follow the value along
// the slider's direction (their anchors), as the engine would draw them.

#include "engine/objects/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Slider final : public Cloneable<Slider, Selectable> {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  UiEvent<float> onValueChanged;
  Direction direction = Direction::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  float value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  // The value as a fraction of the range (0 when the range is empty).
  float normalizedValue() const;
  void SetNormalizedValue(float fraction) { Set(FromFraction(fraction), true); }

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  // Each keeps the value in range, firing the event when it moves.
  void SetMinValue(float value);
  void SetMaxValue(float value);
  void SetWholeNumbers(bool value);

  // The value at a fraction of the track from its start (clamped, rounded).
  float FromFraction(float fraction) const;
  // Puts the fill and the handle where the value is (every change does).
  void UpdateVisuals() const;

 protected:
  void OnEnable() override { UpdateVisuals(); }

 private:
  float Clamp(float value) const;
  void Set(float value, bool notify);

  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
};

}  // namespace engine
