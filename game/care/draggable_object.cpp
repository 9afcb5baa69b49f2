/*
 * Moves a tool along a surface by casting a ray from the pointer on each drag event, and settles
 * on release whether it was placed. Drag time adds up across drags, and placing is final: later
 * drags and releases are ignored. A second component checks the gap to the pointer in LateUpdate
 * and goes through the same Release, so both ways of ending a drag follow one rule.
 */
#include "game/care/draggable_object.h"

#include "engine/input/pointer_event.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "game/care/dog_activity.h"

std::optional<engine::RaycastHit> DraggableObject::SurfaceUnder(const engine::Camera* camera, engine::Vector2 screen) {
  if (!camera) return std::nullopt;
  const engine::Ray ray = camera->ScreenPointToRay({screen.x, screen.y, 0});
  return engine::Physics::Raycast(ray, kRayLength, engine::LayerMask::GetMask({"DraggableSurface"}));
}

DogActivity* DraggableObject::Owner() const { return _currentActivity.Get(); }

void DraggableObject::Start() {
  // The activities make their tools as their own children.
  if (engine::Transform* parent = transform()->parent()) _currentActivity = parent->gameObject()->GetComponent<DogActivity>();
  // Each drag scales from this stored size, so a factor of 1.2 stays 1.2 times however many frames
  // the drag lasts.
  _originalScale = transform()->localScale();
  _camera = engine::Camera::main();
}

void DraggableObject::OnMouseDrag(const engine::PointerEventData& pointer) {
  if (_placed) return;
  _lastTouch = pointer.position;
  _draggingTime += engine::Time::DeltaTime();  // a frame off the surface counts too
  const std::optional<engine::RaycastHit> hit = SurfaceUnder(_camera.Get(), pointer.position);
  if (!hit) {
    _beingDragged = false;
    return;
  }
  _hit = *hit;
  transform()->SetPosition(hit->point);
  _beingDragged = true;
  if (lookAtDraggableSurface)
    transform()->SetRotation(engine::LookRotation((hit->point - hit->normal) - transform()->position(), engine::Vector3::Up()));
  transform()->SetLocalScale(_originalScale * scaleFactorDragging);
}

void DraggableObject::OnMouseUp(const engine::PointerEventData&) { Release(); }

// Without an owner only the flags change.
void DraggableObject::Release() {
  if (_placed) return;
  DogActivity* owner = _currentActivity.Get();
  // With a minimum of 1 second, a drag of 0.6 is given back, and a second one of 0.6 places the
  // tool at 1.2.
  if (_draggingTime < minDragTime) {
    _beingDragged = false;
    if (owner) owner->DraggableNotPlaced();
    return;
  }
  // The owner may replace or destroy the tool; the flags are this one's.
  _placed = true;
  _beingDragged = false;
  if (owner) owner->DraggablePlaced();
}

void InputLimitCancelDraggable::Start() {
  _camera = engine::Camera::main();
  _draggable = gameObject()->GetComponent<DraggableObject>();
}

void InputLimitCancelDraggable::LateUpdate() {
  DraggableObject* draggable = _draggable.Get();
  if (!draggable || !draggable->BeingDragged()) return;
  const std::optional<engine::RaycastHit> hit = DraggableObject::SurfaceUnder(_camera.Get(), draggable->LastTouch());
  if (!hit) return;
  _hit = *hit;
  // A gap equal to distance already counts as too far.
  if (engine::Vector3::Distance(transform()->position(), hit->point) >= distance) draggable->Release();
}
