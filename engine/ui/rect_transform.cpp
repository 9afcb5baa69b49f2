/*
 * Derives an element's rectangle and corner offsets from its anchors, pivot, position and
 * sizeDelta. Nothing is cached: each query computes from the current fields and, through
 * ParentSize, from the parent's, so a change to a parent shows at the next call.
 */
#include "engine/ui/rect_transform.h"

#include "engine/app/application.h"
#include "engine/objects/game_object.h"

namespace engine {

namespace {

Vector2 Times(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Vector2 One() { return {1, 1}; }

float& Slot(Vector2& v, RectTransform::Axis axis) { return axis == RectTransform::Axis::Horizontal ? v.x : v.y; }
float Of(Vector2 v, RectTransform::Axis axis) { return axis == RectTransform::Axis::Horizontal ? v.x : v.y; }

}  // namespace

Vector2 RectTransform::ParentSize() const {
  const Transform* parent = transform()->parent();
  // Looks at the direct parent only. Its rect() asks for its own parent's size in turn, so the
  // recursion ends at an object whose parent has no RectTransform, where the screen counts.
  if (const RectTransform* rt = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr)
    return rt->rect().size();
  return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

Rect RectTransform::rect() const {
  const Vector2 size = sizeDelta + Times(anchorMax - anchorMin, ParentSize());
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition - Times(sizeDelta, pivot); }
Vector2 RectTransform::offsetMax() const { return anchoredPosition + Times(sizeDelta, One() - pivot); }

// With size 100, pivot 0.5 and position 0, moving the corner from -50 to -30 shrinks the size to
// 80 and shifts the position to 10, so the other corner stays at 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vector2 value) {
  const Vector2 offset = value - offsetMin();
  sizeDelta -= offset;
  anchoredPosition += Times(offset, One() - pivot);
}

void RectTransform::SetOffsetMax(Vector2 value) {
  const Vector2 offset = value - offsetMax();
  sizeDelta += offset;
  anchoredPosition += Times(offset, pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  // Only sizeDelta changes, so the element grows or shrinks around its pivot.
  Slot(sizeDelta, axis) = size - Of(ParentSize(), axis) * (Of(anchorMax, axis) - Of(anchorMin, axis));
}

Vector3 RectTransform::localScale() const { return transform()->localScale(); }
void RectTransform::SetLocalScale(Vector3 scale) { transform()->SetLocalScale(scale); }

}  // namespace engine
