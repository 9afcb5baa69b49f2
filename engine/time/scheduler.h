#pragma once
// The scheduler of one world: its components' routines and delayed calls.
// The frame loop resumes routines in the phase their wait names and fires
// the calls that are due; both stop when their component is destroyed (and
// routines when its object is deactivated). Work is indexed by owner, so
// stopping a component's work costs only that work.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/objects/object.h"
#include "engine/time/routine.h"

namespace engine {

class Component;

class Scheduler {
 public:
  enum class Phase { Update, Fixed, EndOfFrame };

  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Runs the routine to its first wait now; a stale handle when it ended there.
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void StopRoutine(const Component* owner, RoutineHandle handle);
  void StopAllRoutines(const Component* owner);
  std::size_t RoutineCount() const;
  void ResumeRoutines(Phase phase);

  // A call of the owner's registered operation after delay seconds of game
  // time, and every period seconds after when period >= 0.
  void AddInvoke(Component* owner, std::string name, float delay, float period);
  void CancelInvoke(const Component* owner, std::string_view name);
  void CancelAllInvokes(const Component* owner);
  bool IsInvoking(const Component* owner, std::string_view name) const;
  void RunInvokes();

  // Frees what ended; the frame loop calls it between phases.
  void Compact();

 private:
  struct RunningRoutine {
    std::uint64_t id;
    ObjectId owner;
    Component* ownerPtr;
    Routine::Handle handle;
    bool stopRequested = false;
    bool running = false;
  };
  struct PendingInvoke {
    ObjectId owner;
    Component* ownerPtr;
    std::string name;
    double fireAt;
    float period;  // < 0: once
    bool cancelled = false;
  };
  struct OwnerWork {
    std::vector<RunningRoutine*> routines;
    std::vector<PendingInvoke*> invokes;
  };

  bool Ready(const RunningRoutine& r, Phase phase) const;
  void Resume(RunningRoutine& r);
  void End(RunningRoutine& r);
  OwnerWork* WorkOf(const Component* owner);
  const OwnerWork* WorkOf(const Component* owner) const;

  std::vector<std::unique_ptr<RunningRoutine>> routines_;  // in start order
  std::vector<std::unique_ptr<PendingInvoke>> invokes_;    // in the order added
  std::unordered_map<const Component*, OwnerWork> byOwner_;
  std::uint64_t lastRoutineId_ = 0;
  bool compactNeeded_ = false;
};

}  // namespace engine
