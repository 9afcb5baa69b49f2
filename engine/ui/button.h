#pragma once
// A button and its click event. Listeners are named by their target object
// and a name, so code can tell whether one is attached and detach it; a
// listener whose target has been destroyed is skipped.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {

class ClickEvent {
 public:
  // Appends a listener; the same target and name may be added twice and
  // then run twice, as the engine's events do.
  void AddListener(const Object* target, std::string name, std::function<void()> call);
  // Removes the last listener added with this target and name.
  void RemoveListener(const Object* target, std::string_view name);
  bool HasListener(const Object* target, std::string_view name) const;
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t Count() const { return listeners_.size(); }
  // Calls every live listener, in the order added, on a snapshot.
  void Invoke() const;

 private:
  struct Listener {
    ObjectId target;
    bool hasTarget;
    std::string name;
    std::function<void()> call;
  };
  std::vector<Listener> listeners_;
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
