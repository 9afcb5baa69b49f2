/*
 * Turns touches into mouse hooks on the object first hit. Down casts the ray and stores a Capture;
 * Held and Up find it by pointer id, and all three pass a copy to Deliver, which calls the
 * components. Handlers may call back into the router and change captures_, so no pointer into it
 * is used after a delivery.
 */
#include "engine/input/pointer_router.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic_raycaster.h"

namespace engine {

PointerRouter::Capture* PointerRouter::Find(int pointerId) {
  for (Capture& c : captures_)
    if (c.pointer.pointerId == pointerId) return &c;
  return nullptr;
}

GameObject* PointerRouter::Target(int pointerId) const {
  for (const Capture& c : captures_)
    if (c.pointer.pointerId == pointerId) return c.target.Get();
  return nullptr;
}

bool PointerRouter::Down(int pointerId, Vector2 position) {
  // A finger that began again without ending: its old touch is cancelled.
  if (Capture* old = Find(pointerId)) Up(pointerId, old->pointer.position, true);
  if (GraphicRaycaster::IsPointerOverInterface(position)) return false;
  const Camera* camera = Camera::main();
  if (!camera) return false;
  const std::optional<RaycastHit> hit =
      Physics::Raycast(camera->ScreenPointToRay({position.x, position.y, 0}), maxDistance, layerMask);
  if (!hit || !Object::IsAlive(hit->collider)) return false;
  Capture capture;
  capture.pointer.pointerId = pointerId;
  capture.pointer.position = capture.pointer.pressPosition = position;
  capture.pointer.pressHit = *hit;
  capture.target = hit->collider->gameObject();
  capture.collider = hit->collider;
  // Stored before the hook runs, so a down handler that ends this touch finds it.
  captures_.push_back(capture);
  Deliver(Hooks::OnMouseDown, capture);
  return true;
}

void PointerRouter::Held(int pointerId, Vector2 position) {
  Capture* capture = Find(pointerId);
  if (!capture) return;
  // Taken before the stored position is overwritten: from x 500 to 510 the delta is 10.
  capture->pointer.delta = position - capture->pointer.position;
  capture->pointer.position = position;
  // A copy: a handler may end this touch or begin others.
  Deliver(Hooks::OnMouseDrag, *capture);
}

void PointerRouter::Up(int pointerId, Vector2 position, bool canceled) {
  Capture* found = Find(pointerId);
  if (!found) return;
  // Copied first because the erase invalidates the found pointer, and erased before delivery so
  // that a handler may begin a new touch with the same id.
  Capture capture = *found;
  captures_.erase(captures_.begin() + (found - captures_.data()));
  capture.pointer.delta = position - capture.pointer.position;
  capture.pointer.position = position;
  capture.pointer.canceled = canceled;
  Deliver(Hooks::OnMouseUp, capture);
}

void PointerRouter::Deliver(const Hook<const PointerEventData&>& hook, Capture capture) {
  GameObject* target = capture.target.Get();
  if (!target) return;
  capture.pointer.pressHit.collider = capture.collider.Get();
  // By handle and in execution order, as the physics events are.
  std::vector<Ref<Component>> listeners;
  // No hook has run yet, so the sort can use the handles unchecked; being stable, it keeps
  // component order among equal execution orders.
  for (const auto& c : target->components()) listeners.emplace_back(c.get());
  std::stable_sort(listeners.begin(), listeners.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
    return a.Get()->executionOrder() < b.Get()->executionOrder();
  });
  // Each handle is resolved just before its call, so a component destroyed or disabled by an
  // earlier one is skipped.
  for (const Ref<Component>& ref : listeners)
    if (Component* c = ref.Get(); c && c->IsActiveAndEnabled()) CallHook(*c, hook, capture.pointer);
  if (Object::IsAlive(capture.target.Id())) routed_.Raise({hook.name, capture.target.Get(), &capture.pointer});
}

}  // namespace engine
