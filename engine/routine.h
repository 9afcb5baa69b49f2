/*
 * Carries what a suspended coroutine is waiting for to whoever resumes it. Each co_await goes
 * through await_transform, which records a kind of wait, the current frame and, where needed, a
 * due time or predicate in the promise, then suspends. Nothing here resumes a routine: the resumer
 * reads the promise through the handle, which Routine owns until Release.
 */
#pragma once
// Resumable per-frame routines, written as C++ coroutines returning Routine:
//
//   engine::Routine Blink() {
//     co_await engine::WaitForSeconds{0.5f};
//     co_await engine::NextFrame{};
//   }
//   component->StartRoutine(Blink());
//
// A routine runs to its first wait inside StartRoutine, then the world
// resumes it in the phase of the frame its wait names.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/time.h"

namespace engine {

// Something that finishes later: a scene load, a web request.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
  // Without an override there is no partial progress, only 0 or 1.
  virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

struct NextFrame {};
struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};
// Shares ownership, so the operation outlives the wait even if its starter lets go of it.
struct WaitFor {
  std::shared_ptr<const AsyncOperation> operation;
};

// WaitUntil, WaitWhile and WaitFor all end up as Until, told apart only by their predicate.
enum class RoutineWait { None, NextFrame, GameSeconds, RealtimeSeconds, EndOfFrame, FixedUpdate, Until };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    std::int64_t suspendFrame = 0;
    double resumeAt = 0;
    std::function<bool()> until;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // The body does not start when the routine is called; it needs a first resume.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Stopping at the end keeps the frame, and with it error, readable until the handle is
    // destroyed.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // The exception is kept here and does not leave resume(), so the resumer has to look at error.
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame) { return Set(RoutineWait::NextFrame); }
    std::suspend_always await_transform(WaitForSeconds w) {
      // The due time is fixed when the wait begins: 0.5 seconds at game time 10 gives 10.5.
      resumeAt = Time::GameTime() + w.seconds;
      return Set(RoutineWait::GameSeconds);
    }
    std::suspend_always await_transform(WaitForSecondsRealtime w) {
      resumeAt = Time::RealtimeSinceStartup() + w.seconds;
      return Set(RoutineWait::RealtimeSeconds);
    }
    std::suspend_always await_transform(WaitForEndOfFrame) { return Set(RoutineWait::EndOfFrame); }
    std::suspend_always await_transform(WaitForFixedUpdate) { return Set(RoutineWait::FixedUpdate); }
    std::suspend_always await_transform(WaitUntil w) {
      until = std::move(w.predicate);
      return Set(RoutineWait::Until);
    }
    std::suspend_always await_transform(WaitWhile w) {
      until = [p = std::move(w.predicate)] { return !p(); };
      return Set(RoutineWait::Until);
    }
    std::suspend_always await_transform(WaitFor w) {
      // A null operation counts as done, so waiting for it cannot hang.
      until = [op = std::move(w.operation)] { return !op || op->IsDone(); };
      return Set(RoutineWait::Until);
    }

   private:
    std::suspend_always Set(RoutineWait w) {
      wait = w;
      suspendFrame = Time::FrameCount();
      return {};
    }
  };

  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      // Frees the frame held so far, which would otherwise leak when the handle is replaced.
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Destroy(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  // The caller must now destroy the frame, as this object no longer will.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Names a started routine; stale once the routine has ended.
struct RoutineHandle {
  // Zero means no routine.
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
