/*
 * Counts registered timers down once per ManagerUpdate and fires those that run out. Adding and
 * removing only append to two pending lists; the pass counts _timerList first, then applies the
 * removals, then the additions, so the list keeps its shape while handlers run. Starting, stopping
 * and restarting act at once on the timer object itself, registered or not. Each timer carries its
 * creation values beside the running ones, which repeats and Reset copy back.
 */
#include "framework/core/timer_manager.h"

#include <algorithm>
#include <memory>

#include "engine/time/time.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"

namespace Zelvo::Timer {

Timer::Timer(float time, float delay, int repeat, bool autostart, bool autoremove,
             std::optional<std::string> notification, bool unscaled)
    : UnscaledTimer(unscaled),
      OnCompleteNotify(std::move(notification)),
      TimeTrigger(time),
      RepeatCount(repeat),
      DelayTime(delay),
      AutoRemove(autoremove),
      Enabled(autostart),
      _originalTimer(time),
      _originalRepeatCount(repeat),
      _originalDelay(delay),
      _originalUnscaled(unscaled) {}

Timer::Timer(float time, float delay, int repeat, bool autostart, bool autoremove,
             Zelvo::Callback<> callback, bool unscaled)
    : Timer(time, delay, repeat, autostart, autoremove, std::string("OnTimerTimeOut"), unscaled) {
  Callback = std::move(callback);
}

// Refills what ManagerUpdate uses up. The event name, callback and AutoRemove have no saved copy,
// so later changes to them survive a reset.
void Timer::Reset() {
  TimeTrigger = _originalTimer;
  RepeatCount = _originalRepeatCount;
  DelayTime = _originalDelay;
  UnscaledTimer = _originalUnscaled;
}

void TimerManager::Initialize(const Parameters& parameters) {
  Manager::Initialize(parameters);
  DebugLog::Log("TimerManager::Initialize()");
  _timerList.reserve(INITIAL_CAPACITY);
  _addedTimerList.reserve(INITIAL_CAPACITY);
  _deletedTimerList.reserve(INITIAL_CAPACITY);
}

void TimerManager::DeInitialize() {
  DebugLog::Log("TimerManager::DeInitialize()");
  Manager::DeInitialize();
}

TimerPtr TimerManager::AddTimer(float time, float delay, int repeat, std::optional<std::string> eventNotify,
                              bool autoStart, bool autoRemove) {
  return AddTimer(std::make_shared<Timer>(time, delay, repeat, autoStart, autoRemove, std::move(eventNotify), false));
}

TimerPtr TimerManager::AddTimer(float time, int repeat, std::optional<std::string> eventNotify,
                              bool autoStart, bool autoRemove) {
  return AddTimer(time, 0, repeat, std::move(eventNotify), autoStart, autoRemove);
}

TimerPtr TimerManager::CreateOneTimer(float time, float delay, int repeat, Zelvo::Callback<> callback,
                                    bool autoStart, bool autoRemove, bool unscaled) {
  return AddTimer(std::make_shared<Timer>(time, delay, repeat, autoStart, autoRemove, std::move(callback), unscaled));
}

TimerPtr TimerManager::CreateOneTimer(float time, int repeat, Zelvo::Callback<> callback, bool autoStart,
                                    bool autoRemove, bool unscaled) {
  return CreateOneTimer(time, 0, repeat, std::move(callback), autoStart, autoRemove, unscaled);
}

TimerPtr TimerManager::CreateOneTimer(float time, Zelvo::Callback<> callback, bool autoStart,
                                    bool autoRemove, bool unscaled) {
  return CreateOneTimer(time, 0, 1, std::move(callback), autoStart, autoRemove, unscaled);
}

// The other overloads all end here. Register a timer once only: a second entry would count it down
// twice per pass. Null is not queued and comes back as null.
TimerPtr TimerManager::AddTimer(TimerPtr timer) {
  if (timer) _addedTimerList.push_back(timer);
  return timer;
}

// Takes effect after the counting of the next pass, or of the current one when called from a
// handler, so an enabled timer can still fire once before it leaves. Stop it too if it must not.
void TimerManager::RemoveTimer(const TimerPtr& timer) {
  if (timer) _deletedTimerList.push_back(timer);
}

void TimerManager::RemoveTimers(const std::vector<TimerPtr>& timers) {
  for (const TimerPtr& t : timers) RemoveTimer(t);
}

// TimeTrigger and DelayTime are untouched, so a stopped timer resumes with what it had left.
bool TimerManager::StartTimer(const TimerPtr& timer) {
  if (!timer) return false;
  timer->Enabled = true;
  return true;
}

// Does not register the timer: one that has already left the service must also go through AddTimer
// to count again.
bool TimerManager::RestartTimer(const TimerPtr& timer) {
  if (!timer) return false;
  timer->Reset();
  timer->Enabled = true;
  return true;
}

bool TimerManager::StopTimer(const TimerPtr& timer) {
  if (!timer) return false;
  timer->Enabled = false;
  return true;
}

void TimerManager::ManagerUpdate() {
  // Index loop: handlers may register timers, which only touches the
  // pending lists, never _timerList.
  for (std::size_t i = 0; i < _timerList.size(); ++i) {
    // The raw pointer outlives the handlers below because _timerList keeps its reference until the
    // removals at the end of the pass.
    Timer* timer = _timerList[i].get();
    if (!timer->Enabled) continue;
    float dt = timer->UnscaledTimer ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
    deltaTime = dt;
    if (dt == 0) DebugLog::LogWarning("TimerManager::ManagerUpdate: timers enabled and deltaTime is 0!!");
    if (timer->RepeatCount >= 1) {
      // A frame spent on the delay never counts towards the time, and the overshoot is dropped: a
      // delay of 0.05 with steps of 0.03 goes to 0.02, then -0.01, and the time starts on the
      // third frame.
      if (timer->DelayTime > 0) {
        timer->DelayTime -= dt;
        continue;
      }
      timer->TimeTrigger -= dt;
      if (timer->TimeTrigger > 0) continue;
      timer->TimeTrigger = 0;
      timer->RepeatCount -= 1;
      // Refilled before the handlers run, so what a handler does to its own timer, such as
      // stopping or restarting it, is not overwritten.
      if (timer->RepeatCount >= 1) {
        timer->TimeTrigger = timer->_originalTimer;
        timer->DelayTime = timer->_originalDelay;
        timer->UnscaledTimer = timer->_originalUnscaled;
      }
      if (timer->OnCompleteNotify) Notifications<>::Invoke(*timer->OnCompleteNotify);
      if (timer->Callback) timer->Callback();
    } else if (timer->AutoRemove) {
      // Reached one pass after the last run-out, or in the first pass for a timer made with repeat
      // 0. Disabled timers were skipped above and stay listed.
      _deletedTimerList.push_back(_timerList[i]);
    }
  }
  if (!_deletedTimerList.empty()) {
    // Runs before the additions, so a timer still pending is not found and its removal request is
    // simply used up.
    for (const TimerPtr& t : _deletedTimerList) {
      auto it = std::find(_timerList.begin(), _timerList.end(), t);
      if (it != _timerList.end()) _timerList.erase(it);
    }
    // The last reference to a timer nobody else holds: it is freed here.
    _deletedTimerList.clear();
  }
  if (!_addedTimerList.empty()) {
    _timerList.insert(_timerList.end(), _addedTimerList.begin(), _addedTimerList.end());
    _addedTimerList.clear();
  }
}

}  // namespace Zelvo::Timer
