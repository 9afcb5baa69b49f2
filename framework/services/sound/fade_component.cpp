/*
 * Drives the volume of one AudioSource over time through routines that write to it frame by frame.
 * Play requests go through a public method that starts a routine and keeps its handle, so a later
 * request can stop it. The routines coordinate through fadingOut_, which waiting ones poll, and
 * through the source's play count, which tells a fade that its sound has been replaced. A started
 * routine runs at once up to its first wait, so state may already have changed when the starting
 * method returns.
 */
#include "framework/services/sound/fade_component.h"

#include "engine/objects/game_object.h"
#include "engine/time/time.h"

namespace Zelvo::Sound {

// Copies the volume as well, so a caller that wants another starting level must set it afterwards,
// as FadeInR does.
void ApplyAudioSettings(engine::AudioSource& source, FadeComponent* fade, const AudioClipWrapper& audio) {
  source.clip = audio.audio;
  source.outputAudioMixerGroup = audio.output;
  source.volume = audio.volume;
  source.pitch = audio.pitch;
  source.panStereo = audio.pan;
  // FadeOutR gets no clip, so the curve is left here for whenever this sound is faded out.
  if (fade) fade->fadeOutConfig = audio.fadeOutCurve;
  source.loop = audio.loop;
  source.spatialBlend = audio.factor3D;
  // A stereo sound keeps the channel's previous positional settings.
  if (source.spatialBlend > 0) {
    source.dopplerLevel = audio.doppler;
    source.spread = audio.spread;
    source.rolloffMode = audio.rolloff;
    source.minDistance = audio.minDistance;
    source.maxDistance = audio.maxDistance;
  }
}

void FadeComponent::Awake() { source_ = gameObject()->GetComponent<engine::AudioSource>(); }

bool FadeComponent::SourcePlaying() const {
  engine::AudioSource* s = source_.Get();
  return s && s->isPlaying();
}

void FadeComponent::SetAudioSourceSettings(const AudioClipWrapper& audio) {
  if (engine::AudioSource* s = source_.Get()) ApplyAudioSettings(*s, this, audio);
}

// The handle is emptied as well because PlayDialog refuses to start while its handle is set.
void FadeComponent::StopIfRunning(engine::RoutineHandle& handle) {
  if (handle) StopRoutine(handle);
  handle = {};
}

void FadeComponent::FadeOut() { fadeOutHandle_ = StartRoutine(FadeOutR()); }

engine::Routine FadeComponent::FadeOutR() {
  // Both fades write the volume, so the fade-in must end before the current level is read as the
  // start.
  if (fadingIn_ && fadeInHandle_) StopRoutine(fadeInHandle_);
  fadingOut_ = true;
  float t = 0;
  engine::AudioSource* s = source_.Get();
  const float startVolume = s ? s->volume : 0;
  // Identifies the playback being faded; if Play is called meanwhile, the count differs and the
  // new sound keeps its volume and clip.
  const int playCount = s ? s->playCount() : 0;
  timeFade_ = fadeOutConfig.Span();
  // Only a sound that plays has anything to fade; a source that paused,
  // stopped or was started again ends the fade at once.
  auto fading = [&] { return SourcePlaying() && source_->playCount() == playCount; };
  while (t < timeFade_ && fading()) {
    source_->volume = startVolume * fadeOutConfig.Evaluate(t);
    co_await engine::NextFrame{};
    if (SourcePlaying()) t += engine::Time::UnscaledDeltaTime();
  }
  // The source is fetched again since it may have gone during a wait. Clearing the clip also marks
  // a pooled channel as free.
  if ((s = source_.Get()) && s->playCount() == playCount) {
    s->volume = 0;
    s->Stop();
    s->clip = nullptr;
  }
  fadingOut_ = false;
}

void FadeComponent::StopFadeOut() {
  StopIfRunning(fadeOutHandle_);
  // A stopped routine never reaches its own last line, so the flag is cleared here; otherwise
  // routines waiting on it would wait forever.
  fadingOut_ = false;
}

void FadeComponent::FadeIn(AudioClipWrapperPtr clip) {
  if (!clip) return;
  StopIfRunning(fadeInHandle_);
  fadeInHandle_ = StartRoutine(FadeInR(std::move(clip)));
}

engine::Routine FadeComponent::FadeInR(AudioClipWrapperPtr clip) {
  fadeOutConfig = clip->fadeOutCurve;
  SetAudioSourceSettings(*clip);
  if (engine::AudioSource* s = source_.Get()) {
    // Silenced before Play so the sound is not heard at full level. This Play also makes a running
    // fade-out give up, which keeps the wait below short.
    s->volume = 0;
    s->Play();
  }
  while (fadingOut_) co_await engine::NextFrame{};
  float t = 0;
  fadingIn_ = true;
  const float endVolume = clip->volume;
  const engine::AnimationCurve curve = clip->fadeInCurve;
  timeFade_ = curve.Span();
  const int playCount = source_ ? source_->playCount() : 0;
  while (t < timeFade_) {
    if (engine::AudioSource* s = source_.Get()) s->volume = endVolume * curve.Evaluate(t);
    co_await engine::NextFrame{};
    engine::AudioSource* s = source_.Get();
    // A sound that ended, was stopped or replaced has nothing left to fade.
    if (!s || (!s->isPlaying() && !s->isPaused()) || s->playCount() != playCount) {
      fadingIn_ = false;
      co_return;
    }
    if (s->isPlaying()) t += engine::Time::UnscaledDeltaTime();
  }
  // The loop ends on the first time at or past the span, so the exact level is written here; a
  // curve without span gets it at once.
  if (engine::AudioSource* s = source_.Get()) s->volume = endVolume;
  fadingIn_ = false;
}

void FadeComponent::CrossFade(AudioClipWrapperPtr clip, bool /*instantFadeIn*/) {
  if (!clip) return;
  StopIfRunning(crossFadeHandle_);
  crossFadeHandle_ = StartRoutine(CrossFadeR(std::move(clip)));
}

engine::Routine FadeComponent::CrossFadeR(AudioClipWrapperPtr clip) {
  if (fadingOut_ && fadeOutHandle_) StopRoutine(fadeOutHandle_);
  fadeOutHandle_ = StartRoutine(FadeOutR());
  while (fadingOut_) co_await engine::NextFrame{};
  SetAudioSourceSettings(*clip);
  StopIfRunning(fadeInHandle_);
  fadeInHandle_ = StartRoutine(FadeInR(clip));
}

void FadeComponent::PlayDialog(std::shared_ptr<DialogQueue> queue) {
  if (queuePlayerHandle_ || !queue) return;
  queuePlayerHandle_ = StartRoutine(PlayDialogQueue(std::move(queue)));
}

engine::Routine FadeComponent::PlayDialogQueue(std::shared_ptr<DialogQueue> queue) {
  for (;;) {
    if (queue->empty()) {
      co_await engine::NextFrame{};
      continue;
    }
    const AudioClipWrapperPtr next = queue->front();
    SetAudioSourceSettings(*next);
    if (engine::AudioSource* s = source_.Get()) s->Play();
    // Removed once started, so the queue holds just the clips still waiting and a push to the
    // front comes next.
    queue->pop_front();
    const float wait = (next->audio ? next->audio->length() : 0.0f) + 0.1f;
    co_await engine::WaitForSeconds{wait};
    co_await engine::NextFrame{};
  }
}

void FadeComponent::ForceDialog(std::shared_ptr<DialogQueue> queue) {
  if (!queue) return;
  // A second switch replaces the first, so only one queue player follows.
  StopIfRunning(forceDialogHandle_);
  forceDialogHandle_ = StartRoutine(ForceDialogR(std::move(queue)));
}

engine::Routine FadeComponent::ForceDialogR(std::shared_ptr<DialogQueue> queue) {
  // Stopped first, or the player could start the next clip in the middle of the fade.
  StopIfRunning(queuePlayerHandle_);
  if (fadingOut_ && fadeOutHandle_) StopRoutine(fadeOutHandle_);
  fadeOutHandle_ = StartRoutine(FadeOutR());
  while (fadingOut_) co_await engine::NextFrame{};
  queuePlayerHandle_ = StartRoutine(PlayDialogQueue(queue));
}

void FadeComponent::StopDialog(DialogQueue& queue) {
  queue.clear();
  FadeOut();
}

void FadeComponent::PlayWithCurve(engine::AudioClipPtr audio, engine::AnimationCurve curve) {
  StopIfRunning(curvePlayHandle_);
  curvePlayHandle_ = StartRoutine(PlayWithCurveR(std::move(audio), nullptr, std::move(curve)));
}

void FadeComponent::PlayWithCurve(AudioClipWrapperPtr audio, engine::AnimationCurve curve) {
  if (!audio) return;
  StopIfRunning(curvePlayHandle_);
  curvePlayHandle_ = StartRoutine(PlayWithCurveR(nullptr, std::move(audio), std::move(curve)));
}

void FadeComponent::StopPlayCurve() { StopIfRunning(curvePlayHandle_); }

// Fades out what plays, then plays the new sound with its volume following
// the curve over the curve's span; the volume then stays at the last value.
engine::Routine FadeComponent::PlayWithCurveR(engine::AudioClipPtr clip, AudioClipWrapperPtr audio,
                                              engine::AnimationCurve curve) {
  if (fadingOut_ && fadeOutHandle_) {
    StopRoutine(fadeOutHandle_);
    // The next fade-out starts only if the source plays, so a flag left set here would go stale.
    fadingOut_ = false;
  }
  if (SourcePlaying()) {
    fadeOutHandle_ = StartRoutine(FadeOutR());
    while (fadingOut_) co_await engine::NextFrame{};
  }
  engine::AudioSource* s = source_.Get();
  if (!s) co_return;
  if (audio)
    SetAudioSourceSettings(*audio);
  else
    s->clip = clip;
  const float span = curve.Span();
  float t = 0;
  // The curve gives the volume itself here, not a factor on the asset's volume.
  s->volume = curve.Evaluate(0);
  s->Play();
  while (t <= span) {
    if ((s = source_.Get())) s->volume = curve.Evaluate(t);
    co_await engine::NextFrame{};
    s = source_.Get();
    if (!s || (!s->isPlaying() && !s->isPaused())) co_return;
    if (s->isPlaying()) t += engine::Time::UnscaledDeltaTime();
  }
  if ((s = source_.Get())) s->volume = curve.Evaluate(span);
}

}  // namespace Zelvo::Sound
