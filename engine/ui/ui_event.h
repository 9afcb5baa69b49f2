#pragma once
// The event of an interface control (a click, a toggle's or a slider's new
// value, an input field's text). Listeners are named by their target object
// and a name, so code can tell whether one is attached and detach it; a
// listener whose target has been destroyed is never called.

#include <functional>
#include <string_view>
#include <utility>

#include "engine/objects/signal.h"

namespace engine {

template <class... Args>
class UiEvent : public Signal<Args...> {
 public:
  // Appends a listener; the same target and name may be added twice and
  // then run twice, as the engine's events do.
  void AddListener(const Object* target, std::string_view name, std::function<void(Args...)> call) {
    if (!call) call = [](Args...) {};
    this->Add(Delegate<Args...>::Named(target, name, std::move(call)));
  }
  // Removes the last listener added with this target and name.
  void RemoveListener(const Object* target, std::string_view name) {
    this->Remove(Delegate<Args...>::Named(target, name));
  }
  bool HasListener(const Object* target, std::string_view name) const {
    return this->Contains(Delegate<Args...>::Named(target, name));
  }
  void RemoveAllListeners() { this->Clear(); }
  // Calls every live listener, in the order added, on a snapshot.
  void Invoke(const Args&... args) const { this->Raise(args...); }
};

}  // namespace engine
