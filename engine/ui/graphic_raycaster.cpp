#include "engine/ui/graphic_raycaster.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/ui/canvas_group.h"

namespace engine {

namespace {

// Whether the groups on the object and above it let touches land.
bool GroupsBlock(const GameObject* go) {
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    const CanvasGroup* group = t->gameObject()->GetComponent<CanvasGroup>();
    if (!group || !group->enabled()) continue;
    if (!group->blocksRaycasts) return false;
    if (group->ignoreParentGroups) break;
  }
  return true;
}

// In drawing order: an object before its children, siblings in order.
void Collect(const GameObject* go, Vector2 point, std::vector<Graphic*>& results) {
  if (!go->activeInHierarchy()) return;
  for (const auto& c : go->components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (!g || !g->enabled() || !g->raycastTarget || !g->screenRect.Contains(point)) continue;
    if (GroupsBlock(go)) results.push_back(g);
  }
  for (const Transform* child : go->transform()->children()) Collect(child->gameObject(), point, results);
}

}  // namespace

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<Graphic*>& results) const {
  results.clear();
  if (!IsActiveAndEnabled()) return;
  Collect(gameObject(), eventData.position, results);
  std::reverse(results.begin(), results.end());
}

}  // namespace engine
