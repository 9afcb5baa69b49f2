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
#include <type_traits>
#include <utility>

#include "engine/time/time.h"

namespace engine {

// Something that finishes later: a scene load, a web request.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
  virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

// Every wait is trivially destructible on purpose: g++ 12 destroys the
// temporaries of a co_await expression twice, which is harmless only for
// such types. Predicates therefore capture references or plain values
// (`[this]`, `[&]`), and WaitFor names an operation the routine keeps.
struct NextFrame {};
struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};

template <class F>
struct WaitUntil {
  static_assert(std::is_trivially_destructible_v<F>,
                "capture only references or plain values in a wait predicate");
  F predicate;
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

template <class F>
struct WaitWhile {
  static_assert(std::is_trivially_destructible_v<F>,
                "capture only references or plain values in a wait predicate");
  F predicate;
};
template <class F>
WaitWhile(F) -> WaitWhile<F>;

// Waits until an operation is done. The routine must hold the operation
// (a local shared_ptr) for as long as it waits.
struct WaitFor {
  template <class T>
  explicit WaitFor(const std::shared_ptr<T>& op) : operation(op.get()) {}
  template <class T>
  explicit WaitFor(std::shared_ptr<T>&&) = delete;  // keep the operation in a local
  const AsyncOperation* operation;
};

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
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame) { return Set(RoutineWait::NextFrame); }
    std::suspend_always await_transform(WaitForSeconds w) {
      resumeAt = Time::GameTime() + w.seconds;
      return Set(RoutineWait::GameSeconds);
    }
    std::suspend_always await_transform(WaitForSecondsRealtime w) {
      resumeAt = Time::RealtimeSinceStartup() + w.seconds;
      return Set(RoutineWait::RealtimeSeconds);
    }
    std::suspend_always await_transform(WaitForEndOfFrame) { return Set(RoutineWait::EndOfFrame); }
    std::suspend_always await_transform(WaitForFixedUpdate) { return Set(RoutineWait::FixedUpdate); }
    template <class F>
    std::suspend_always await_transform(const WaitUntil<F>& w) {
      until = w.predicate;
      return Set(RoutineWait::Until);
    }
    template <class F>
    std::suspend_always await_transform(const WaitWhile<F>& w) {
      until = [p = w.predicate] { return !p(); };
      return Set(RoutineWait::Until);
    }
    std::suspend_always await_transform(const WaitFor& w) {
      until = [op = w.operation] { return !op || op->IsDone(); };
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
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Destroy(); }

  bool Valid() const { return static_cast<bool>(handle_); }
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
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
