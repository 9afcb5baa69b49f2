#pragma once
// Which interface graphics lie under a screen point. A graphic takes
// touches within its screen rectangle when it is enabled, a ray-cast
// target, active in the hierarchy, and no group settings component on it
// or above it (up to one that ignores its parents) lets touches through.

#include <vector>

#include "engine/input/pointer_event.h"
#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/ui/graphic.h"

namespace engine {

// The scene's interface event system: the object the controls ask about
// touches. Headless, it only marks the scene as having an interface.
class EventSystem final : public Cloneable<EventSystem> {};

// On a canvas: tests the graphics under its object.
class GraphicRaycaster final : public Cloneable<GraphicRaycaster> {
 public:
  // Writes the graphics under the point into results (cleared first), the
  // one drawn last (on top) first. Allocates nothing once results has room.
  void Raycast(const PointerEventData& eventData, std::vector<Graphic*>& results) const;
  // Whether some graphic under its object takes a touch at the point.
  bool AnyAt(Vector2 point) const;

  // "Is this screen point over an interface element": a graphic that takes
  // touches there under any enabled raycaster of the current world. Asks
  // only the enabled raycasters, each of its own canvas.
  static bool IsPointerOverInterface(Vector2 point);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
