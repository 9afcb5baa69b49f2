#pragma once
// Drives the interface as a person would: taps only controls that can be
// seen and reached, steps frames, and reads texts and states back.
//
// A control can be tapped when it is enabled and interactable, its object is
// active in the hierarchy, it (or a child) has a graphic that takes touches,
// and every group settings component on it and above it (up to one that
// ignores its parents) is interactable, blocks touches and is not fully
// transparent.

#include <string>
#include <string_view>

#include "engine/objects/game_object.h"
#include "engine/ui/button.h"

namespace engine {

class UiDriver {
 public:
  static bool IsClickable(const Button* button);
  // Taps the button when a person could; false when it cannot be tapped.
  static bool Click(const Button* button);
  // Taps the first button on a live object of that name that a person could
  // tap; false when there is none.
  static bool Click(std::string_view objectName);
  // The first button on a live object of that name, tappable or not.
  static Button* FindButton(std::string_view objectName);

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
