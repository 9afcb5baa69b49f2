/*
 * Implements what components share whatever their subclass: the enabled switch, the record of
 * hooks left empty, and operations callable by name. Operations sit in methods_, where CallMethod
 * finds them. Routines and delayed calls are handed to the schedule of the object's world with
 * this component as owner, so they need an attached object.
 */
#include "engine/objects/component.h"

#include "engine/objects/game_object.h"
#include "engine/objects/lifecycle.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"

namespace engine {

Component::Component() = default;

// A copy starts fresh: not attached, not awake, no registered operations
// (they are bound to the original; Awake registers them again).
Component::Component(const Component& other)
    : Object(other), executionOrder_(other.executionOrder_), enabled_(other.enabled_) {}

Component::~Component() = default;

Transform* Component::transform() const {
  return gameObject_ ? gameObject_->transform() : nullptr;
}

// The enabled flag alone is not enough: a component still waiting for its Awake, or already past
// OnDestroy, counts as inactive.
bool Component::IsActiveAndEnabled() const {
  return gameObject_ && enabled_ && awoken_ && !destroyed_ && gameObject_->activeInHierarchy();
}

void Component::Keep(Connection connection) {
  if (destroyed_) return;  // dropped at once: it would outlive its owner
  connections_.push_back(std::move(connection));
}

// Setting the value it already has does nothing, so Lifecycle hears of real changes only, and
// finds the new value in place.
void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Lifecycle::EnabledChanged(*this);
}

// The type has no hook of its own for this phase: the world stops calling it.
void Component::FixedUpdate() { emptyHooks_ |= 1u << kFixedSlot; }
void Component::Update() { emptyHooks_ |= 1u << kUpdateSlot; }
void Component::LateUpdate() { emptyHooks_ |= 1u << kLateSlot; }
// Bit 4, just past the four phase list bits, so it shares the byte without clashing with them.
void Component::OnPostRender() { emptyHooks_ |= kEmptyPostRender; }
// Bits in the order of PhysicsScene's event kinds: enter, stay, exit, collision enter.
void Component::OnTriggerEnter(Collider*) { emptyPhysicsHooks_ |= 1u << 0; }
void Component::OnTriggerStay(Collider*) { emptyPhysicsHooks_ |= 1u << 1; }
void Component::OnTriggerExit(Collider*) { emptyPhysicsHooks_ |= 1u << 2; }
void Component::OnCollisionEnter(const Collision&) { emptyPhysicsHooks_ |= 1u << 3; }

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!routine.Valid()) return {};
  // Only the object's state counts here; enabled_ is not looked at, so a disabled component can
  // still start a routine.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) {
    Log::Error("StartRoutine: the object '" + (gameObject_ ? gameObject_->Name() : std::string("?")) +
               "' is inactive or destroyed, the routine does not start");
    return {};
  }
  return gameObject_->world()->Schedule().StartRoutine(this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
  if (gameObject_) gameObject_->world()->Schedule().StopRoutine(this, handle);
}
void Component::StopAllRoutines() {
  if (gameObject_) gameObject_->world()->Schedule().StopAllRoutines(this);
}

// Registering a name again replaces the shared pointer, not the function behind it, so a call in
// progress finishes with the old operation.
void Component::RegisterMethod(std::string name, Method method) {
  methods_[std::move(name)] = std::make_shared<const Method>(std::move(method));
}

// Wraps a callable without parameters so that both forms fit one map; the argument given to
// CallMethod is ignored.
void Component::RegisterMethod(std::string name, std::function<void()> method) {
  methods_[std::move(name)] =
      std::make_shared<const Method>([m = std::move(method)](const std::any&) { m(); });
}

bool Component::HasMethod(std::string_view name) const { return methods_.find(name) != methods_.end(); }

bool Component::CallMethod(std::string_view name, const std::any& argument) {
  auto it = methods_.find(name);
  if (it == methods_.end()) return false;
  const std::shared_ptr<const Method> m = it->second;  // kept through the call
  (*m)(argument);
  return true;
}

void Component::Invoke(std::string name, float delay) {
  // The name is passed on without checking that it is registered. A period of -1 marks a call that
  // does not repeat.
  if (gameObject_ && !destroyed_) gameObject_->world()->Schedule().AddInvoke(this, std::move(name), delay, -1);
}
void Component::InvokeRepeating(std::string name, float delay, float period) {
  if (gameObject_ && !destroyed_) gameObject_->world()->Schedule().AddInvoke(this, std::move(name), delay, period);
}
void Component::CancelInvoke(std::string_view name) {
  if (gameObject_) gameObject_->world()->Schedule().CancelInvoke(this, name);
}
void Component::CancelInvoke() {
  if (gameObject_) gameObject_->world()->Schedule().CancelAllInvokes(this);
}
bool Component::IsInvoking(std::string_view name) const {
  return gameObject_ && gameObject_->world()->Schedule().IsInvoking(this, name);
}

}  // namespace engine
