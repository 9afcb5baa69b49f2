#pragma once
// Touches on the 3D scene, routed to the collider under them.
//
// When a touch begins, unless an interface element takes touches at that
// point (GraphicRaycaster::IsPointerOverInterface), a ray from the main
// camera through the point, on the router's layer mask, finds the nearest
// collider (the physics index's ray cast: no scan of the colliders). That
// collider's object captures the touch: its active and enabled components
// hear OnMouseDown, then OnMouseDrag in every frame the touch is held,
// moving or not and wherever the finger goes, then OnMouseUp when it ends
// or is cancelled (PointerEventData::canceled). A touch that began on no
// collider is nobody's.
//
// Hooks go through the guarded invoker, in the components' execution order;
// a capture holds its object by handle, so nothing is called on an object
// that is gone, and a handler may destroy anything. Each touch is routed on
// its own: two fingers may hold two objects.
//
// The input service (framework/services/input) feeds the router from the
// tracked touches it makes each frame (fingers, or the pointer), so touch
// scripts reach it too.

#include <limits>
#include <string_view>
#include <vector>

#include "engine/input/pointer_event.h"
#include "engine/objects/layers.h"
#include "engine/objects/lifecycle.h"
#include "engine/objects/object.h"
#include "engine/objects/signal.h"
#include "engine/physics/physics.h"

namespace engine {

// One hook call the router made, for traces.
struct PointerRoute {
  std::string_view hook;  // "OnMouseDown", "OnMouseDrag", "OnMouseUp"
  GameObject* target = nullptr;
  const PointerEventData* pointer = nullptr;
};

class PointerRouter {
 public:
  // The layers the ray looks at (default: all but "Ignore Raycast") and how
  // far it goes.
  int layerMask = LayerMask::kDefaultRaycastLayers;
  float maxDistance = std::numeric_limits<float>::infinity();

  // A touch began at the screen point. True when a collider took it.
  bool Down(int pointerId, Vector2 position);
  // The touch is still held this frame, at the point.
  void Held(int pointerId, Vector2 position);
  // The touch ended, or the platform cancelled it; the touch is forgotten.
  void Up(int pointerId, Vector2 position, bool canceled = false);
  // Forgets every touch without a call (a scene was loaded).
  void Clear() { captures_.clear(); }

  // The object holding the touch; none when nobody does.
  GameObject* Target(int pointerId) const;
  std::size_t CaptureCount() const { return captures_.size(); }

  // Every hook call, after it was made.
  Signal<const PointerRoute&>& Routed() { return routed_; }

 private:
  struct Capture {
    PointerEventData pointer;
    Ref<GameObject> target;
    Ref<Collider> collider;
  };
  Capture* Find(int pointerId);
  void Deliver(const Hook<const PointerEventData&>& hook, Capture capture);

  std::vector<Capture> captures_;
  Signal<const PointerRoute&> routed_;
};

}  // namespace engine
