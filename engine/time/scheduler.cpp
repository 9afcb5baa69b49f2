/*
 * Runs coroutines and delayed calls on behalf of components, keeping the entries in lists and also
 * indexed by owner. Ending a routine destroys its coroutine frame at once and cancelling a call
 * sets a flag, but the entries stay in place until Compact, so a pass over the lists survives
 * changes made by the code it calls. Owners are held by id as well as by pointer, and the id tells
 * whether the component still exists.
 */
#include "engine/time/scheduler.h"

#include <algorithm>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/lifecycle.h"
#include "engine/app/log.h"
#include "engine/time/time.h"

namespace engine {

Scheduler::~Scheduler() {
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
}

Scheduler::OwnerWork* Scheduler::WorkOf(const Component* owner) {
  auto it = byOwner_.find(owner);
  return it == byOwner_.end() ? nullptr : &it->second;
}

const Scheduler::OwnerWork* Scheduler::WorkOf(const Component* owner) const {
  auto it = byOwner_.find(owner);
  return it == byOwner_.end() ? nullptr : &it->second;
}

// ---- routines ----

RoutineHandle Scheduler::StartRoutine(Component* owner, Routine routine) {
  if (!routine.Valid()) return {};
  auto r = std::make_unique<RunningRoutine>();
  r->id = ++lastRoutineId_;
  r->owner = owner->Id();
  r->ownerPtr = owner;
  r->handle = routine.Release();
  RunningRoutine* raw = r.get();
  routines_.push_back(std::move(r));
  // Indexed before the first resume, so a stop call made from the routine's opening stretch can
  // find it.
  byOwner_[owner].routines.push_back(raw);
  Resume(*raw);  // runs to its first wait now
  return raw->handle ? RoutineHandle{raw->id} : RoutineHandle{};
}

// Only the coroutine frame goes here. The emptied handle marks the entry as ended for the passes,
// the count and Compact, and makes a second End do nothing.
void Scheduler::End(RunningRoutine& r) {
  if (!r.handle) return;
  r.handle.destroy();
  r.handle = {};
  compactNeeded_ = true;
}

void Scheduler::Resume(RunningRoutine& r) {
  // While this is set, a stop request must not destroy the frame, since destroying a coroutine
  // that isn't suspended is undefined behaviour.
  r.running = true;
  r.handle.resume();
  r.running = false;
  auto& promise = r.handle.promise();
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (...) {
      // The routine may have destroyed its own component, so the pointer is passed on only if the
      // id is still alive.
      ReportCurrentException(Object::IsAlive(r.owner) ? r.ownerPtr : nullptr, "routine");
    }
    promise.error = nullptr;
    r.stopRequested = true;
  }
  if (r.handle.done() || r.stopRequested) End(r);
}

bool Scheduler::Ready(const RunningRoutine& r, Phase phase) const {
  const auto& p = r.handle.promise();
  switch (p.wait) {
    case RoutineWait::EndOfFrame: return phase == Phase::EndOfFrame;
    case RoutineWait::FixedUpdate: return phase == Phase::Fixed;
    default: break;
  }
  // These waits need a later frame than the one they began in: a zero-second wait begun in frame 7
  // is ready in frame 8 at the earliest.
  if (phase != Phase::Update || Time::FrameCount() <= p.suspendFrame) return false;
  switch (p.wait) {
    case RoutineWait::None:
    case RoutineWait::NextFrame: return true;
    case RoutineWait::GameSeconds: return Time::GameTime() + Time::kDueTolerance >= p.resumeAt;
    case RoutineWait::RealtimeSeconds: return Time::RealtimeSinceStartup() + Time::kDueTolerance >= p.resumeAt;
    case RoutineWait::Until: return !p.until || p.until();
    default: return false;
  }
}

void Scheduler::ResumeRoutines(Phase phase) {
  // By index: a resumed routine may start others, which wait for the next pass.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RunningRoutine* r = routines_[i].get();
    if (!r->handle) continue;
    if (r->stopRequested || !Object::IsAlive(r->owner)) {
      End(*r);
      continue;
    }
    bool ready = false;
    // A wait predicate is user code and may throw; the routine then ends instead of being polled
    // again next frame.
    if (!CallGuarded(r->ownerPtr, "routine wait", [&] { ready = Ready(*r, phase); })) {
      End(*r);
      continue;
    }
    if (ready) Resume(*r);
  }
}

