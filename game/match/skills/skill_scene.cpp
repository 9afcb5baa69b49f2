/*
 * Builds the skill center object of a scene and sets the values every scene shares, so callers get
 * a center with its effects, palette and cheer in place.
 */
#include "game/match/skills/skill_scene.h"

#include "engine/audio/audio.h"
#include "engine/objects/game_object.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/color_info.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_effects.h"

namespace SkillScene {

namespace {

// The clip is made on the first call and kept, so all centers share one wrapper.
Zelvo::Sound::AudioClipWrapperPtr Cheer() {
  static const Zelvo::Sound::AudioClipWrapperPtr clip = [] {
    auto c = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
    c->audio = engine::AudioClip::Create("audience_cheer", 2.5f);
    c->maxSoundsAtOnce = 1;
    return c;
  }();
  return clip;
}

}  // namespace

SkillCenter* Add(engine::Transform* parent, std::shared_ptr<ColorInfo> colours, CenterMaker make) {
  engine::GameObject* object = engine::GameObject::Create("SkillCenter");
  if (parent) object->transform()->SetParent(parent, false);
  // The maker must return a center, as the next lines write to it.
  SkillCenter* center = (make ? make : SkillEffects::AddTo)(object);
  center->colorInfo = std::move(colours);
  center->audienceCheerSound = Cheer();
  return center;
}

}  // namespace SkillScene
