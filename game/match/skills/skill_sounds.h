#pragma once
// The sounds the skill effects play, authored under one asset
// ("Sounds/Skills/Effects": { "<name>": clip, ... } in the dogs' clip
// shape). An effect takes its defaults from here when the scene sets none.

#include <string_view>

#include "framework/services/sound/audio_clip_wrapper.h"

namespace SkillSounds {

// The named clip; none, logged, when the asset lacks it or is malformed.
Zelvo::Sound::AudioClipWrapperPtr Get(std::string_view name);

}  // namespace SkillSounds
