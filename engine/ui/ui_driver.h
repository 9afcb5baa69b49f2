#pragma once
// Drives the interface as a person would: taps, types, toggles, drags and
// picks only controls that can be seen and reached, steps frames, and reads
// texts and states back.
//
// A control can be reached when it is enabled and interactable, its object is
// active in the hierarchy, it (or a child) has a graphic that takes touches,
// and every group settings component on it and above it (up to one that
// ignores its parents) is interactable, blocks touches and is not fully
// transparent. What a person cannot do is refused: nothing changes and the
// result says why.

#include <string>
#include <string_view>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace engine {

// Whether a person could do it, and why not when not.
struct UiResult {
  bool ok = true;
  std::string why;  // empty when ok
  explicit operator bool() const { return ok; }
  static UiResult Refused(std::string why) { return {false, std::move(why)}; }
};

class UiDriver {
 public:
  static bool IsClickable(const Button* button) { return IsReachable(button); }
  static bool IsReachable(const Selectable* control) { return static_cast<bool>(CanReach(control)); }
  // Why a person could not reach the control; ok when they could.
  static UiResult CanReach(const Selectable* control);

  // Taps the button when a person could; false when it cannot be tapped.
  static bool Click(const Button* button);
  // Taps the first button on a live object of that name that a person could
  // tap; false when there is none.
  static bool Click(std::string_view objectName);
  // The first button on a live object of that name, tappable or not.
  static Button* FindButton(std::string_view objectName) { return Find<Button>(objectName); }
  // The first component of T on a live object of that name.
  template <class T>
  static T* Find(std::string_view objectName) {
    for (GameObject* go : World::Get().AllObjects()) {
      if (!Object::IsAlive(go) || go->IsDestroyRequested() || go->Name() != objectName) continue;
      if (T* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
  }

  // Taps the field (starting an edit) and types the text after what it
  // holds, character by character as the field's content type and limit let
  // it; refused for a read-only field, or when no character was taken.
  static UiResult Type(InputField* field, std::string_view text);
  // Deletes what the field holds, as a person would, starting an edit.
  static UiResult Clear(InputField* field);
  // Ends the running edit (the keyboard's done key): onEndEdit fires.
  static UiResult EndEdit(InputField* field);
  // Taps the toggle: it turns over, as its group lets it.
  static UiResult Toggle(engine::Toggle* toggle);
  // Drags the slider's handle to a fraction of its track (0 its start, 1 its
  // end; beyond them the handle stops at the end).
  static UiResult DragSlider(Slider* slider, float fraction);
  // Opens the list and picks the option at that index, or with that text.
  static UiResult PickOption(Dropdown* dropdown, int index);
  static UiResult PickOption(Dropdown* dropdown, std::string_view text);

  // The object is active in the hierarchy and not fully transparent.
  static bool IsShown(const GameObject* object);
  // The product of the group alphas on the object and above it.
  static float EffectiveAlpha(const GameObject* object);
  // The text of the first label on the named object or under it; "" when none.
  static std::string ReadText(std::string_view objectName);

  // Steps the world the given number of frames of its configured length.
  static void Step(int frames = 1);
};

}  // namespace engine