void Scheduler::StopRoutine(const Component* owner, RoutineHandle handle) {
  OwnerWork* work = WorkOf(owner);
  if (!work) return;
  for (RunningRoutine* r : work->routines) {
    if (r->id != handle.id || !r->handle) continue;
    if (r->running)
      r->stopRequested = true;  // ended once it suspends
    else
      End(*r);
  }
}

void Scheduler::StopAllRoutines(const Component* owner) {
  OwnerWork* work = WorkOf(owner);
  if (!work) return;
  // Works on a copy because End runs the destructors of the routine's locals, which could start
  // another routine and grow the list. The id check skips entries left by a destroyed component
  // whose address a new one has taken.
  for (RunningRoutine* r : std::vector<RunningRoutine*>(work->routines)) {
    if (!r->handle || r->owner != owner->Id()) continue;
    if (r->running)
      r->stopRequested = true;
    else
      End(*r);
  }
}

std::size_t Scheduler::RoutineCount() const {
  std::size_t n = 0;
  for (const auto& r : routines_) n += r->handle && !r->stopRequested;
  return n;
}

// ---- delayed calls ----

void Scheduler::AddInvoke(Component* owner, std::string name, float delay, float period) {
  // A negative delay counts as zero. With game time at 10, a delay of 2 gives a due time of 12.
  auto inv = std::make_unique<PendingInvoke>(
      PendingInvoke{owner->Id(), owner, std::move(name), Time::GameTime() + std::max(0.0f, delay), period, false});
  byOwner_[owner].invokes.push_back(inv.get());
  invokes_.push_back(std::move(inv));
}

void Scheduler::CancelInvoke(const Component* owner, std::string_view name) {
  if (OwnerWork* work = WorkOf(owner))
    for (PendingInvoke* inv : work->invokes)
      if (inv->name == name && !inv->cancelled) {
        inv->cancelled = true;
        compactNeeded_ = true;
      }
}

void Scheduler::CancelAllInvokes(const Component* owner) {
  if (OwnerWork* work = WorkOf(owner))
    for (PendingInvoke* inv : work->invokes)
      if (!inv->cancelled) {
        inv->cancelled = true;
        compactNeeded_ = true;
      }
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
  if (const OwnerWork* work = WorkOf(owner))
    for (const PendingInvoke* inv : work->invokes)
      if (!inv->cancelled && inv->owner == owner->Id() && inv->name == name) return true;
  return false;
}

void Scheduler::RunInvokes() {
  // Calls added during the pass lie beyond n and wait for the next one.
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    PendingInvoke* inv = invokes_[i].get();  // stays put while the call adds others
    if (inv->cancelled || Time::GameTime() + Time::kDueTolerance < inv->fireAt) continue;
    if (!Object::IsAlive(inv->owner)) {
      inv->cancelled = true;
      compactNeeded_ = true;
      continue;
    }
    Component* c = inv->ownerPtr;
    if (inv->period >= 0) {
      // Counts from the due time, not from now, so lateness doesn't build up: due at 2.0 with
      // period 0.5 but run at 2.03, it is next due at 2.5. This happens before the call, so the
      // method can cancel its own repetition.
      inv->fireAt += std::max(inv->period, 1e-4f);
    } else {
      inv->cancelled = true;
      compactNeeded_ = true;
    }
    const std::string name = inv->name;
    if (!c->HasMethod(name)) {
      Log::Error("Trying to Invoke method: " + c->gameObject()->Name() + "." + name + " couldn't be called.");
      continue;
    }
    CallGuarded(c, name, [&] { c->CallMethod(name); });
  }
}

// ---- housekeeping ----

void Scheduler::Compact() {
  if (!compactNeeded_) return;
  compactNeeded_ = false;
  // The owner pointer serves only as a map key here and is not dereferenced, so it may belong to a
  // destroyed component. The index entry goes before erase_if frees the object it points to.
  auto unlink = [this](const Component* owner, auto member, const void* entry) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    std::erase((it->second.*member), entry);
    if (it->second.routines.empty() && it->second.invokes.empty()) byOwner_.erase(it);
  };
  std::erase_if(routines_, [&](const std::unique_ptr<RunningRoutine>& r) {
    if (r->handle) return false;
    unlink(r->ownerPtr, &OwnerWork::routines, r.get());
    return true;
  });
  std::erase_if(invokes_, [&](const std::unique_ptr<PendingInvoke>& inv) {
    if (!inv->cancelled) return false;
    unlink(inv->ownerPtr, &OwnerWork::invokes, inv.get());
    return true;
  });
}

}  // namespace engine
