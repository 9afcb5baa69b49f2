#pragma once
// The timer service: counts Timer objects down once per frame and, at each
// run-out, raises the timer's bus event and calls its callback.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/callback.h"
#include "framework/core/manager.h"

namespace Zelvo::Timer {

class Timer {
 public:
  // An event timer: raises `notification` (no payload) at every run-out;
  // no name raises nothing.
  Timer(float time, float delay, int repeat, bool autostart, bool autoremove,
        std::optional<std::string> notification, bool unscaled);
  // A callback timer: raises "OnTimerTimeOut", then calls the callback.
  Timer(float time, float delay, int repeat, bool autostart, bool autoremove,
        Zelvo::Callback<> callback, bool unscaled);

  // Back to the creation values; Enabled is left as it is.
  void Reset();

  bool UnscaledTimer;
  std::optional<std::string> OnCompleteNotify;
  float TimeTrigger;
  int RepeatCount;
  float DelayTime;
  bool AutoRemove;
  bool Enabled;
  Zelvo::Callback<> Callback;

 private:
  friend class TimerManager;
  float _originalTimer;
  int _originalRepeatCount;
  float _originalDelay;
  // Restarts keep counting in the time the timer was made for.
  bool _originalUnscaled;
};

// Timers are shared: the service holds each registered timer, and a caller
// may keep one too. A timer taken out of the service (done with AutoRemove,
// or by RemoveTimer) is freed at the end of that pass unless a caller still
// holds it.
using TimerPtr = std::shared_ptr<Timer>;

class TimerManager : public Zelvo::Manager {
 public:
  static constexpr int INITIAL_CAPACITY = 3;

  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  TimerPtr AddTimer(float time, float delay, int repeat, std::optional<std::string> eventNotify,
                    bool autoStart, bool autoRemove);
  TimerPtr AddTimer(float time, int repeat, std::optional<std::string> eventNotify, bool autoStart,
                    bool autoRemove);
  TimerPtr CreateOneTimer(float time, float delay, int repeat, Zelvo::Callback<> callback,
                          bool autoStart, bool autoRemove, bool unscaled);
  TimerPtr CreateOneTimer(float time, int repeat, Zelvo::Callback<> callback, bool autoStart,
                          bool autoRemove, bool unscaled);
  TimerPtr CreateOneTimer(float time, Zelvo::Callback<> callback, bool autoStart, bool autoRemove,
                          bool unscaled);
  // Registers an existing timer; it counts from the end of the next pass.
  TimerPtr AddTimer(TimerPtr timer);
  void RemoveTimer(const TimerPtr& timer);
  void RemoveTimers(const std::vector<TimerPtr>& timers);
  bool StartTimer(const TimerPtr& timer);
  bool RestartTimer(const TimerPtr& timer);
  bool StopTimer(const TimerPtr& timer);

  // Timers counted each frame, in registration order.
  const std::vector<TimerPtr>& Timers() const { return _timerList; }
  float deltaTime = 0;

 protected:
  void ManagerUpdate() override;

 private:
  std::vector<TimerPtr> _timerList;
  std::vector<TimerPtr> _addedTimerList;
  std::vector<TimerPtr> _deletedTimerList;
};

}  // namespace Zelvo::Timer
