/*
 * Checks the rectangle arithmetic of RectTransform and the positions, sizes and step counts that
 * layout groups and fitters produce. The tests build small trees with Rect, run a whole rebuild or
 * single steps, and compare against numbers worked out by hand. Elements keep the default centre
 * pivot and joined anchors unless a test changes them, and the expected values rely on that.
 */
#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// With a null parent the element has no parent rectangle, so its anchors are measured against the
// screen.
RectTransform* Rect(GameObject* parent, const char* name, Vector2 size) {
  GameObject* go = GameObject::Create(name);
  if (parent) go->transform()->SetParent(parent->transform(), false);
  auto* rt = go->AddComponent<RectTransform>();
  rt->sizeDelta = size;
  return rt;
}

void ExpectNear(Vector2 a, Vector2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}

TEST(RectTransformTest, AnchorsSpreadGrowWithTheParent) {
  // Fixes the size that parentless rectangles are measured against; the root checks below depend
  // on it.
  Screen::SetResolution(1080, 2400);
  RectTransform* panel = Rect(nullptr, "Panel", {400, 300});
  RectTransform* child = Rect(panel->gameObject(), "Child", {-20, -10});
  EXPECT_EQ(child->rect().size(), (Vector2{-20, -10})) << "anchors together: its own size";
  child->anchorMin = {0, 0};
  child->anchorMax = {1, 1};
  // The anchors span the whole panel, so the size is 400 - 20 by 300 - 10.
  ExpectNear(child->rect().size(), {380, 290}, "stretched");
  // The rectangle starts at minus pivot times size: -0.5 * 380 = -190 and -0.5 * 290 = -145.
  ExpectNear(child->rect().position(), {-190, -145}, "around the pivot");
  child->pivot = {0, 1};
  ExpectNear(child->rect().position(), {0, -290}, "pivot at the top left");

  RectTransform* root = Rect(nullptr, "Root", {0, 0});
  root->anchorMin = {0, 0};
  root->anchorMax = {1, 1};
  ExpectNear(root->rect().size(), {1080, 2400}, "no parent rectangle: the screen's");
  root->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 200);
  EXPECT_FLOAT_EQ(root->rect().width, 200);
  // The anchors already span 1080, so a width of 200 needs 200 - 1080 = -880.
  EXPECT_FLOAT_EQ(root->sizeDelta.x, -880);
}

// Moving one corner keeps the other where it was, whatever the pivot.
TEST(RectTransformTest, OffsetsMoveOneCorner) {
  const Vector2 pivots[] = {{0.5f, 0.5f}, {0, 1}, {1, 0}};
  for (Vector2 pivot : pivots) {
    RectTransform* rt = Rect(nullptr, "Header", {-20, -10});
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = pivot;
    rt->anchoredPosition = {3, -4};
    const Vector2 min = rt->offsetMin();
    // With the centre pivot the corners start at (13, 1) and (-7, -9). Moving the upper one by (7,
    // -71) makes sizeDelta (-13, -81) and the position (6.5, -39.5), which leaves the lower one at
    // (13, 1).
    rt->SetOffsetMax({0, -80});
    ExpectNear(rt->offsetMax(), {0, -80}, "the moved corner");
    ExpectNear(rt->offsetMin(), min, "the other corner");
    rt->SetOffsetMin({5, 6});
    ExpectNear(rt->offsetMin(), {5, 6}, "moved back");
    ExpectNear(rt->offsetMax(), {0, -80}, "kept");
    rt->SetLocalScale({0.8f, 0.8f, 1});
    EXPECT_FLOAT_EQ(rt->transform()->localScale().x, 0.8f);
    DestroyImmediate(rt->gameObject());
  }
}

// A column 300 wide whose height is fitted, with an inactive child between two active ones. The
// padding reads left, right, top, bottom.
struct Column {
  RectTransform* content;
  VerticalLayoutGroup* group;
  ContentSizeFitter* fitter;
  RectTransform *a, *hidden, *c;
  Column() {
    content = Rect(nullptr, "Content", {300, 50});
    group = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->padding = {5, 0, 10, 6};
    group->spacing = 4;
    fitter = content->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    a = Rect(content->gameObject(), "A", {100, 20});
    hidden = Rect(content->gameObject(), "Hidden", {100, 30});
    hidden->gameObject()->SetActive(false);
    c = Rect(content->gameObject(), "C", {80, 40});
  }
};

