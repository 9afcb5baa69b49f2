#pragma once
// The timer service: counts Timer objects down once per frame and, at each
// run-out, raises the timer's bus event and calls its callback.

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

class TimerManager : public Zelvo::Manager {
 public:
  static constexpr int INITIAL_CAPACITY = 3;

  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  Timer* AddTimer(float time, float delay, int repeat, std::optional<std::string> eventNotify,
                  bool autoStart, bool autoRemove);
  Timer* AddTimer(float time, int repeat, std::optional<std::string> eventNotify, bool autoStart,
                  bool autoRemove);
  Timer* CreateOneTimer(float time, float delay, int repeat, Zelvo::Callback<> callback,
                        bool autoStart, bool autoRemove, bool unscaled);
  Timer* CreateOneTimer(float time, int repeat, Zelvo::Callback<> callback, bool autoStart,
                        bool autoRemove, bool unscaled);
  Timer* CreateOneTimer(float time, Zelvo::Callback<> callback, bool autoStart, bool autoRemove,
                        bool unscaled);
  // Registers an existing timer; it counts from the end of the next pass.
  Timer* AddTimer(Timer* timer);
  void RemoveTimer(Timer* timer);
  void RemoveTimers(const std::vector<Timer*>& timers);
  bool StartTimer(Timer* timer);
  bool RestartTimer(Timer* timer);
  bool StopTimer(Timer* timer);

  // Timers counted each frame, in registration order.
  const std::vector<Timer*>& Timers() const { return _timerList; }
  float deltaTime = 0;

 protected:
  void ManagerUpdate() override;

 private:
  Timer* Own(Timer&& timer);

  std::vector<Timer*> _timerList;
  std::vector<Timer*> _addedTimerList;
  std::vector<Timer*> _deletedTimerList;
  // Timers made by the service live as long as it does.
  std::vector<std::unique_ptr<Timer>> owned_;
};

}  // namespace Zelvo::Timer
