#pragma once
// Layout groups place the active children of their object one after the
// other, horizontally or vertically, from the top left inside the padding,
// with the spacing between them; each child keeps its own size, and the
// group's preferred size is what its children and padding take. A content
// size fitter on the same object sizes that object's rectangle to the
// group's preferred size.
//
// A layout is worked out in steps, as the engine's own rebuild does: the
// sizes the layout asks for (CalculateLayoutInput...), then the positions
// and sizes it sets (SetLayout...), horizontally, then vertically.
// LayoutRebuilder::ForceRebuildLayoutImmediate runs all four over a tree.
// Every step is counted on its component (rebuilds()), so a test reads what
// was recomputed and how often. Nothing recomputes a layout by itself.

#include <vector>

#include "engine/objects/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// How often each step of a layout has run on a component.
struct LayoutRebuilds {
  int inputHorizontal = 0;
  int inputVertical = 0;
  int setHorizontal = 0;
  int setVertical = 0;
  bool operator==(const LayoutRebuilds&) const = default;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  float spacing = 0;
  // Where the children sit across the group's axis (the part along the
  // axis is ignored: children always start at the top or left).
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  void CalculateLayoutInputHorizontal();
  void CalculateLayoutInputVertical();
  void SetLayoutHorizontal();
  void SetLayoutVertical();

  // As of the last CalculateLayoutInput... of that axis.
  float preferredWidth() const { return preferred_.x; }
  float preferredHeight() const { return preferred_.y; }
  const LayoutRebuilds& rebuilds() const { return rebuilds_; }

 protected:
  explicit LayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  // The active children with a rectangle, in order.
  std::vector<RectTransform*> Children() const;
  void CalculateInput(RectTransform::Axis axis);
  void SetLayout(RectTransform::Axis axis);

  bool vertical_;
  Vector2 preferred_;
  LayoutRebuilds rebuilds_;
};

class HorizontalLayoutGroup final : public Cloneable<HorizontalLayoutGroup, LayoutGroup> {
 public:
  HorizontalLayoutGroup() : Cloneable(false) {}
};

class VerticalLayoutGroup final : public Cloneable<VerticalLayoutGroup, LayoutGroup> {
 public:
  VerticalLayoutGroup() : Cloneable(true) {}
};

// Sizes its object's rectangle to the preferred size of the layout group on
// the same object, on the axes asked for.
class ContentSizeFitter final : public Cloneable<ContentSizeFitter> {
 public:
  enum class FitMode { Unconstrained, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayoutHorizontal();
  void SetLayoutVertical();
  const LayoutRebuilds& rebuilds() const { return rebuilds_; }

 private:
  void Fit(RectTransform::Axis axis);
  LayoutRebuilds rebuilds_;
};

struct LayoutRebuilder {
  // Every layout group and fitter in the tree: the sizes asked for from the
  // leaves up, then the positions set from the root down (a fitter before
  // the group beside it), horizontally and then vertically.
  static void ForceRebuildLayoutImmediate(RectTransform* root);
};

}  // namespace engine
