#pragma once
// A timed list of authored actions run one after the other.

#include <functional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"

struct ProgrammableAction {
  std::string description;  // an authoring note
  float timer = 0;          // wait before this action, from the previous one
  // The authored calls, made with no arguments.
  std::vector<std::function<void()>> action;
};

class EventScheduler : public engine::Component {
 public:
  std::vector<ProgrammableAction> actions;

  void StartSchedule();
  engine::Routine Scheduler();
  bool IsRunning() const { return _isRunning; }

  // For the authored actions.
  void PlayMusic(const Zelvo::Sound::AudioClipWrapperPtr& a);
  void PlayFX(const Zelvo::Sound::AudioClipWrapperPtr& a);
  void PlayFXSound(const Zelvo::Sound::AudioClipWrapperPtr& a);

 private:
  bool _isRunning = false;
  engine::RoutineHandle _schedule;
  // Bumped by each start, so a run stopped from inside one of its own
  // actions invokes nothing more.
  unsigned _run = 0;
};
