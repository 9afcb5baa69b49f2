#pragma once
// A button and its click event. Listeners are named by their target object
// and a name, so code can tell whether one is attached and detach it; a
// listener whose target has been destroyed is never called.

#include <functional>
#include <string_view>
#include <utility>

#include "engine/objects/component.h"
#include "engine/objects/signal.h"

namespace engine {

class ClickEvent : public Signal<> {
 public:
  // Appends a listener; the same target and name may be added twice and
  // then run twice, as the engine's events do.
  void AddListener(const Object* target, std::string_view name, std::function<void()> call) {
    if (!call) call = [] {};
    Add(Delegate<>::Named(target, name, std::move(call)));
  }
  // Removes the last listener added with this target and name.
  void RemoveListener(const Object* target, std::string_view name) { Remove(Delegate<>::Named(target, name)); }
  bool HasListener(const Object* target, std::string_view name) const {
    return Contains(Delegate<>::Named(target, name));
  }
  void RemoveAllListeners() { Clear(); }
  // Calls every live listener, in the order added, on a snapshot.
  void Invoke() const { Raise(); }
};

class Button final : public Component {
 public:
  bool interactable = true;
  ClickEvent onClick;

  // What a click of a person's finger does once it lands (the driver checks
  // that it can land).
  void Press() const { onClick.Invoke(); }
};

}  // namespace engine
