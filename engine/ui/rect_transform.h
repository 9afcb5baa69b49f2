#pragma once
// The rectangle of an interface element inside its parent's rectangle: its
// size and the position of its centre from the parent's centre, in the
// parent's units. Nothing is laid out; the values are kept for code and
// tests to read.

#include "engine/objects/component.h"
#include "engine/math/vector.h"

namespace engine {

class RectTransform final : public Cloneable<RectTransform> {
 public:
  Vector2 anchoredPosition;
  Vector2 size{100, 100};  // width, height
};

}  // namespace engine
