/*
 * Keeps a click's listeners in the order they were added, and calls them in that order. A listener
 * is found by its target's id and its name together.
 */
#include "engine/ui/button.h"

#include <algorithm>

namespace engine {

void ClickEvent::AddListener(const Object* target, std::string name, std::function<void()> call) {
  listeners_.push_back({target ? target->Id() : ObjectId{}, target != nullptr, std::move(name),
                        std::move(call)});
}

void ClickEvent::RemoveListener(const Object* target, std::string_view name) {
  const ObjectId id = target ? target->Id() : ObjectId{};
  for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
    if (it->target == id && it->name == name) {
      // A reverse iterator's base() lies one element further on, so next(it).base() points at the
      // match itself, the newest one.
      listeners_.erase(std::next(it).base());
      return;
    }
  }
}

bool ClickEvent::HasListener(const Object* target, std::string_view name) const {
  const ObjectId id = target ? target->Id() : ObjectId{};
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const Listener& l) { return l.target == id && l.name == name; });
}

void ClickEvent::Invoke() const {
  // Listeners may add or remove listeners while the copy is walked.
  const std::vector<Listener> snapshot = listeners_;
  for (const Listener& l : snapshot) {
    if (l.hasTarget && !Object::IsAlive(l.target)) continue;
    if (l.call) l.call();
  }
}

}  // namespace engine
