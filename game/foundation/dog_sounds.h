#pragma once
// A dog's voice and noises: one authored sound (or a list of them) per kind
// and one small operation per sound, all played through the sound service
// (MainGame::soundManager); the component keeps no audio state of its own.
// The dog's animations and timelines call most operations by name.
//
// Placement: "at the dog" plays the sound at the dog's position when it
// starts (a positional sound when its asset is 3D); "flat" plays it
// without an emitter. Guarded operations do nothing on a menu dog while
// its timeline plays; their "_Playable" twins play regardless.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/objects/component.h"
#include "engine/animation/timeline.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/match_player.h"

// The authored sounds of a breed (a null entry: the dog has no such sound).
struct DogSoundClips {
  using Clip = Zelvo::Sound::AudioClipWrapperPtr;
  Clip barkSounds;
  std::vector<Clip> stepSounds;        // every dog but menu dogs and the local human's
  std::vector<Clip> stepSoundsPlayer;  // menu dogs and the local human's dog
  std::vector<Clip> skillSounds;
  std::vector<Clip> snortSounds;
  Clip ruff, snore, pant, excitedPant, relaxedPant, sniff, waterShake, grunt, sigh, dig, yawn, snort, slurp,
      scratchEar, kickTap, scaredMultiplayer, fartMultiplayer, eatingLoopSound, drinkingLoopSound,
      drinkingLoopSound3D, anxiousLoop, sadLoop, sadIdle, sadIdleBreaker, anxiousIdleBreaker, frightenedBreaker,
      happyIdleBreaker, naughtyIdle, naughtyBreaker, cuteBreakerSound;
  std::vector<Clip> petMinigameSounds;

  // Reads a breed's sound asset: { "<field>": clip or [clips], ... } with a
  // clip { "clip": name, "length": seconds, and optionally "volume",
  // "pitch", "loop", "factor3D", "maxSoundsAtOnce", "minDistance",
  // "maxDistance", "fadeIn", "fadeOut" (seconds), "mute" } or null. Shared
  // per path, so the dogs of one breed share their clips (and their limits
  // of copies at once). Nothing (logged) when the asset is malformed.
  static std::shared_ptr<const DogSoundClips> Load(std::string_view assetPath);
  // One clip of that form (null: none); false with the problem, named by where.
  static bool ReadClip(const nlohmann::json& j, const std::string& where, Clip& out, std::string& error);
};

class DogSounds : public engine::Cloneable<DogSounds>, public DogSoundClips {
 public:
  bool isMenuDog = false;

  DogSounds() = default;
  // A copy has the same sounds and finds its own links when it starts.
  DogSounds(const DogSounds& o) : Cloneable<DogSounds>(o), DogSoundClips(o), isMenuDog(o.isMenuDog) {}

  void AssignClips(const DogSoundClips& clips) { static_cast<DogSoundClips&>(*this) = clips; }

  void Bark();
  void Bark_Playable();
  void Step();
  void Step_Playable();
  void Ruff();
  void Snore();
  void Pant();
  void Sniff();
  void Sniff_Loop();
  void WaterShake();
  void Grunt();
  void Grunt_Playable();
  void Sigh();
  void StartScaredMultiplayer();
  void StartFartMultiplayer();
  void PlaySkillSound(int soundNumber);
  void PlayDrinkingSound(bool is3DSound);
  void StartAnxiousLoop();
  void StartRelaxedPant();
  void StartSadLoop();
  void StartExcitedPant();
  void PlayEatingSound();
  void Dig();
  void Yawn();
  void Yawn_Playable();
  void Snort();
  void Snort_Playable();
  void Snort(int sound);
  void Snort_Playable(int sound);
  void SnortProbability(float prob);
  void SnortProbability_Playable(float prob);
  void SadIdle(float probability);
  void Slurp();
  void Slurp_Playable();
  void Cute();
  void Cute_Playable();
  void ScratchEar();
  void ScratchEar_Playable();
  void KickTap();
  void KickTap_Playable();
  void Sad();
  void Sad_Playable();
  void Anxious();
  void Anxious_Playable();
  void Frightened();
  void Frightened_Playable();
  void Happy();
  void Happy_Playable();
  void Naughty();
  void NaughtyBreaker();
  void NaughtyBreaker_Playable();
  void PlayPetMinigameSound();

  void StopRelaxedPant();
  void StopExcitedPant();
  void StopPant();
  void StopSnore();
  void StopSniff();
  void StopScaredMultiplayer();
  void StopAnxiousLoop();
  void StopSadLoop();
  void StopDigging();
  void StopEatingSound();
  void StopFartMultiplayer();
  void StopSkillSound(int soundNumber);
  void StopDrinkingSound(bool is3DSound);
  // The loops a match end or a found match silences (not the sniffing, the
  // fart or the digging).
  void StopFXLoops();

 protected:
  void Awake() override;
  void Start() override;

 private:
  bool Guarded() const;
  bool IsLocalHuman() const;
  void AtDog(const Clip& clip, bool fadein = false);
  static void Flat(const Clip& clip, bool fadein = false);
  static void Stop(const Clip& clip, bool fadeout);
  void PlayRandomAtDog(const std::vector<Clip>& clips);

  FaceRef<MatchPlayerInfo> _netPlayerController;
  engine::Ref<engine::TimelinePlayer> _playableDirector;
};
