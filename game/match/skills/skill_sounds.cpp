#include "game/match/skills/skill_sounds.h"

#include <map>
#include <memory>
#include <string>

#include "engine/assets.h"
#include "engine/log.h"
#include "game/foundation/dog_sounds.h"

namespace SkillSounds {

namespace {

constexpr std::string_view kAsset = "Sounds/Skills/Effects";

using Clips = std::map<std::string, Zelvo::Sound::AudioClipWrapperPtr, std::less<>>;

// Read once per run; a malformed asset gives no clips at all.
const Clips& All() {
  static const Clips clips = [] {
    Clips read;
    auto json = engine::Assets::LoadJson(kAsset);
    if (!json || !json->is_object()) {
      engine::Log::Error("SkillSounds: no sound asset at " + std::string(kAsset));
      return read;
    }
    for (const auto& [key, value] : json->items()) {
      DogSoundClips::Clip clip;
      std::string error;
      if (!DogSoundClips::ReadClip(value, key, clip, error)) {
        engine::Log::Error("SkillSounds: " + std::string(kAsset) + ": " + error);
        return Clips{};
      }
      read[key] = clip;
    }
    return read;
  }();
  return clips;
}

}  // namespace

Zelvo::Sound::AudioClipWrapperPtr Get(std::string_view name) {
  const Clips& clips = All();
  if (auto it = clips.find(name); it != clips.end() && it->second) return it->second;
  engine::Log::Error("SkillSounds: no sound \"" + std::string(name) + "\" in " + std::string(kAsset));
  return nullptr;
}

}  // namespace SkillSounds
