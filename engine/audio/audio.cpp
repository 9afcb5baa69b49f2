/*
 * Simulates playback as flags plus a play head, and keeps mixer settings as plain numbers. Play,
 * Pause, UnPause and Stop set the state at once, while Update moves the head and ends or wraps the
 * clip. Factories hand out shared pointers; a mixer owns its groups and each group points back
 * weakly, so neither keeps the other alive in a cycle.
 */
#include "engine/audio/audio.h"

#include <atomic>
#include <cmath>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/time/time.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds) {
  static std::atomic<int> lastId{0};
  // Written as a negation so that NaN, which fails every comparison, is caught along with negative
  // lengths.
  if (!(lengthSeconds >= 0)) {
    Log::Warning("AudioClip '" + name + "': invalid length, using 0");
    lengthSeconds = 0;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(++lastId, std::move(name), lengthSeconds));
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name) {
  return std::shared_ptr<AudioMixer>(new AudioMixer(std::move(name)));
}

AudioMixerGroupPtr AudioMixer::AddGroup(std::string name) {
  auto group = std::shared_ptr<AudioMixerGroup>(new AudioMixerGroup(std::move(name), weak_from_this()));
  groups_.push_back(group);
  return group;
}

AudioMixerGroupPtr AudioMixer::FindGroup(std::string_view name) const {
  // Names may repeat; the group added first wins.
  for (const auto& g : groups_)
    if (g->name() == name) return g;
  return nullptr;
}

void AudioMixer::ExposeParameter(std::string name, float valueDb) { parameters_[std::move(name)] = valueDb; }

bool AudioMixer::SetFloat(std::string_view name, float valueDb) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) return false;
  it->second = valueDb;
  return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& valueDb) const {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) return false;
  valueDb = it->second;
  return true;
}

void AudioSource::Play() {
  if (!IsActiveAndEnabled()) {
    Log::Warning("AudioSource: can not play a disabled audio source");
    return;
  }
  paused_ = false;
  time_ = 0;
  if (!clip) {
    playing_ = false;
    return;
  }
  playing_ = true;
  // Update skips this frame number, so the head stays at 0 until the next frame.
  startFrame_ = Time::FrameCount();
  ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
}

void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  // The clip may have been cleared during the pause.
  playing_ = clip != nullptr;
}

float AudioSource::EffectiveVolume() const {
  if (mute) return 0;
  return volume * (ignoreListenerVolume ? 1.0f : AudioListener::Volume());
}

void AudioSource::Update() {
  if (!playing_ || Time::FrameCount() == startFrame_) return;
  if (!clip) {
    playing_ = false;
    time_ = 0;
    return;
  }
  time_ += Time::UnscaledDeltaTime() * std::fabs(pitch);
  const float length = clip->length();
  if (time_ < length) return;
  if (loop && length > 0) {
    // fmod copes with a step longer than the clip: length 0.5 and head 1.3 give 0.3. A zero length
    // never gets here, as fmod by 0 is NaN.
    time_ = std::fmod(time_, length);
  } else {
    playing_ = false;
    time_ = 0;
  }
}

// Unlike Stop, this leaves the head where it was.
void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
}

}  // namespace engine
