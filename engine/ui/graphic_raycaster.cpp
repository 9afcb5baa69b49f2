/*
 * Finds the graphics under a screen point by walking the object tree below a raycaster. Collect
 * gathers every hit for Raycast, while Any stops at the first one. A shared list of enabled
 * raycasters serves the question whether the point is over the interface at all.
 */
#include "engine/ui/graphic_raycaster.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/ui/canvas_group.h"

namespace engine {

namespace {

// Every enabled raycaster of every world (each asks only its own world's).
std::vector<GraphicRaycaster*>& Enabled() {
  // The list holds plain pointers and owns nothing, so a raycaster must leave it in OnDisable
  // before it is destroyed.
  static std::vector<GraphicRaycaster*> list;
  return list;
}

// Whether the groups on the object and above it let touches land.
bool GroupsBlock(const GameObject* go) {
  // True means the touch lands. A disabled group is passed over. A group's own blocksRaycasts is
  // read before ignoreParentGroups, so a group that ignores its parents can still let touches
  // through.
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    const CanvasGroup* group = t->gameObject()->GetComponent<CanvasGroup>();
    if (!group || !group->enabled()) continue;
    if (!group->blocksRaycasts) return false;
    if (group->ignoreParentGroups) break;
  }
  return true;
}

bool TakesTouchAt(const Graphic* g, Vector2 point) {
  return g && g->enabled() && g->raycastTarget && g->screenRect.Contains(point);
}

// In drawing order: an object before its children, siblings in order.
void Collect(const GameObject* go, Vector2 point, std::vector<Graphic*>& results) {
  // An inactive object hides its whole subtree. A disabled or missed graphic does not: its
  // children are still tested, even outside its rectangle.
  if (!go->activeInHierarchy()) return;
  for (const auto& c : go->components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (TakesTouchAt(g, point) && GroupsBlock(go)) results.push_back(g);
  }
  for (const Transform* child : go->transform()->children()) Collect(child->gameObject(), point, results);
}

bool Any(const GameObject* go, Vector2 point) {
  if (!go->activeInHierarchy()) return false;
  for (const auto& c : go->components())
    if (TakesTouchAt(dynamic_cast<Graphic*>(c.get()), point) && GroupsBlock(go)) return true;
  for (const Transform* child : go->transform()->children())
    if (Any(child->gameObject(), point)) return true;
  return false;
}

}  // namespace

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<Graphic*>& results) const {
  results.clear();
  if (!IsActiveAndEnabled()) return;
  Collect(gameObject(), eventData.position, results);
  // The walk meets the graphic drawn last at the end, so the reversal puts the topmost one first.
  std::reverse(results.begin(), results.end());
}

bool GraphicRaycaster::AnyAt(Vector2 point) const { return IsActiveAndEnabled() && Any(gameObject(), point); }

void GraphicRaycaster::OnEnable() { Enabled().push_back(this); }
void GraphicRaycaster::OnDisable() { std::erase(Enabled(), this); }

bool GraphicRaycaster::IsPointerOverInterface(Vector2 point) {
  for (const GraphicRaycaster* r : Enabled())
    if (r->gameObject()->world() == &World::Get() && r->AnyAt(point)) return true;
  return false;
}

}  // namespace engine
