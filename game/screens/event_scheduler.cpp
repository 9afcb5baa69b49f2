/*
 * Plays a list of actions as a coroutine, each after its own wait. StartSchedule replaces a run
 * still in progress, and the number it bumps tells the old run so. The sound methods do nothing
 * without a sound manager.
 */
#include "game/screens/event_scheduler.h"

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/main_game.h"

void EventScheduler::StartSchedule() {
  if (_isRunning) {
    engine::Log::Error("ERROR: EventScheduler already running");
    if (_schedule) StopRoutine(_schedule);
    _isRunning = false;
  }
  ++_run;
  _schedule = StartRoutine(Scheduler());
}

engine::Routine EventScheduler::Scheduler() {
  const unsigned run = _run;
  _isRunning = true;
  co_await engine::NextFrame{};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // Frame time summed since this action's turn began.
    float waited = 0;
    // Overshoot is dropped: in 0.1 s frames a 0.25 s timer fires at about 0.3 s, and the next wait
    // starts from zero there.
    while (waited < actions[i].timer) {
      co_await engine::NextFrame{};
      waited += engine::Time::DeltaTime();
    }
    // A copy: an action may change the list.
    const std::vector<std::function<void()>> calls = actions[i].action;
    for (const auto& call : calls) {
      if (call) call();
      // Leaves _isRunning alone, since by now it belongs to the newer run.
      if (run != _run) co_return;
    }
  }
  _isRunning = false;
}

void EventScheduler::PlayMusic(const Zelvo::Sound::AudioClipWrapperPtr& a) {
  if (auto* s = Comp::MainGame::soundManager) s->PlayMusic(a, true);
}
void EventScheduler::PlayFX(const Zelvo::Sound::AudioClipWrapperPtr& a) {
  if (auto* s = Comp::MainGame::soundManager) s->PlayDialog(a, true, false);
}
void EventScheduler::PlayFXSound(const Zelvo::Sound::AudioClipWrapperPtr& a) {
  if (auto* s = Comp::MainGame::soundManager) s->PlayFX(a, false);
}
