#pragma once
// What every tutorial talks to the player with: prompts fetched by text id,
// typed letter by letter into a label (a tap prints the rest at once), and
// the end screen of a finished part with its bar of five parts.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"
#include "framework/services/input/touch_ex.h"
#include "framework/services/sound/audio_clip_wrapper.h"

class HUD_PanelFade;

namespace TutorialPrompts {

inline constexpr float kTimeBetweenLetters = 0.05f;
inline constexpr float kEndBarSeconds = 1.5f;
inline constexpr float kExitButtonDelay = 0.2f;
// The markup around the untyped rest: there, fully transparent.
inline constexpr std::string_view kHiddenOpen = "<color=#ffffff00>";
inline constexpr std::string_view kHiddenClose = "</color>";

// The localised text of the id; the id itself (logged) when the language
// lacks it, so a screen never shows nothing.
std::string Message(std::string_view id);

// The message's length in UTF-16 units, as its typing is timed.
std::size_t Utf16Length(std::string_view message);

// The byte offset after the first `units` UTF-16 units of the message, moved
// forward so that it never falls inside a character's byte sequence or a
// markup tag.
std::size_t CutAt(std::string_view message, std::size_t units);

// The message as it stands after `units` typed: all of it, the rest hidden.
std::string PartlyTyped(std::string_view message, std::size_t units);

// A part count of the bar of five, "4/5".
std::string PartCount(float part);

// A screen's panel (a reference to a fading panel, or none) shown, hidden,
// or activated: its object comes on, which plays its show.
template <class PanelRef>
void Show(const PanelRef& panel) {
  if (auto* p = panel.Get()) p->Enable({});
}
template <class PanelRef>
void Hide(const PanelRef& panel) {
  if (auto* p = panel.Get()) p->Disable();
}
template <class PanelRef>
void Activate(const PanelRef& panel) {
  if (auto* p = panel.Get()) p->gameObject()->SetActive(true);
}

}  // namespace TutorialPrompts

// The machinery each tutorial's scripter shares: the tap flag, the typing
// sound and the typewriter, and the end screen.
class TutorialScripter : public engine::Component {
 public:
  Zelvo::Sound::AudioClipWrapperPtr textLoopSound;
  bool _ontouch = false;

  // Any finger down anywhere on the screen.
  void OnTouch(const Zelvo::In::TouchExPtr& touch);

  // Types the message into the label; the end object is activated when the
  // text is complete. The label and the object may go while it types.
  engine::Routine PrintMessageLetterByLetter(engine::Ref<engine::Text> canvasText, std::string message,
                                             engine::Ref<engine::GameObject> enableObjectAtTheEnd);
  void PrintMessage(engine::Text* canvasText, std::string message, engine::GameObject* enableObjectAtTheEnd);

  // The parts of an end screen, set by the scene.
  engine::Ref<engine::Image> fillbar;
  engine::Ref<engine::Text> tutorialCompletedPartsText;
  engine::Ref<HUD_PanelFade> tick, exitButton;

 protected:
  // Where the scripters differ (see each one's typing).
  struct TypingRule {
    // A tap in the first letter's time is dropped.
    bool dropFirstLetterTaps = false;
    // The end object is hidden when typing starts.
    bool hideEndObjectAtStart = false;
  };
  TypingRule typingRule;

  // Hears the input service's finger-downs for as long as this lives.
  void ListenForTouches();
  // Fills the bar from `from` to `to`, then shows the part count (when not
  // empty), runs whenFull (a picture for the full bar), shows the tick and,
  // a moment later, the exit button.
  engine::Routine EndScreenAnimation(float from, float to, std::string partCount,
                                     std::function<void()> whenFull = {});
};
