/*
 * Computes sizes and positions for rows and columns of rectangles. For each axis CalculateInput
 * first stores a preferred size in preferred_, and SetLayout and ContentSizeFitter::Fit then read
 * the stored sizes, so running the set steps first would use old values. LayoutRebuilder walks a
 * whole tree in that order; code may also call single steps, and the rebuild counters go up either
 * way.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <functional>

#include "engine/objects/game_object.h"

namespace engine {

namespace {

using Axis = RectTransform::Axis;

float& Slot(Vector2& v, Axis axis) { return axis == Axis::Horizontal ? v.x : v.y; }
float Of(Vector2 v, Axis axis) { return axis == Axis::Horizontal ? v.x : v.y; }

// Where a child sits across the axis, as a fraction of the free room.
float CrossFraction(TextAnchor a, Axis cross) {
  // MiddleRight has index 5: across a column 5 % 3 = 2 gives 1.0, the right edge, and across a row
  // 5 / 3 = 1 gives 0.5, the middle. Both rest on the order of the enum's values.
  const int i = static_cast<int>(a);
  // TextAnchor runs Upper/Middle/Lower by Left/Center/Right.
  if (cross == Axis::Horizontal) return static_cast<float>(i % 3) * 0.5f;
  return static_cast<float>(i / 3) * 0.5f;  // from the top
}

// The size a child takes: what its own group asks for on an axis its
// fitter sizes to it, else its rectangle's.
float SizeOf(const RectTransform* child, Axis axis) {
  const GameObject* go = child->gameObject();
  const ContentSizeFitter* fitter = go->GetComponent<ContentSizeFitter>();
  const LayoutGroup* group = go->GetComponent<LayoutGroup>();
  // A nested group's fitter runs after the parent has measured and placed it, so the child's
  // rectangle may still have its old size here. The preferred size is already what the fitter will
  // set.
  if (fitter && group && fitter->IsActiveAndEnabled() && group->IsActiveAndEnabled() &&
      (axis == Axis::Horizontal ? fitter->horizontalFit : fitter->verticalFit) == ContentSizeFitter::FitMode::PreferredSize)
    return axis == Axis::Horizontal ? group->preferredWidth() : group->preferredHeight();
  return Of(child->rect().size(), axis);
}

}  // namespace

std::vector<RectTransform*> LayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (const Transform* child : transform()->children())
    if (child->gameObject()->activeSelf())
      if (RectTransform* rt = child->gameObject()->GetComponent<RectTransform>()) out.push_back(rt);
  return out;
}

void LayoutGroup::CalculateInput(Axis axis) {
  // True when the axis asked for is the one the children are stacked on: sizes add up along it,
  // and the largest one counts across it.
  const bool along = (axis == Axis::Vertical) == vertical_;
  const float pad = axis == Axis::Horizontal ? padding.left + padding.right : padding.top + padding.bottom;
  float size = 0;
  const std::vector<RectTransform*> children = Children();
  for (const RectTransform* child : children) {
    const float s = SizeOf(child, axis);
    size = along ? size + s : std::max(size, s);
  }
  // Gaps lie only between children, so n children have n - 1. The check also keeps an empty group
  // from subtracting 1 from an unsigned zero.
  if (along && children.size() > 1) size += spacing * static_cast<float>(children.size() - 1);
  Slot(preferred_, axis) = pad + size;
}

void LayoutGroup::SetLayout(Axis axis) {
  const bool along = (axis == Axis::Vertical) == vertical_;
  const RectTransform* own = gameObject()->GetComponent<RectTransform>();
  // Without a rectangle of its own, the group aligns its children within its preferred size.
  const float room = own ? Of(own->rect().size(), axis) : Of(preferred_, axis);
  const float start = axis == Axis::Horizontal ? padding.left : padding.top;
  const float inner = room - (axis == Axis::Horizontal ? padding.left + padding.right : padding.top + padding.bottom);
  float at = start;
  for (RectTransform* child : Children()) {
    // Children are placed from the parent's top left corner.
    child->anchorMin = child->anchorMax = {0, 1};
    // Read after the anchors were brought together, so a child's rectangle size is its plain
    // sizeDelta and no longer depends on the parent.
    const float size = SizeOf(child, axis);
    // A child larger than the inner room would give negative free room; the max keeps it at the
    // leading padding, overflowing at the far side.
    const float offset = along ? at : start + std::max(0.0f, inner - size) * CrossFraction(childAlignment, axis);
    // anchoredPosition places the pivot, not the corner, so the pivot's share of the size is
    // added. Y grows upwards, hence the minus: offset 10, height 20 and pivot 0.5 give -20.
    if (axis == Axis::Horizontal)
      child->anchoredPosition.x = offset + child->pivot.x * size;
    else
      child->anchoredPosition.y = -(offset + (1 - child->pivot.y) * size);
    if (along) at += size + spacing;
  }
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
  ++rebuilds_.inputHorizontal;
  CalculateInput(Axis::Horizontal);
}

void LayoutGroup::CalculateLayoutInputVertical() {
  ++rebuilds_.inputVertical;
  CalculateInput(Axis::Vertical);
}

void LayoutGroup::SetLayoutHorizontal() {
  ++rebuilds_.setHorizontal;
  SetLayout(Axis::Horizontal);
}

void LayoutGroup::SetLayoutVertical() {
  ++rebuilds_.setVertical;
  SetLayout(Axis::Vertical);
}

void ContentSizeFitter::Fit(Axis axis) {
  const FitMode mode = axis == Axis::Horizontal ? horizontalFit : verticalFit;
  RectTransform* own = gameObject()->GetComponent<RectTransform>();
  const LayoutGroup* group = gameObject()->GetComponent<LayoutGroup>();
  if (mode != FitMode::PreferredSize || !own || !group) return;
  own->SetSizeWithCurrentAnchors(axis, axis == Axis::Horizontal ? group->preferredWidth() : group->preferredHeight());
}

void ContentSizeFitter::SetLayoutHorizontal() {
  ++rebuilds_.setHorizontal;
  Fit(Axis::Horizontal);
}

void ContentSizeFitter::SetLayoutVertical() {
  ++rebuilds_.setVertical;
  Fit(Axis::Vertical);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (!Object::IsAlive(root)) return;
  // Children go before their parent's group, because the parent's sum reads the preferred size of
  // a nested group through SizeOf. An inactive child drops out with its whole subtree.
  const std::function<void(Transform*, Axis)> inputs = [&](Transform* t, Axis axis) {
    for (Transform* child : t->children())
      if (child->gameObject()->activeSelf()) inputs(child, axis);
    for (LayoutGroup* g : t->gameObject()->GetComponents<LayoutGroup>())
      if (g->IsActiveAndEnabled()) axis == Axis::Horizontal ? g->CalculateLayoutInputHorizontal() : g->CalculateLayoutInputVertical();
  };
  // The fitter goes first because the group beside it reads the resized rectangle for its cross
  // alignment. Parents go before children.
  const std::function<void(Transform*, Axis)> set = [&](Transform* t, Axis axis) {
    for (ContentSizeFitter* f : t->gameObject()->GetComponents<ContentSizeFitter>())
      if (f->IsActiveAndEnabled()) axis == Axis::Horizontal ? f->SetLayoutHorizontal() : f->SetLayoutVertical();
    for (LayoutGroup* g : t->gameObject()->GetComponents<LayoutGroup>())
      if (g->IsActiveAndEnabled()) axis == Axis::Horizontal ? g->SetLayoutHorizontal() : g->SetLayoutVertical();
    for (Transform* child : t->children())
      if (child->gameObject()->activeSelf()) set(child, axis);
  };
  // Both passes finish on the horizontal axis before the vertical one starts.
  for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
    inputs(root->transform(), axis);
    set(root->transform(), axis);
  }
}

}  // namespace engine
