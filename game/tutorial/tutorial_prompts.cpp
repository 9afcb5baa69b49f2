/*
 * Types tutorial messages letter by letter and plays the end screen's bar. PrintMessage starts a
 * routine that on each frame turns elapsed time into a count of UTF-16 units, and PartlyTyped
 * splits the message there, wrapping the untyped rest in the hidden markers. Taps reach the
 * routine through the shared _ontouch flag, which ends the typing early. EndScreenAnimation runs
 * separately: bar, part count, tick, then exit button.
 */
#include "game/tutorial/tutorial_prompts.h"

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/input/input_manager.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/main_game.h"
#include "game/screens/hud_panel_fade.h"

namespace TutorialPrompts {

// A missing manager and a missing text end the same way: a warning, and the id itself as the text.
std::string Message(std::string_view id) {
  const auto* i18n = Comp::MainGame::i18nManager;
  if (auto text = i18n ? i18n->GetMessage(id) : std::nullopt) return *std::move(text);
  engine::Log::Warning("Tutorial: no text \"" + std::string(id) + "\" in the language; its id is shown");
  return std::string(id);
}

namespace {

// Bytes of the UTF-8 sequence its lead byte starts (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  // 0xF8 and above also land here and count as single bytes, as do the continuation bytes
  // 0x80..0xBF below.
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The end of the markup tag opening at `at` ("<b>", "</color>", "<color=#..>"),
// or npos when no tag opens there. An escaped '<' (followed by a zero-width
// space) opens none.
std::size_t TagEnd(std::string_view text, std::size_t at) {
  if (text[at] != '<' || at + 1 >= text.size()) return std::string_view::npos;
  const std::size_t name = text[at + 1] == '/' ? at + 2 : at + 1;
  // A letter must follow, so "<3" is plain text. The cast matters because isalpha is undefined for
  // negative values.
  if (name >= text.size() || !std::isalpha(static_cast<unsigned char>(text[name]))) return std::string_view::npos;
  const std::size_t close = text.find_first_of("<>", name);
  if (close == std::string_view::npos || text[close] != '>') return std::string_view::npos;
  return close + 1;
}

}  // namespace

std::size_t Utf16Length(std::string_view message) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < message.size();) {
    // The minimum keeps a sequence cut off at the end of the message from running past it.
    // Four-byte sequences are surrogate pairs in UTF-16, hence two units.
    const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(message[at])), message.size() - at);
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return units;
}

// Tag characters count as units too, but a cut inside a tag moves to its end. For "<b>Hi</b>", 1
// unit gives byte 3 and 4 units give byte 4, after the H.
std::size_t CutAt(std::string_view message, std::size_t units) {
  std::size_t at = 0, counted = 0, tagEnd = 0;
  while (at < message.size() && counted < units) {
    if (at >= tagEnd) {
      const std::size_t end = TagEnd(message, at);
      if (end != std::string_view::npos) tagEnd = end;
    }
    const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(message[at])), message.size() - at);
    counted += length == 4 ? 2 : 1;
    at += length;
  }
  return std::max(at, tagEnd);
}

std::string PartlyTyped(std::string_view message, std::size_t units) {
  const std::size_t cut = CutAt(message, units);
  std::string text(message.substr(0, cut));
  text += kHiddenOpen;
  text += message.substr(cut);
  text += kHiddenClose;
  return text;
}

// Rounding keeps a float just under a whole number, such as 1.9999, at "2/5".
std::string PartCount(float part) { return std::to_string(static_cast<int>(std::lround(part))) + "/5"; }

}  // namespace TutorialPrompts

void TutorialScripter::OnTouch(const Zelvo::In::TouchExPtr&) { _ontouch = true; }

void TutorialScripter::ListenForTouches() {
  if (auto* input = Comp::MainGame::inputManager)
    Keep(input->OnTouchStart.Connect(this, [this](Zelvo::In::TouchExPtr touch) { OnTouch(touch); }));
}

void TutorialScripter::PrintMessage(engine::Text* canvasText, std::string message,
                                    engine::GameObject* enableObjectAtTheEnd) {
  StartRoutine(PrintMessageLetterByLetter(engine::Ref<engine::Text>(canvasText), std::move(message),
                                          engine::Ref<engine::GameObject>(enableObjectAtTheEnd)));
}

engine::Routine TutorialScripter::PrintMessageLetterByLetter(engine::Ref<engine::Text> canvasText, std::string message,
                                                             engine::Ref<engine::GameObject> enableObjectAtTheEnd) {
  using namespace TutorialPrompts;
  // Drops a tap made before this message, which would otherwise finish it at once.
  _ontouch = false;
  float t = 0;
  auto* sound = Comp::MainGame::soundManager;
  if (sound) sound->PlayFX(textLoopSound, false);
  if (typingRule.hideEndObjectAtStart)
    if (auto* end = enableObjectAtTheEnd.Get()) end->SetActive(false);
  const std::size_t length = Utf16Length(message);
  // An empty message skips the loop, so its end object appears without waiting a frame.
  while (t < kTimeBetweenLetters * static_cast<float>(length)) {
    // Must come before the check below, or a tap during the first letter would still end the
    // typing.
    if (typingRule.dropFirstLetterTaps && t <= kTimeBetweenLetters) _ontouch = false;
    if (_ontouch) break;
    t += engine::Time::DeltaTime();
    const auto actualPos = std::min(static_cast<std::size_t>(t / kTimeBetweenLetters), length);
    // Looked up again on each frame, since the label may be gone after a wait.
    if (auto* label = canvasText.Get()) label->text = PartlyTyped(message, actualPos);
    co_await engine::NextFrame{};
  }
  // Reached by a tap or by time; either way the label ends with the whole message and no hidden
  // markers.
  if (auto* label = canvasText.Get()) label->text = message;
  if (auto* end = enableObjectAtTheEnd.Get()) end->SetActive(true);
  if ((sound = Comp::MainGame::soundManager)) sound->StopFX(textLoopSound, false);
}

engine::Routine TutorialScripter::EndScreenAnimation(float from, float to, std::string partCount,
                                                     std::function<void()> whenFull) {
  float t = 0;
  while (t < TutorialPrompts::kEndBarSeconds) {
    t += engine::Time::DeltaTime();
    // From 0.2 to 0.4, half the time gives 0.3; the minimum stops a long last frame from
    // overshooting.
    if (auto* bar = fillbar.Get()) bar->SetFillAmount(from + (to - from) * std::min(t / TutorialPrompts::kEndBarSeconds, 1.0f));
    // No wait once the bar is full, so the count, whenFull and the tick follow in the same frame.
    if (t < TutorialPrompts::kEndBarSeconds) co_await engine::NextFrame{};
  }
  if (auto* text = tutorialCompletedPartsText.Get(); text && !partCount.empty()) {
    text->gameObject()->SetActive(true);
    text->text = partCount;
  }
  if (whenFull) whenFull();
  if (auto* panel = tick.Get()) panel->Enable({});
  co_await engine::WaitForSeconds{TutorialPrompts::kExitButtonDelay};
  if (auto* panel = exitButton.Get()) panel->Enable({});
}
