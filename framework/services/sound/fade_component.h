#pragma once
// Fades of one audio source, as routines on the component beside it:
// fade-out, fade-in, cross-fade, the dialogue queue player and the forced
// dialogue switch. Fades run on unscaled time and advance only while the
// source plays; the dialogue queue waits in game time.
//
// A fade never waits on a source that has stopped or paused: a fade-out
// whose source is not playing ends at once (the source is silent anyway),
// so nothing queued behind it is held up; a fade-in ends when its source
// stops or is started again by someone else.

#include <deque>
#include <memory>

#include "engine/animation/animation_curve.h"
#include "engine/audio/audio.h"
#include "engine/objects/component.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"

namespace Zelvo::Sound {

using DialogQueue = std::deque<AudioClipWrapperPtr>;

class FadeComponent;

// Applies a sound's settings to a source (and its fade-out curve to the
// fade component beside it, when there is one).
void ApplyAudioSettings(engine::AudioSource& source, FadeComponent* fade, const AudioClipWrapper& audio);

class FadeComponent : public engine::Component {
 public:
  engine::AnimationCurve fadeOutConfig = engine::AnimationCurve::Linear(0, 1, 1, 0);

  void FadeOut();
  engine::Routine FadeOutR();
  void StopFadeOut();
  void FadeIn(AudioClipWrapperPtr clip);
  // Fades out what plays, then fades the asset in. Starts a routine and
  // replaces a cross-fade still running.
  void CrossFade(AudioClipWrapperPtr clip, bool instantFadeIn);
  // Starts the queue player unless one was started already.
  void PlayDialog(std::shared_ptr<DialogQueue> queue);
  engine::Routine PlayDialogQueue(std::shared_ptr<DialogQueue> queue);
  // Fades out the current dialogue, then restarts the queue player.
  void ForceDialog(std::shared_ptr<DialogQueue> queue);
  // Empties the queue and fades out; the queue player idles.
  void StopDialog(DialogQueue& queue);

  void PlayWithCurve(engine::AudioClipPtr audio, engine::AnimationCurve curve);
  void PlayWithCurve(AudioClipWrapperPtr audio, engine::AnimationCurve curve);
  void StopPlayCurve();

  bool fadingOut() const { return fadingOut_; }
  bool fadingIn() const { return fadingIn_; }
  float timeFade() const { return timeFade_; }
  engine::AudioSource* source() const { return source_.Get(); }

 protected:
  void Awake() override;

 private:
  engine::Routine FadeInR(AudioClipWrapperPtr clip);
  engine::Routine CrossFadeR(AudioClipWrapperPtr clip);
  engine::Routine ForceDialogR(std::shared_ptr<DialogQueue> queue);
  engine::Routine PlayWithCurveR(engine::AudioClipPtr clip, AudioClipWrapperPtr audio, engine::AnimationCurve curve);
  void SetAudioSourceSettings(const AudioClipWrapper& audio);
  void StopIfRunning(engine::RoutineHandle& handle);
  bool SourcePlaying() const;

  engine::Ref<engine::AudioSource> source_;
  bool fadingOut_ = false;
  bool fadingIn_ = false;
  engine::RoutineHandle fadeOutHandle_;
  engine::RoutineHandle fadeInHandle_;
  engine::RoutineHandle queuePlayerHandle_;
  engine::RoutineHandle curvePlayHandle_;
  engine::RoutineHandle crossFadeHandle_;
  engine::RoutineHandle forceDialogHandle_;
  float timeFade_ = 0;
};

// Nothing creates or reads it; kept for authored scenes.
class FadeOutConfig : public engine::Component {
 public:
  engine::AnimationCurve fadeOutConfig;
};

}  // namespace Zelvo::Sound
