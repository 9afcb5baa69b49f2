#pragma once
// A button and its click event (engine/ui/ui_event.h).

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

// A click's event: named listeners, none of a destroyed target called.
class ClickEvent : public UiEvent<> {};

class Button final : public Selectable {
 public:
  ClickEvent onClick;

  // What a click of a person's finger does once it lands (the driver checks
  // that it can land).
  void Press() const { onClick.Invoke(); }
};

}  // namespace engine
