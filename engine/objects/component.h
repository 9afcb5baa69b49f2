#pragma once
// Components: the units of behaviour that live on scene objects. The world
// calls their hooks; subclasses override the ones they need.
//
// Lifecycle: Awake runs inside AddComponent (or at first activation of an
// inactive object), OnEnable on every activation, Start once before the
// first Update (never inside the call that created the component), then
// FixedUpdate / Update / LateUpdate each frame, OnDisable when deactivated
// and OnDestroy when destroyed. Every hook is called through the guarded
// invoker of engine/lifecycle.h: a hook that throws is logged and the
// frame goes on.
//
// Component's own FixedUpdate, Update and LateUpdate are empty and tell the
// world that the type has none, so it stops calling them; an override need
// not (and should not) call them. The physics hooks and OnPostRender do the
// same.

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <map>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/objects/connection.h"
#include "engine/objects/execution_order.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"

namespace engine {

class GameObject;
class Transform;
class PhaseList;
class Collider;
struct Collision;
struct PointerEventData;

class Component : public Object {
 public:
  using Method = std::function<void(const std::any& argument)>;

  // The execution order of this type (engine/execution_order.h); a
  // subclass hides it with its own.
  static constexpr int kExecutionOrder = ExecutionOrder::Default;

  Component();
  Component(const Component& other);
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  // The enabled switch of the component itself.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Enabled, awake and on an object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  // The order its type was added with (kExecutionOrder of that type).
  int executionOrder() const { return executionOrder_; }
  // When it was registered with its world (larger is later): among equal
  // execution orders, the world's lookups by type meet components in this order.
  std::uint64_t RegisteredOrder() const { return registeredOrder_; }
  // False once its OnPostRender was found to be Component's own.
  bool MayPostRender() const { return !(emptyHooks_ & kEmptyPostRender); }

  // Keeps a connection for as long as this component lives: it goes when
  // the component is destroyed, right after OnDestroy.
  //   Keep(World::Get().SceneLoaded().Connect(this, [this](const Scene& s) { ... }));
  void Keep(Connection connection);

  // Routines of this component; they end when it is destroyed or its object
  // is deactivated.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Operations callable by name (delayed calls, SendMessage, animation events).
  void RegisterMethod(std::string name, Method method);
  void RegisterMethod(std::string name, std::function<void()> method);
  bool HasMethod(std::string_view name) const;
  // Calls a registered operation; false when there is none of that name.
  bool CallMethod(std::string_view name, const std::any& argument = {});

  // Delayed calls of a registered operation, in scaled game time.
  void Invoke(std::string name, float delay);
  void InvokeRepeating(std::string name, float delay, float period);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // A copy of this component for Instantiate; nullptr when the type cannot
  // be copied. Derive from Cloneable<T> to support it.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void FixedUpdate();
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // After a camera on the same object has rendered.
  virtual void OnPostRender();
  // After a physics step, for a collider of this object (or of its body)
  // and a trigger it touches: the first step, every later step, the first
  // step apart. other is the collider on the other side.
  virtual void OnTriggerEnter(Collider* other);
  virtual void OnTriggerStay(Collider* other);
  virtual void OnTriggerExit(Collider* other);
  // After a physics step in which two solid colliders started touching.
  virtual void OnCollisionEnter(const Collision& collision);
  // For a collider of this object that a touch began on, unless an
  // interface element took the touch (engine/input/pointer_router.h): the
  // touch began; it is held, every frame until it ends, wherever the finger
  // is; it ended or was cancelled.
  virtual void OnMouseDown(const PointerEventData& /*pointer*/) {}
  virtual void OnMouseDrag(const PointerEventData& /*pointer*/) {}
  virtual void OnMouseUp(const PointerEventData& /*pointer*/) {}

 private:
  friend class GameObject;
  friend class World;
  friend class Lifecycle;
  friend class PhaseList;
  friend class ObjectRegistry;
  friend struct Hooks;
  friend class PhysicsScene;

  // One slot per phase list the component is in (see PhaseList): the three
  // frame hooks, and every component for pause and quit.
  enum PhaseSlot { kFixedSlot = 0, kUpdateSlot = 1, kLateSlot = 2, kEverySlot = 3 };
  static constexpr int kPhaseLists = 4;
  static constexpr std::uint32_t kNoSlot = 0xffffffffu;

  GameObject* gameObject_ = nullptr;
  std::uint64_t registeredOrder_ = 0;
  int executionOrder_ = ExecutionOrder::Default;
  std::uint32_t phaseSlots_[kPhaseLists] = {kNoSlot, kNoSlot, kNoSlot, kNoSlot};
  // Phases whose hook is Component's own (bit per phase list), and kEmptyPostRender.
  std::uint8_t emptyHooks_ = 0;
  static constexpr std::uint8_t kEmptyPostRender = 1u << kPhaseLists;
  // Physics hooks that are Component's own, so the physics step skips them
  // (bit per PhysicsScene event kind).
  std::uint8_t emptyPhysicsHooks_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool destroyed_ = false;     // OnDestroy ran
  // Shared, so a call holds its operation alive without copying it: the
  // call may register or remove operations, or destroy the component.
  std::map<std::string, std::shared_ptr<const Method>, std::less<>> methods_;
  std::vector<Connection> connections_;
};

namespace detail {
// One table for every cast of ComponentCast: (most-derived type, target
// type) to the offset, or none.
struct CastEntry {
  const std::type_info* from = nullptr;
  const std::type_info* to = nullptr;
  std::int32_t offset = 0;
  bool is = false;
};
inline thread_local std::array<CastEntry, 1024> castTable{};
}  // namespace detail

// dynamic_cast<T*> of a component, for the lookups by type that run every
// frame. The runtime's cast walks the class tree comparing type names; but
// a component holds one Component, so for one most-derived type the answer
// is always the same offset (or none). It is worked out once per pair of
// types and thread and read from a table after that.
template <class T, class From>
T* ComponentCast(From* from) {
  static_assert(std::is_base_of_v<Component, std::remove_const_t<From>>);
  if constexpr (std::is_base_of_v<std::remove_const_t<T>, std::remove_const_t<From>>) {
    return from;
  } else {
    if (!from) return nullptr;
    const std::type_info* type = &typeid(*from);
    const std::type_info* to = &typeid(T);
    const auto key = reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull ^
                     reinterpret_cast<std::uintptr_t>(to) * 0xC2B2AE3D27D4EB4Full;
    detail::CastEntry& e = detail::castTable[(key >> 40) % detail::castTable.size()];
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    if (e.from != type || e.to != to) {
      T* cast = dynamic_cast<T*>(from);
      const std::ptrdiff_t offset = cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(from) : 0;
      // An offset too large for the table is never kept (no component is that big).
      if (offset >= INT32_MIN && offset <= INT32_MAX) e = {type, to, static_cast<std::int32_t>(offset), cast != nullptr};
      return cast;
    }
    return e.is ? reinterpret_cast<T*>(reinterpret_cast<Byte*>(from) + e.offset) : nullptr;
  }
}

// Gives a component type a Clone that copies it, for Instantiate.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace engine
