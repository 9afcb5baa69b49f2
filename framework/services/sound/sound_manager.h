#pragma once
// The sound service: one music channel on the root object, one dialogue
// channel ("AudioSourceDialog") that plays a queue of sounds, and a pool of
// effect channels ("AudioSourcePool0", ...), each an audio source with a
// FadeComponent beside it. Requests that cannot be served are dropped
// silently.
//
// An effect channel is free when it holds no clip and is neither playing
// nor paused. Once per frame the sweep clears the clip of every channel
// that has finished; a paused channel keeps its clip, so resuming it plays
// on.

#include <map>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "framework/core/manager.h"
#include "framework/core/utils.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "framework/services/sound/fade_component.h"

namespace Zelvo::Sound {

class SoundManager : public Manager {
 public:
  using Channel = Utils::Pair<engine::Ref<engine::GameObject>, engine::Ref<engine::AudioSource>>;

  // Parameters: exactly one int sets the number of effect channels (8
  // otherwise).
  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  void PlayFX(const AudioClipWrapperPtr& clip, bool fadein);
  void PlayFX(const AudioClipWrapperPtr& clip, bool fadein, const engine::Transform* emitter);
  void PlayFX(const AudioClipWrapperPtr& clip, bool fadein, engine::Vector3 position);
  void StopFX(const AudioClipWrapperPtr& clip, bool fadeout);
  void StopAllFXClip(const AudioClipWrapperPtr& clip, bool fadeout);
  void StopAllFX();
  // Effect channels holding the clip, playing or not.
  int LoopsPlaying(int clipID) const;
  void PauseAllFX(bool pause);
  void PauseFX(const std::string& audioName, bool pause);
  void SetFXVolume(float volume);
  void EnableSounds(bool enable) { _soundsEnabled = enable; }

  void PlayMusic(const AudioClipWrapperPtr& audioClip, bool fadeIn);
  void StopMusic(bool fadeout);
  void PauseMusic(bool pause);
  void SetMusicVolume(float volume);
  void PlayMusicWithCurve(engine::AudioClipPtr audio, engine::AnimationCurve curve);
  void PlayMusicWithCurve(const AudioClipWrapperPtr& audio, engine::AnimationCurve curve);
  void StopMusicWithCurve();

  void PlayDialog(const AudioClipWrapperPtr& clip, bool forcePlaying, bool onQueue);
  void StopDialog(bool fadeout);
  void PauseDialog(bool pause);

  // Read access for tools and tests.
  engine::AudioSource* MusicSource() const { return _backgroundAudioSource.Get(); }
  engine::AudioSource* DialogSource() const { return _dialogAudioSource.Get(); }
  const std::vector<Channel>& EffectChannels() const { return _sfxAudioSourcesPool; }
  // Outstanding play requests of a looping clip; 0 when none.
  int LoopCount(int clipID) const;
  const DialogQueue& DialogQueued() const { return *_dialogQueue; }
  float PoolSize() const { return _sfxPoolSize; }

 protected:
  void ManagerUpdate() override;

 private:
  void SetAudioSourceSettings(engine::AudioSource& source, const AudioClipWrapper& audio);
  bool AudioHasReachedMaxInstances(const AudioClipWrapper& clip) const;
  const Channel* GetFirstFreeFromSFXPool() const;
  static FadeComponent* FadeOf(engine::AudioSource& source);
  static void StopAndClear(engine::AudioSource& source);
  static void SetPaused(engine::AudioSource* source, bool pause);
  static void StopOrFade(engine::AudioSource& source, bool fadeout);

  engine::Ref<engine::AudioSource> _backgroundAudioSource;
  std::vector<Channel> _sfxAudioSourcesPool;
  std::map<int, int> _sfxLoopQueue;
  engine::Ref<engine::AudioSource> _dialogAudioSource;
  std::shared_ptr<DialogQueue> _dialogQueue = std::make_shared<DialogQueue>();
  float _musicVolume = 1;
  float _sfxVolume = 1;
  float _sfxPoolSize = 8;
  float _dialogVolume = 1;
  bool _soundsEnabled = true;
};

}  // namespace Zelvo::Sound
