/*
 * Builds looping or one-shot clip assets and a fixture that adds a four-channel sound service to a
 * stepped-frame test, with shortcuts for reading its channels.
 */
#pragma once
// Sound assets and a sound service for tests.

#include <memory>
#include <string>

#include "framework/core/game.h"
#include "framework/services/sound/sound_manager.h"
#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::Testing {

inline std::shared_ptr<Sound::AudioClipWrapper> SoundAsset(const std::string& name, float length, bool loop = false,
                                                           int limit = 3) {
  auto a = std::make_shared<Sound::AudioClipWrapper>();
  a->audio = engine::AudioClip::Create(name, length);
  a->loop = loop;
  a->maxSoundsAtOnce = limit;
  return a;
}

struct SoundTest : FrameTest {
  Sound::SoundManager* sound = nullptr;

  void SetUp() override {
    // The base goes first: it sets the manual clock and ensures the root object before the service
    // is added.
    FrameTest::SetUp();
    sound = Game::AddManager<Sound::SoundManager>({std::any(4)});
  }
  engine::AudioSource* Channel(int i) const {
    return sound->EffectChannels()[static_cast<std::size_t>(i)].second().Get();
  }
  // Unlike LoopsPlaying, this leaves out paused or finished channels that still hold the clip.
  int Playing(const Sound::AudioClipWrapper& a) const {
    int n = 0;
    for (const auto& c : sound->EffectChannels())
      if (c.second()->isPlaying() && c.second()->clip == a.audio) ++n;
    return n;
  }
  int LoopCount(const Sound::AudioClipWrapper& a) const { return sound->LoopCount(a.audio->GetInstanceID()); }
};

}  // namespace Zelvo::Testing
