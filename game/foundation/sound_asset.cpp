/*
 * Get finds a clip in two steps: the asset's table, which Read fills from JSON on first use, then
 * the name within it. Failures are logged and end in a null pointer.
 */
#include "game/foundation/sound_asset.h"

#include <map>
#include <string>

#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "game/foundation/dog_sounds.h"

namespace SoundAsset {

namespace {

using Clips = std::map<std::string, Zelvo::Sound::AudioClipWrapperPtr, std::less<>>;

Clips Read(const std::string& asset) {
  Clips read;
  auto json = engine::Assets::LoadJson(asset);
  if (!json || !json->is_object()) {
    engine::Log::Error("SoundAsset: no sound asset at " + asset);
    return read;
  }
  for (const auto& [key, value] : json->items()) {
    DogSoundClips::Clip clip;
    std::string error;
    if (!DogSoundClips::ReadClip(value, key, clip, error)) {
      engine::Log::Error("SoundAsset: " + asset + ": " + error);
      // One bad clip drops those already read too, so an asset is never half usable.
      return Clips{};
    }
    read[key] = clip;
  }
  return read;
}

}  // namespace

Zelvo::Sound::AudioClipWrapperPtr Get(std::string_view asset, std::string_view name) {
  static std::map<std::string, Clips, std::less<>> assets;  // main thread only
  auto it = assets.find(asset);
  // A failed read is stored as an empty table, so the file is not tried again.
  if (it == assets.end()) it = assets.emplace(std::string(asset), Read(std::string(asset))).first;
  // An entry without a clip counts as missing.
  if (auto clip = it->second.find(name); clip != it->second.end() && clip->second) return clip->second;
  engine::Log::Error("SoundAsset: no sound \"" + std::string(name) + "\" in " + std::string(asset));
  return nullptr;
}

}  // namespace SoundAsset
