#pragma once
// An outline around the graphic on its object (a label's text, mostly):
// its colour and its distance in pixels on each axis; the component's own
// switch turns it on and off. Nothing is drawn; the values are kept.

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"

namespace engine {

class Outline final : public Cloneable<Outline> {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};
  // The outline's alpha is multiplied by the graphic's own.
  bool useGraphicAlpha = true;
};

}  // namespace engine
