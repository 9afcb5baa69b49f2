/*
 * Swaps the materials of an element's active graphics: SetAsDisabled gives each one not ignored
 * the grey material, and SetAsEnabled gives each its default one. Both call Gather first, so
 * children added since are included.
 */
#include "game/screens/disable_element_gray_scale.h"

#include <algorithm>

#include "engine/objects/game_object.h"

void DisableElementGrayScale::Gather() {
  elements.clear();
  // The object and its active children, as the engine's child search finds them.
  for (engine::Graphic* g : gameObject()->GetComponentsInChildren<engine::Graphic>()) elements.emplace_back(g);
}

bool DisableElementGrayScale::Ignored(const engine::Graphic* g) const {
  return std::any_of(elementsToIgnore.begin(), elementsToIgnore.end(),
                     [g](const engine::Ref<engine::Graphic>& r) { return r.Get() == g; });
}

void DisableElementGrayScale::SetAsDisabled() {
  Gather();
  for (auto& e : elements)
    if (engine::Graphic* g = e.Get(); g && !Ignored(g)) g->SetMaterial(grayScaleMaterial);
}

void DisableElementGrayScale::SetAsEnabled() {
  Gather();
  // The default material goes on, not whichever one was set before greying.
  for (auto& e : elements)
    if (engine::Graphic* g = e.Get(); g && !Ignored(g)) g->SetMaterial(g->defaultMaterial());
}
