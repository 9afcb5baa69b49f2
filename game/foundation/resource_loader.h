#pragma once
// The scene-independent holder of authored resources. The first copy lives
// across scene loads and registers with the data service; later copies
// destroy their own object.

#include <vector>

#include "engine/objects/object.h"
#include "framework/core/game.h"
#include "framework/services/sound/audio_clip_wrapper.h"

class ResourceLoader : public Zelvo::Singleton<ResourceLoader> {
 public:
  std::vector<engine::Ref<engine::GameObject>> tiles;
  Zelvo::Sound::AudioClipWrapperPtr backgroundMusic;

 protected:
  void Awake() override;
  void Start() override;
};
