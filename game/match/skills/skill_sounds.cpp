/*
 * Looks up a skill sound by name in the one shared effects asset.
 */
#include "game/match/skills/skill_sounds.h"

#include "game/foundation/sound_asset.h"

namespace SkillSounds {

Zelvo::Sound::AudioClipWrapperPtr Get(std::string_view name) { return SoundAsset::Get("Sounds/Skills/Effects", name); }

}  // namespace SkillSounds