TEST(LayoutGroupTest, AVerticalGroupStacksItsActiveChildrenAndTheFitterSizesIt) {
  Column col;
  LayoutRebuilder::ForceRebuildLayoutImmediate(col.content);
  EXPECT_EQ(col.a->anchorMin, (Vector2{0, 1}));
  // The centre pivot puts x at 5 + 100 / 2 and y at -(10 + 20 / 2).
  ExpectNear(col.a->anchoredPosition, {55, -20}, "first, below the top padding");
  // C starts at 10 + 20 + 4 = 34 and its middle lies 20 lower; x is 5 + 80 / 2.
  ExpectNear(col.c->anchoredPosition, {45, -54}, "after the spacing; the inactive one takes no room");
  EXPECT_FLOAT_EQ(col.group->preferredHeight(), 10 + 20 + 4 + 40 + 6);
  EXPECT_FLOAT_EQ(col.content->sizeDelta.y, 80);
  EXPECT_FLOAT_EQ(col.content->sizeDelta.x, 300) << "the width is not fitted";
  EXPECT_EQ(col.group->rebuilds(), (LayoutRebuilds{1, 1, 1, 1}));
  // A fitter has no input steps, so its first two counts stay zero.
  EXPECT_EQ(col.fitter->rebuilds(), (LayoutRebuilds{0, 0, 1, 1}));

  // A list refreshed as the shelter does it: the vertical steps only.
  col.hidden->gameObject()->SetActive(true);
  // The input step must come first, as the other two read its result. The fitter may follow the
  // group here because positions along the stacking axis start at the top padding and do not
  // depend on the column's height.
  col.group->CalculateLayoutInputVertical();
  col.group->SetLayoutVertical();
  col.fitter->SetLayoutVertical();
  // The shown child adds its 30 and another gap of 4, moving C from -54 to -88 and the height from
  // 80 to 114.
  ExpectNear(col.c->anchoredPosition, {45, -88}, "below the shown one");
  EXPECT_FLOAT_EQ(col.content->sizeDelta.y, 114);
  EXPECT_EQ(col.group->rebuilds(), (LayoutRebuilds{1, 2, 1, 2}));
  EXPECT_EQ(col.fitter->rebuilds(), (LayoutRebuilds{0, 0, 1, 2}));
}

TEST(LayoutGroupTest, ARowCentresAcrossAndTakesANestedColumnsPreferredSize) {
  RectTransform* row = Rect(nullptr, "Row", {500, 100});
  auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
  group->spacing = 10;
  group->childAlignment = TextAnchor::MiddleCenter;
  RectTransform* icon = Rect(row->gameObject(), "Icon", {40, 40});
  // The height starts at 0, so only the nested group's preferred size can supply the 60 expected
  // below.
  RectTransform* column = Rect(row->gameObject(), "Column", {60, 0});
  auto* inner = column->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  Rect(column->gameObject(), "Line1", {60, 30});
  Rect(column->gameObject(), "Line2", {60, 30});
  LayoutRebuilder::ForceRebuildLayoutImmediate(row);
  // The free room across is 100 - 40 = 60; half of it plus half the icon gives 30 + 20 = 50 down.
  ExpectNear(icon->anchoredPosition, {20, -50}, "centred across the row");
  EXPECT_FLOAT_EQ(inner->preferredHeight(), 60);
  EXPECT_FLOAT_EQ(column->sizeDelta.y, 60);
  ExpectNear(column->anchoredPosition, {40 + 10 + 30, -50}, "after the icon, centred by its fitted height");
  EXPECT_FLOAT_EQ(group->preferredWidth(), 110);
  // The larger of 40 and 60. Measuring the column by its unfitted rectangle would give 40.
  EXPECT_FLOAT_EQ(group->preferredHeight(), 60);
}

}  // namespace
}  // namespace engine
