#pragma once
// The one owner of component lifecycles and the one guarded invoker every
// hook goes through.
//
// CallHook calls a hook of a live component; a hook that throws is logged
// with its object, component type and hook name, and the caller goes on, in
// every path (AddComponent, activation, enabling, the frame phases, destroy,
// pause and quit). Hooks are protected, so engine code names them through
// Hooks:
//
//   engine::CallHook(*component, engine::Hooks::Update);
//   engine::CallHook(*component, engine::Hooks::OnApplicationPause, true);
//
// A new hook is a virtual on Component plus one line in Hooks.

#include <exception>
#include <string_view>
#include <utility>

#include "engine/objects/component.h"

namespace engine {

class GameObject;

template <class... Args>
struct Hook {
  void (Component::*method)(Args...);
  const char* name;
};

struct Hooks {
  static constexpr Hook<> Awake{&Component::Awake, "Awake"};
  static constexpr Hook<> OnEnable{&Component::OnEnable, "OnEnable"};
  static constexpr Hook<> OnDisable{&Component::OnDisable, "OnDisable"};
  static constexpr Hook<> Start{&Component::Start, "Start"};
  static constexpr Hook<> FixedUpdate{&Component::FixedUpdate, "FixedUpdate"};
  static constexpr Hook<> Update{&Component::Update, "Update"};
  static constexpr Hook<> LateUpdate{&Component::LateUpdate, "LateUpdate"};
  static constexpr Hook<> OnDestroy{&Component::OnDestroy, "OnDestroy"};
  static constexpr Hook<bool> OnApplicationPause{&Component::OnApplicationPause, "OnApplicationPause"};
  static constexpr Hook<> OnApplicationQuit{&Component::OnApplicationQuit, "OnApplicationQuit"};
  static constexpr Hook<> OnPostRender{&Component::OnPostRender, "OnPostRender"};
  static constexpr Hook<Collider*> OnTriggerEnter{&Component::OnTriggerEnter, "OnTriggerEnter"};
  static constexpr Hook<Collider*> OnTriggerStay{&Component::OnTriggerStay, "OnTriggerStay"};
  static constexpr Hook<Collider*> OnTriggerExit{&Component::OnTriggerExit, "OnTriggerExit"};
  static constexpr Hook<const Collision&> OnCollisionEnter{&Component::OnCollisionEnter, "OnCollisionEnter"};
  static constexpr Hook<const PointerEventData&> OnMouseDown{&Component::OnMouseDown, "OnMouseDown"};
  static constexpr Hook<const PointerEventData&> OnMouseDrag{&Component::OnMouseDrag, "OnMouseDrag"};
  static constexpr Hook<const PointerEventData&> OnMouseUp{&Component::OnMouseUp, "OnMouseUp"};
};

// Logs a failure of code run for a component: "Exception in <what> of
// <object> (<component type>): <message>".
void ReportFailure(const Component* c, std::string_view what, std::string_view message);
// The same for the exception being handled (call it inside a catch).
void ReportCurrentException(const Component* c, std::string_view what);

// Calls the hook of a component known to be alive (the frame's phase lists
// hold only live ones). False when it threw.
template <class... Args, class... Given>
bool CallLiveHook(Component& c, const Hook<Args...>& hook, Given&&... args) {
  try {
    (c.*hook.method)(std::forward<Given>(args)...);
    return true;
  } catch (...) {
    ReportCurrentException(&c, hook.name);
    return false;
  }
}

// Calls the hook unless the component has been destroyed. False when it was
// not called or threw.
template <class... Args, class... Given>
bool CallHook(Component& c, const Hook<Args...>& hook, Given&&... args) {
  return Object::IsAlive(&c) && CallLiveHook(c, hook, std::forward<Given>(args)...);
}

// Guards any other call made for a component (routines, delayed calls).
template <class F>
bool CallGuarded(const Component* c, std::string_view what, F&& f) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (...) {
    ReportCurrentException(c, what);
    return false;
  }
}

// Every change of a component's lifecycle state happens here, and only
// here are Awake, OnEnable, OnDisable, Start and OnDestroy called.
class Lifecycle {
 public:
  // A component was just attached: Awake and OnEnable when its object is
  // active in the hierarchy (both wait for the first activation otherwise),
  // then Start is queued.
  static void Attached(Component& c);
  // The object's activeSelf or its parent's state changed: wakes and
  // enables, or disables, its components and then its children's.
  static void UpdateActive(GameObject& go);
  // The component's own switch changed.
  static void EnabledChanged(Component& c);
  // Start, once, when the component is still active and enabled.
  static void RunStart(Component& c);
  // Stops its routines and calls OnDisable when OnEnable ran last.
  static void Disable(Component& c);
  // OnDestroy, once and only after Awake (Disable comes first); its delayed
  // calls are cancelled and its connections dropped.
  static void Destroy(Component& c);
};

}  // namespace engine
