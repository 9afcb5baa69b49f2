/*
 * Plays interface clips and counts the jingles that lower the music in lowering_, so the level
 * saved by the first is written back once, when the count returns to zero or the component is
 * disabled.
 */
#include "game/screens/hud_sound_manager.h"

#include <algorithm>

#include "framework/services/sound/sound_manager.h"
#include "game/foundation/main_game.h"

namespace {
constexpr const char* kMusicVolume = "MusicVolume";
constexpr float kLoweredMusicDb = -10;
}  // namespace

void HUD_SoundManager::Play(const Clip& clip, bool turnOffMusicWhilePlaying) {
  if (turnOffMusicWhilePlaying) StartRoutine(TurnOffMusicVolumeWhileAudioAlive(clip));
  if (auto* sound = Comp::MainGame::soundManager) sound->PlayFX(clip, false);
}

float HUD_SoundManager::MusicVolumeToZero() {
  float value = 0;
  if (!audioMixer || !audioMixer->GetFloat(kMusicVolume, value)) value = 0;
  if (audioMixer) audioMixer->SetFloat(kMusicVolume, std::min(value, kLoweredMusicDb));
  return value;
}

void HUD_SoundManager::SetMusicVolume(float volume) {
  if (audioMixer) audioMixer->SetFloat(kMusicVolume, volume);
}

void HUD_SoundManager::EndLowering() {
  if (lowering_ == 0) return;
  if (--lowering_ == 0) SetMusicVolume(levelBefore_);
}

void HUD_SoundManager::OnDisable() {
  if (lowering_ == 0) return;
  // Stopped routines can't reach their own EndLowering, so the count collapses to one: with three
  // jingles, 3 becomes 1, then 0, and the saved level returns.
  lowering_ = 1;
  EndLowering();
}

engine::Routine HUD_SoundManager::TurnOffMusicVolumeWhileAudioAlive(Clip aw) {
  // Only the first of overlapping jingles reads the level to come back to.
  if (lowering_++ == 0) {
    levelBefore_ = MusicVolumeToZero();
  } else {
    MusicVolumeToZero();
  }
  // A missing clip waits zero seconds but still reaches EndLowering, keeping the count balanced.
  co_await engine::WaitForSeconds{aw && aw->audio ? aw->audio->length() : 0.0f};
  EndLowering();
}
