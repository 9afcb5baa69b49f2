#pragma once
// Audio, headless: clips, sources with their playback settings and a
// simulated play head, mixer groups and a mixer with exposed parameters in
// decibels. Nothing is heard; all state can be read back.
//
// A playing source advances its play head by the frame's unscaled time
// times |pitch|, from the frame after Play on. A one-shot stops when the
// head reaches the clip's length (it keeps its clip); a looping source
// wraps. A paused source is not playing and keeps its head.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/component.h"

namespace engine {

class AudioClip {
 public:
  static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds);

  // Unique per clip for the whole run.
  int GetInstanceID() const { return id_; }
  const std::string& name() const { return name_; }
  float length() const { return length_; }

 private:
  AudioClip(int id, std::string name, float length) : id_(id), name_(std::move(name)), length_(length) {}
  int id_;
  std::string name_;
  float length_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioMixer;

class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  // The mixer the group belongs to; nullptr once it is gone.
  std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }

 private:
  friend class AudioMixer;
  AudioMixerGroup(std::string name, std::weak_ptr<AudioMixer> mixer)
      : name_(std::move(name)), mixer_(std::move(mixer)) {}
  std::string name_;
  std::weak_ptr<AudioMixer> mixer_;
};

using AudioMixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  static std::shared_ptr<AudioMixer> Create(std::string name);

  const std::string& name() const { return name_; }
  AudioMixerGroupPtr AddGroup(std::string name);
  // nullptr when there is no group of that name.
  AudioMixerGroupPtr FindGroup(std::string_view name) const;

  // Makes a parameter settable from code, with its value in dB.
  void ExposeParameter(std::string name, float valueDb);
  // False for a parameter that is not exposed.
  bool SetFloat(std::string_view name, float valueDb);
  bool GetFloat(std::string_view name, float& valueDb) const;

 private:
  explicit AudioMixer(std::string name) : name_(std::move(name)) {}
  std::string name_;
  std::vector<AudioMixerGroupPtr> groups_;
  std::map<std::string, float, std::less<>> parameters_;
};

enum class AudioRolloffMode : int { Logarithmic = 0, Linear = 1, Custom = 2 };

// The listener's global volume; sources that ignore it do not scale by it.
class AudioListener {
 public:
  static float Volume() { return volume_; }
  static void SetVolume(float v) { volume_ = v < 0 ? 0 : v; }

 private:
  static inline float volume_ = 1;
};

class AudioSource final : public Cloneable<AudioSource> {
 public:
  AudioClipPtr clip;
  AudioMixerGroupPtr outputAudioMixerGroup;
  bool mute = false;
  float volume = 1;
  float pitch = 1;
  float panStereo = 0;
  bool loop = false;
  float spatialBlend = 0;
  float dopplerLevel = 1;
  float spread = 0;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  float minDistance = 1;
  float maxDistance = 500;
  bool ignoreListenerVolume = false;
  int priority = 128;

  // Starts the clip from the beginning; a source without clip, or one that
  // is not active and enabled, does not start.
  void Play();
  void Stop();
  void Pause();
  void UnPause();

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  // The play head in seconds.
  float time() const { return time_; }
  void SetTime(float seconds) { time_ = seconds < 0 ? 0 : seconds; }
  // Times Play started the source.
  int playCount() const { return playCount_; }

  // What the source would put out: volume, mute and the listener.
  float EffectiveVolume() const;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  std::int64_t startFrame_ = -1;
  int playCount_ = 0;
};

}  // namespace engine
