#pragma once
// One authored sound: a clip with its playback settings, its fade curves and
// the limit of copies that may play at once.

#include <memory>

#include "engine/animation/animation_curve.h"
#include "engine/audio/audio.h"

namespace Zelvo::Sound {

struct AudioClipWrapper {
  engine::AudioClipPtr audio;
  engine::AudioMixerGroupPtr output;
  bool mute = false;
  float volume = 1;
  float pitch = 1;
  float pan = 0;
  engine::AnimationCurve fadeInCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::AnimationCurve fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);
  bool loop = false;
  int maxSoundsAtOnce = 3;
  float factor3D = 0;
  float doppler = 1;
  float spread = 0;
  engine::AudioRolloffMode rolloff = engine::AudioRolloffMode::Logarithmic;
  float minDistance = 1;
  float maxDistance = 500;
};

using AudioClipWrapperPtr = std::shared_ptr<const AudioClipWrapper>;

}  // namespace Zelvo::Sound
