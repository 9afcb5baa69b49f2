#include "game/screens/hud_sound_manager.h"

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
  if (audioMixer) audioMixer->SetFloat(kMusicVolume, kLoweredMusicDb);
  return value;
}

void HUD_SoundManager::SetMusicVolume(float volume) {
  if (audioMixer) audioMixer->SetFloat(kMusicVolume, volume);
}

engine::Routine HUD_SoundManager::TurnOffMusicVolumeWhileAudioAlive(Clip aw) {
  const float previous = MusicVolumeToZero();
  co_await engine::WaitForSeconds{aw && aw->audio ? aw->audio->length() : 0.0f};
  SetMusicVolume(previous);
}
