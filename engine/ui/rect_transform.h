#pragma once
// The rectangle of an interface element inside its parent's rectangle, in
// the parent's units. Its anchors are fractions of the parent's rectangle
// (0,0 bottom left, 1,1 top right); with both anchors at one point the
// element keeps its own size (sizeDelta), spread apart the element grows
// with the parent (sizeDelta is then what it adds to the anchors' span). The
// pivot is the element's own point, as a fraction of its size, that sits at
// anchoredPosition from the anchors' reference point. Scale is the
// transform's local scale. Nothing is laid out on a screen; the values are
// kept for code and tests to read, and layout groups
// (engine/ui/layout_group.h) place children by them.

#include "engine/objects/component.h"
#include "engine/math/vector.h"

namespace engine {

// A rectangle in a parent's units: its lower left corner and its size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
};

class RectTransform final : public Cloneable<RectTransform> {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  // The pivot's place from the anchors' reference point (where the pivot
  // would fall inside the anchors' span).
  Vector2 anchoredPosition;
  // The size beyond the anchors' span: the size itself when the anchors meet.
  Vector2 sizeDelta{100, 100};

  // The rectangle relative to the pivot, sized from the parent's rectangle
  // (the screen's when there is no parent rectangle).
  Rect rect() const;
  // The parent's rectangle size: its RectTransform's, else the screen's.
  Vector2 ParentSize() const;

  // The lower left and upper right corners' offsets from their anchors.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  // Moves that corner, keeping the other where it is.
  void SetOffsetMin(Vector2 value);
  void SetOffsetMax(Vector2 value);
  // Sets the element's size on one axis, keeping its anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The transform's local scale and local position, for convenience.
  Vector3 localScale() const;
  void SetLocalScale(Vector3 scale);
};

}  // namespace engine
