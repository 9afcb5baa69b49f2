#include "game/match/font_dynamic.h"

#include "engine/game_object.h"

void FontDynamic::Awake() {
  if (transform()->childCount() > 0) _triggerScale = transform()->GetChild(0)->localScale();
}

void FontDynamic::SwitchCollider(bool enabled) {
  _fontActive = enabled;
  if (transform()->childCount() == 0) return;
  transform()->GetChild(0)->SetLocalScale(enabled ? _triggerScale : engine::Vector3::Zero());
}
