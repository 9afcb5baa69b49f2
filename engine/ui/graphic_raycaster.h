#pragma once
// Which interface graphics lie under a screen point. A graphic takes
// touches within its screen rectangle when it is enabled, a ray-cast
// target, active in the hierarchy, and no group settings component on it
// or above it (up to one that ignores its parents) lets touches through.

#include <vector>

#include "engine/objects/component.h"
#include "engine/math/vector.h"
#include "engine/ui/graphic.h"

namespace engine {

// The pointer record of one interface test.
struct PointerEventData {
  Vector2 position;  // screen pixels from the bottom left
};

// The scene's interface event system: the object the controls ask about
// touches. Headless, it only marks the scene as having an interface.
class EventSystem final : public Cloneable<EventSystem> {};

// On a canvas: tests the graphics under its object.
class GraphicRaycaster final : public Cloneable<GraphicRaycaster> {
 public:
  // Writes the graphics under the point into results (cleared first), the
  // one drawn last (on top) first. Allocates nothing once results has room.
  void Raycast(const PointerEventData& eventData, std::vector<Graphic*>& results) const;
};

}  // namespace engine
