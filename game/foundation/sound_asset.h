#pragma once
// Named sounds authored under one asset ({ "<name>": clip, ... } in the dogs'
// clip shape), for the scene objects that are not dogs: the skill effects,
// the bonestick points. Each asset is read once per run.

#include <string_view>

#include "framework/services/sound/audio_clip_wrapper.h"

namespace SoundAsset {

// The named clip of the asset; none, logged, when the asset lacks it or is
// malformed (a malformed asset gives no clips at all).
Zelvo::Sound::AudioClipWrapperPtr Get(std::string_view asset, std::string_view name);

}  // namespace SoundAsset
