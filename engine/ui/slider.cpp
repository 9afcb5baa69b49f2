/*
 * Keeps a value within a range and shows it by moving the anchors of a fill and a handle. Changes
 * pass through Set, which clamps, redraws and then fires the event.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::Clamp(float value) const {
  if (std::isnan(value)) value = minValue_;
  // Sorted because std::clamp needs low <= high, and the range may run backwards.
  const float low = std::min(minValue_, maxValue_), high = std::max(minValue_, maxValue_);
  float v = std::clamp(value, low, high);
  if (wholeNumbers_) v = std::round(v);
  // Rounding can leave a fractional range: with a maximum of 2.5, 2.5 rounds to 3 and is brought
  // back to 2.5.
  return std::clamp(v, low, high);
}

float Slider::normalizedValue() const {
  if (minValue_ == maxValue_) return 0;
  // A backwards range works too: from 10 to 0, the value 7 gives -3 / -10 = 0.3.
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

float Slider::FromFraction(float fraction) const {
  if (std::isnan(fraction)) fraction = 0;
  return Clamp(minValue_ + (maxValue_ - minValue_) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::Set(float value, bool notify) {
  const float v = Clamp(value);
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float value) {
  minValue_ = value;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
  maxValue_ = value;
  Set(value_, true);
  // Set redraws only when the value moves, but a new range shifts the fraction anyway: 5 of 10 is
  // 0.5, 5 of 20 is 0.25.
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
  wholeNumbers_ = value;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::UpdateVisuals() const {
  const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  const float t = normalizedValue();
  auto axis = [&](Vector2& v) -> float& { return vertical ? v.y : v.x; };
  if (RectTransform* fill = fillRect.Get()) {
    // Both anchors are reset first, so none remains from an earlier direction. At 0.3 from right
    // to left the fill spans 0.7 to 1 and the handle sits at 0.7.
    fill->anchorMin = {0, 0};
    fill->anchorMax = {1, 1};
    if (reversed)
      axis(fill->anchorMin) = 1 - t;
    else
      axis(fill->anchorMax) = t;
  }
  if (RectTransform* handle = handleRect.Get()) {
    handle->anchorMin = {0, 0};
    handle->anchorMax = {1, 1};
    axis(handle->anchorMin) = axis(handle->anchorMax) = reversed ? 1 - t : t;
  }
}

}  // namespace engine
