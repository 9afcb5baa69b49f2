#pragma once
// A care tool the player drags over the floor (a bowl, the soap): while a
// touch that began on its collider is held it follows the point of the
// "DraggableSurface" layer under the finger; on release it counts as
// placed once the drags added up to minDragTime, else its activity puts it
// back. InputLimitCancelDraggable ends a drag early when the activity holds
// the tool too far from the finger.

#include <optional>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"

class DogActivity;
namespace engine {
class Camera;
}

class DraggableObject final : public engine::Cloneable<DraggableObject> {
 public:
  // How far the touch ray looks for the surface.
  static constexpr float kRayLength = 100;

  float scaleFactorDragging = 1;
  bool lookAtDraggableSurface = false;
  // Least accumulated drag time (seconds) for a release to place the tool.
  float minDragTime = 0;

  const engine::RaycastHit& HitInfo() const { return _hit; }
  bool BeingDragged() const { return _beingDragged; }
  bool Placed() const { return _placed; }
  float DraggingTime() const { return _draggingTime; }
  // Where the finger holding it was last, in screen pixels.
  engine::Vector2 LastTouch() const { return _lastTouch; }
  DogActivity* Owner() const;

  // The release: placed, or given back to the activity when dragged too
  // briefly. Also run by InputLimitCancelDraggable.
  void Release();

  // The ray of a screen point against the draggable surface; nothing
  // without a camera or a hit.
  static std::optional<engine::RaycastHit> SurfaceUnder(const engine::Camera* camera, engine::Vector2 screen);

 protected:
  void Start() override;
  void OnMouseDrag(const engine::PointerEventData& pointer) override;
  void OnMouseUp(const engine::PointerEventData& pointer) override;

 private:
  float _draggingTime = 0;
  engine::Vector3 _originalScale{1, 1, 1};
  engine::Ref<engine::Camera> _camera;
  engine::RaycastHit _hit;
  bool _placed = false;
  bool _beingDragged = false;
  engine::Ref<DogActivity> _currentActivity;
  engine::Vector2 _lastTouch;
};

class InputLimitCancelDraggable final : public engine::Cloneable<InputLimitCancelDraggable> {
 public:
  // The largest gap (world units) between the tool and the point under the finger.
  float distance = 1;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::Camera> _camera;
  engine::RaycastHit _hit;
  engine::Ref<DraggableObject> _draggable;
};
