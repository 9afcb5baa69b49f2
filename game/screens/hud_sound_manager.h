#pragma once
// The interface sounds of one screen, played through the sound service. The
// longer jingles can lower the music while they play.

#include <memory>

#include "engine/audio/audio.h"
#include "engine/objects/component.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"

class HUD_SoundManager : public engine::Component {
 public:
  using Clip = Zelvo::Sound::AudioClipWrapperPtr;

  std::shared_ptr<engine::AudioMixer> audioMixer;
  Clip buttonSound, popupSound, speechBubbleSound, closeSound, specialButtonSound, openGiftSound,
      giftAppears, activityEnd, adoption, buyBones, buyCards, giftCards, giftOpening, upgradeSkillDog;

  void PlayButtonSound() { Play(buttonSound); }
  void PlayPopUpSound() { Play(popupSound); }
  void PlaySpeechBubbleSound() { Play(speechBubbleSound); }
  void PlayCloseSound() { Play(closeSound); }
  void PlaySpecialButtonSound() { Play(specialButtonSound); }
  void PlayOpenGiftSound() { Play(openGiftSound); }
  void PlayGiftAppears() { Play(giftAppears); }
  void PlayActivityEnd(bool turnOffMusicWhilePlaying) { Play(activityEnd, turnOffMusicWhilePlaying); }
  void PlayAdoption(bool turnOffMusicWhilePlaying) { Play(adoption, turnOffMusicWhilePlaying); }
  void PlayBuyBones(bool turnOffMusicWhilePlaying) { Play(buyBones, turnOffMusicWhilePlaying); }
  void PlayBuyCards(bool turnOffMusicWhilePlaying) { Play(buyCards, turnOffMusicWhilePlaying); }
  void PlayGiftCards(bool turnOffMusicWhilePlaying) { Play(giftCards, turnOffMusicWhilePlaying); }
  void PlayGiftOpening(bool turnOffMusicWhilePlaying) { Play(giftOpening, turnOffMusicWhilePlaying); }
  void PlayUpgradeSkillDog(bool turnOffMusicWhilePlaying) { Play(upgradeSkillDog, turnOffMusicWhilePlaying); }

  // Lowers the music for the clip's length. Jingles that overlap share one
  // lowering: the level from before the first comes back when the last ends.
  engine::Routine TurnOffMusicVolumeWhileAudioAlive(Clip aw);
  // Reads "MusicVolume" (0 when it can't be read), sets it to the lower of
  // that and -10 dB, never raising it, and returns the value read.
  float MusicVolumeToZero();
  void SetMusicVolume(float volume);

  // Jingles lowering the music now.
  int LoweringJingles() const { return lowering_; }

  // The routines stop with the object: put the music back.
  void OnDisable() override;

 private:
  void Play(const Clip& clip, bool turnOffMusicWhilePlaying = false);
  void EndLowering();

  int lowering_ = 0;
  float levelBefore_ = 0;
};
