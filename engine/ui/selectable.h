#pragma once
// What every control a person can operate has in common: its own
// interactable switch. Whether a person can reach it (its object shown, its
// groups interactable and blocking touches, a graphic that takes them) is
// the test driver's check, engine/ui/ui_driver.h.

#include "engine/objects/component.h"

namespace engine {

class Selectable : public Component {
 public:
  bool interactable = true;
};

}  // namespace engine
