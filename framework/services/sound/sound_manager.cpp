/*
 * Plays music, dialogue and effects through AudioSources: one for music on the manager's own
 * object, one for dialogue, and a pool of channels for effects, each created beside a
 * FadeComponent that does its fading. Initialize builds them and has to run before a sound can
 * play. An effect takes the first channel without a clip and holds it until it is stopped or
 * ManagerUpdate finds it ended, so the clip pointer marks a channel as taken. Loops are also
 * counted per clip, so that stops can be matched to plays.
 */
#include "framework/services/sound/sound_manager.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/objects/world.h"

namespace Zelvo::Sound {

namespace {

int ClipId(const engine::AudioClipPtr& clip) { return clip ? clip->GetInstanceID() : 0; }

bool HoldsClip(const engine::AudioSource* source, int id) {
  return source && source->clip && source->clip->GetInstanceID() == id;
}

std::string ShortDecimal(float value) {
  std::string s = std::to_string(value);
  // 20 arrives as 20.000000 and is first cut to "20."; the point keeps the zero of 20 from being
  // trimmed, and goes last.
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

FadeComponent* SoundManager::FadeOf(engine::AudioSource& source) {
  return source.gameObject() ? source.gameObject()->GetComponent<FadeComponent>() : nullptr;
}

// A fading channel keeps its clip, and so stays taken, until the fade ends; an immediate stop
// frees it on the spot.
void SoundManager::StopOrFade(engine::AudioSource& source, bool fadeout) {
  if (!fadeout) {
    StopAndClear(source);
  } else if (FadeComponent* fade = FadeOf(source)) {
    fade->FadeOut();
  }
}

void SoundManager::SetPaused(engine::AudioSource* source, bool pause) {
  if (!source) return;
  if (pause)
    source->Pause();
  else
    source->UnPause();
}

void SoundManager::StopAndClear(engine::AudioSource& source) {
  source.Stop();
  source.clip = nullptr;
}

void SoundManager::Initialize(const Parameters& parameters) {
  engine::Log::Info("SoundManager::Initialize()");
  Manager::Initialize(parameters);
  _musicVolume = 1;
  _sfxVolume = 1;
  // A pool size is taken just from a lone int; for another type any_cast gives null and the size
  // stays as it was.
  if (parameters.size() == 1)
    if (const int* size = std::any_cast<int>(&parameters[0])) _sfxPoolSize = static_cast<float>(*size);
  engine::Log::Info("SoundManager::Poolsize set to " + ShortDecimal(_sfxPoolSize));
  _soundsEnabled = true;
  _dialogVolume = 1;
  _sfxAudioSourcesPool.clear();
  _sfxLoopQueue.clear();
  _dialogQueue = std::make_shared<DialogQueue>();

  auto* music = gameObject()->AddComponent<engine::AudioSource>();
  gameObject()->AddComponent<FadeComponent>();
  music->loop = true;
  music->ignoreListenerVolume = true;
  music->volume = _musicVolume;
  _backgroundAudioSource = music;

  // Gets its own object because a FadeComponent drives the source it finds beside it.
  engine::GameObject* dialogObject = engine::GameObject::Create("AudioSourceDialog");
  auto* dialog = dialogObject->AddComponent<engine::AudioSource>();
  dialogObject->AddComponent<FadeComponent>();
  dialog->ignoreListenerVolume = true;
  dialog->volume = _dialogVolume;
  engine::DontDestroyOnLoad(dialogObject);
  _dialogAudioSource = dialog;

  for (int i = 0; static_cast<float>(i) < _sfxPoolSize; ++i) {
    engine::GameObject* object = engine::GameObject::Create("AudioSourcePool" + std::to_string(i));
    auto* source = object->AddComponent<engine::AudioSource>();
    object->AddComponent<FadeComponent>();
    source->ignoreListenerVolume = true;
    source->volume = _sfxVolume;
    _sfxAudioSourcesPool.emplace_back(engine::Ref<engine::GameObject>(object), engine::Ref<engine::AudioSource>(source));
    engine::DontDestroyOnLoad(object);
  }
}

void SoundManager::DeInitialize() {
  engine::World& world = engine::World::Get();
  if (engine::AudioSource* music = _backgroundAudioSource.Get()) {
    // The music parts sit on the manager's object, which is not destroyed here, so they go one by
    // one; the other channels go with their whole object.
    if (FadeComponent* fade = FadeOf(*music)) world.DestroyImmediate(fade);
    world.DestroyImmediate(music);
  }
  if (engine::AudioSource* dialog = _dialogAudioSource.Get()) world.DestroyImmediate(dialog->gameObject());
  for (const Channel& c : _sfxAudioSourcesPool)
    if (engine::GameObject* object = c.first().Get()) world.DestroyImmediate(object);
  _sfxAudioSourcesPool.clear();
  _sfxLoopQueue.clear();
  _dialogQueue->clear();
  Manager::DeInitialize();
}

void SoundManager::ManagerUpdate() {
  for (const Channel& c : _sfxAudioSourcesPool) {
    engine::AudioSource* s = c.second().Get();
    // A paused source also reports that it is not playing; without the second test a pause would
    // cost it its clip.
    if (s && !s->isPlaying() && !s->isPaused()) s->clip = nullptr;
  }
}

void SoundManager::SetAudioSourceSettings(engine::AudioSource& source, const AudioClipWrapper& audio) {
  ApplyAudioSettings(source, FadeOf(source), audio);
}

bool SoundManager::AudioHasReachedMaxInstances(const AudioClipWrapper& clip) const {
  const int id = ClipId(clip.audio);
  int playing = 0;
  for (const Channel& c : _sfxAudioSourcesPool) {
    const engine::AudioSource* s = c.second().Get();
    if (s && s->isPlaying() && HoldsClip(s, id)) ++playing;
  }
  // With a limit of 3, two playing copies let another start and three do not. Paused copies are
  // not counted.
  return playing >= clip.maxSoundsAtOnce;
}

const SoundManager::Channel* SoundManager::GetFirstFreeFromSFXPool() const {
  for (const Channel& c : _sfxAudioSourcesPool) {
    const engine::AudioSource* s = c.second().Get();
    // An ended sound still holds its clip until the next ManagerUpdate, so its channel is not
    // reused before that.
    if (s && !s->clip && !s->isPlaying() && !s->isPaused()) return &c;
  }
  return nullptr;
}

void SoundManager::PlayFX(const AudioClipWrapperPtr& clip, bool fadein) {
  PlayFX(clip, fadein, engine::Vector3::Zero());
}

void SoundManager::PlayFX(const AudioClipWrapperPtr& clip, bool fadein, const engine::Transform* emitter) {
  if (!emitter) return;
  // The position is read once; the sound does not follow the emitter.
  PlayFX(clip, fadein, emitter->position());
}

void SoundManager::PlayFX(const AudioClipWrapperPtr& clip, bool fadein, engine::Vector3 position) {
  if (!clip || !_soundsEnabled || clip->mute) return;
  // Counted before the limit and the free channel are checked, so a loop that never got a channel
  // still needs its own StopFX.
  if (clip->loop) ++_sfxLoopQueue[ClipId(clip->audio)];
  if (AudioHasReachedMaxInstances(*clip)) return;
  const Channel* channel = GetFirstFreeFromSFXPool();
  if (!channel) return;
  engine::AudioSource* source = channel->second().Get();
  SetAudioSourceSettings(*source, *clip);
  if (engine::GameObject* object = channel->first().Get()) object->transform()->SetPosition(position);
  if (fadein) {
    if (FadeComponent* fade = FadeOf(*source)) fade->FadeIn(clip);
  } else {
    source->Play();
  }
}

void SoundManager::StopFX(const AudioClipWrapperPtr& clip, bool fadeout) {
  if (!clip) return;
  const int id = ClipId(clip->audio);
  if (clip->loop) {
    auto it = _sfxLoopQueue.find(id);
    // Without an entry this is -1, which is below the count of holding channels, so they are
    // stopped too.
    const int remaining = (it == _sfxLoopQueue.end() ? 0 : it->second) - 1;
    if (it != _sfxLoopQueue.end()) _sfxLoopQueue.erase(it);
    if (remaining >= 1) _sfxLoopQueue[id] = remaining;
    for (const Channel& c : _sfxAudioSourcesPool) {
      engine::AudioSource* s = c.second().Get();
      if (!HoldsClip(s, id)) continue;
      // Counted anew for each channel. With two loops held and one request left, an immediate stop
      // of the first lowers the count to 1, and 1 < 1 spares the second. With four requests and
      // three channels, the first StopFX leaves 3 and nothing is silenced.
      if (remaining < LoopsPlaying(id)) StopOrFade(*s, fadeout);
    }
    return;
  }
  for (const Channel& c : _sfxAudioSourcesPool) {
    engine::AudioSource* s = c.second().Get();
    if (!s || !s->isPlaying() || !HoldsClip(s, id)) continue;
    StopOrFade(*s, fadeout);
    return;
  }
}

void SoundManager::StopAllFXClip(const AudioClipWrapperPtr& clip, bool fadeout) {
  if (!clip) return;
  const int id = ClipId(clip->audio);
  // The open requests are dropped with the copies, so later loop counting starts from zero.
  _sfxLoopQueue.erase(id);
  for (const Channel& c : _sfxAudioSourcesPool) {
    engine::AudioSource* s = c.second().Get();
    if (s && s->isPlaying() && HoldsClip(s, id)) StopOrFade(*s, fadeout);
  }
}

void SoundManager::StopAllFX() {
  for (const Channel& c : _sfxAudioSourcesPool)
    if (engine::AudioSource* s = c.second().Get()) StopAndClear(*s);
}

// Counts holders of the clip, so paused and fading channels are included.
int SoundManager::LoopsPlaying(int clipID) const {
  int count = 0;
  for (const Channel& c : _sfxAudioSourcesPool)
    if (HoldsClip(c.second().Get(), clipID)) ++count;
  return count;
}

int SoundManager::LoopCount(int clipID) const {
  auto it = _sfxLoopQueue.find(clipID);
  return it == _sfxLoopQueue.end() ? 0 : it->second;
}

void SoundManager::PauseAllFX(bool pause) {
  for (const Channel& c : _sfxAudioSourcesPool) SetPaused(c.second().Get(), pause);
}

void SoundManager::PauseFX(const std::string& audioName, bool pause) {
  for (const Channel& c : _sfxAudioSourcesPool) {
    engine::AudioSource* s = c.second().Get();
    // Matches by name, so copies on several channels are handled together.
    if (s && s->clip && s->clip->name() == audioName) SetPaused(s, pause);
  }
}

void SoundManager::SetFXVolume(float volume) {
  _sfxVolume = std::clamp(volume, 0.0f, 1.0f);
  for (const Channel& c : _sfxAudioSourcesPool)
    if (engine::AudioSource* s = c.second().Get()) s->volume = _sfxVolume;
}

void SoundManager::PlayMusic(const AudioClipWrapperPtr& audioClip, bool fadeIn) {
  if (!audioClip || audioClip->mute) return;
  engine::AudioSource* music = _backgroundAudioSource.Get();
  if (!music) return;
  FadeComponent* fade = FadeOf(*music);
  // While music plays, the change is a cross-fade even when fadeIn is false. Paused music does not
  // count as playing and is replaced without a fade-out.
  if (music->isPlaying()) {
    if (fade) fade->CrossFade(audioClip, fadeIn);
  } else if (!fadeIn || !fade) {
    SetAudioSourceSettings(*music, *audioClip);
    music->Play();
  } else {
    fade->FadeIn(audioClip);
  }
}

void SoundManager::StopMusic(bool fadeout) {
  engine::AudioSource* music = _backgroundAudioSource.Get();
  if (!music || !music->clip) return;
  FadeComponent* fade = FadeOf(*music);
  // FadeOut starts a new routine without ending an old one, so a running fade-out is stopped first
  // to keep two from driving the volume.
  if (fade) fade->StopFadeOut();
  if (!fadeout || !fade)
    music->Stop();
  else
    fade->FadeOut();
}

void SoundManager::PauseMusic(bool pause) { SetPaused(_backgroundAudioSource.Get(), pause); }

void SoundManager::SetMusicVolume(float volume) {
  _musicVolume = std::clamp(volume, 0.0f, 1.0f);
  if (engine::AudioSource* music = _backgroundAudioSource.Get()) music->volume = _musicVolume;
}

void SoundManager::PlayMusicWithCurve(engine::AudioClipPtr audio, engine::AnimationCurve curve) {
  if (engine::AudioSource* music = _backgroundAudioSource.Get())
    if (FadeComponent* fade = FadeOf(*music)) fade->PlayWithCurve(std::move(audio), std::move(curve));
}

void SoundManager::PlayMusicWithCurve(const AudioClipWrapperPtr& audio, engine::AnimationCurve curve) {
  if (engine::AudioSource* music = _backgroundAudioSource.Get())
    if (FadeComponent* fade = FadeOf(*music)) fade->PlayWithCurve(audio, std::move(curve));
}

// Ends just the curve; the music plays on at the volume reached.
void SoundManager::StopMusicWithCurve() {
  if (engine::AudioSource* music = _backgroundAudioSource.Get())
    if (FadeComponent* fade = FadeOf(*music)) fade->StopPlayCurve();
}

void SoundManager::PlayDialog(const AudioClipWrapperPtr& clip, bool forcePlaying, bool onQueue) {
  if (!clip || !_soundsEnabled || clip->mute) return;
  engine::AudioSource* dialog = _dialogAudioSource.Get();
  if (!dialog) return;
  FadeComponent* fade = FadeOf(*dialog);
  if (!fade) return;
  // Also true in the short gap between queued clips. The player is started once; later calls leave
  // the clip for it to pick up.
  if (!dialog->isPlaying()) {
    _dialogQueue->push_back(clip);
    fade->PlayDialog(_dialogQueue);
  } else if (forcePlaying) {
    // At the front, so the restarted player takes it before the clips already waiting.
    _dialogQueue->push_front(clip);
    fade->ForceDialog(_dialogQueue);
  } else if (onQueue) {
    // With neither flag set, a clip that arrives while another plays is dropped.
    _dialogQueue->push_back(clip);
  }
}

void SoundManager::StopDialog(bool fadeout) {
  engine::AudioSource* dialog = _dialogAudioSource.Get();
  if (!dialog || !dialog->isPlaying()) return;
  FadeComponent* fade = FadeOf(*dialog);
  if (fadeout && fade) {
    fade->StopDialog(*_dialogQueue);
  } else {
    StopAndClear(*dialog);
  }
}

void SoundManager::PauseDialog(bool pause) { SetPaused(_dialogAudioSource.Get(), pause); }

}  // namespace Zelvo::Sound
