#pragma once
// Small helpers the shelter's screens share: a text of the language in use,
// every occurrence of a marker replaced, and the show-and-hide calls on a
// panel that may be gone.

#include <string>
#include <string_view>

#include "engine/objects/game_object.h"
#include "engine/ui/graphic.h"
#include "game/foundation/panel_fade.h"

namespace ScreenTexts {

// The text of the language in use; the fallback when there is none.
std::string Text(std::string_view id, std::string_view fallback);
// Every `marker` in `text` replaced by `by`.
std::string ReplaceAll(std::string text, std::string_view marker, std::string_view by);

inline void Set(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->text = std::move(text);
}
inline void Show(const engine::Ref<PanelFade>& panel) {
  if (PanelFade* p = panel.Get()) p->gameObject()->SetActive(true);
}
inline void FadeOut(const engine::Ref<PanelFade>& panel) {
  if (PanelFade* p = panel.Get(); p && p->gameObject()->activeSelf()) p->Disable();
}
inline bool Shown(const engine::Ref<PanelFade>& panel) {
  const PanelFade* p = panel.Get();
  return p && p->gameObject()->activeInHierarchy();
}

inline constexpr engine::Color kRed{1, 0, 0, 1};
inline constexpr engine::Color kWhite{1, 1, 1, 1};

}  // namespace ScreenTexts
