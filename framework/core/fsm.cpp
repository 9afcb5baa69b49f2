/*
 * Runs a state machine whose states name their successors by number. A transition is looked up in
 * the current state's table, which gives a state id, and the manager then finds that id in its own
 * list; both lookups must succeed before anything changes. Update drives the current state each
 * frame, and a bus listener, added in Start and removed in OnDestroy, leads to the same
 * PerformTransition as a direct call. The static FSMmanager holds the registered manager.
 */
#include "framework/core/fsm.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/objects/world.h"
#include "framework/core/callback.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"

namespace Zelvo {

namespace {
constexpr BusEvent<"OnPerformTransition", int> kTransitionEvent{};
}

// typeid on *this gives the class of the actual object. The demangled text is a malloc'd buffer,
// so it is copied into the string and then freed. If demangling fails, the raw name is used, and
// free accepts a null pointer.
std::string FSMState::ToString() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : mangled;
  std::free(readable);
  return name;
}

// Zero is refused on both sides because GetOutputState returns 0 for no target. To redirect a
// transition, delete it first: a second add keeps the old target.
void FSMState::AddTransition(int transition, int id) {
  if (transition == 0 || id == 0) {
    DebugLog::LogWarning("FSMState : Null transition not allowed");
    return;
  }
  if (_map.contains(transition)) {
    DebugLog::LogWarning("FSMState ERROR: transition is already inside the map");
    return;
  }
  _map.emplace(transition, id);
  DebugLog::Log("Added : " + std::to_string(transition) + " with ID : " + std::to_string(id));
}

void FSMState::DeleteTransition(int trans) {
  if (trans == 0) {
    DebugLog::LogError("FSMState ERROR: NullFSMTransition is not allowed");
    return;
  }
  if (_map.erase(trans) == 0)
    DebugLog::LogError("FSMState ERROR: FSMTransition passed was not on this State\xC2\xB4s List");
}

int FSMState::GetOutputState(int trans) const {
  if (trans == 0) {
    DebugLog::LogError("FSMState ERROR: NullFSMTransition is not allowed");
    return 0;
  }
  auto it = _map.find(trans);
  if (it != _map.end()) return it->second;
  DebugLog::LogError("FSMState ERROR: " + std::to_string(trans) +
                     " FSMTransition passed to the State was not on the list");
  return 0;
}

void FSMStateManager::Awake() {
  FSMStateManager* live = FSMmanager.Get();
  // A manager already waiting to be destroyed does not count, so its successor can register before
  // it is gone.
  if (live && live != this && !live->IsDestroyRequested()) {
    engine::Destroy(this);
    return;
  }
  FSMmanager = this;
}

void FSMStateManager::Start() {
  Notifications<int>::AddListener(
      kTransitionEvent, Callback<int>::Bind<&FSMStateManager::PerformTransitionListener>(this));
}

void FSMStateManager::OnDestroy() {
  // Removal goes by equality, so method and object must match those given in Start.
  Notifications<int>::RemoveListener(
      kTransitionEvent, Callback<int>::Bind<&FSMStateManager::PerformTransitionListener>(this));
}

void FSMStateManager::Update() {
  if (!_currentState) return;
  // Keep the state alive through its own hooks, even if they delete it.
  std::shared_ptr<FSMState> state = _currentState;
  // If Act switches states, Reason still runs on the old one; the new state gets its first Act in
  // a later Update.
  state->Act();
  state->Reason();
}

void FSMStateManager::AddState(std::shared_ptr<FSMState> fsmState) {
  if (!fsmState) return;
  if (_fsmStates.empty()) {
    _fsmStates.push_back(fsmState);
    DebugLog::Log("Primer estado en current  " + fsmState->ToString());
    _currentState = fsmState;
    _currentStateID = fsmState->ID();
    StartRoutine(ActOnInitFirstState());
    return;
  }
  for (const auto& s : _fsmStates) {
    if (s->ID() == fsmState->ID()) {
      DebugLog::LogError("FSM ERROR: Trying to add a state that was already inside the list");
      return;
    }
  }
  _fsmStates.push_back(std::move(fsmState));
}

void FSMStateManager::DeleteState(int fsmState) {
  if (fsmState == 0) {
    DebugLog::LogError("FSM ERROR: bull id is not allowed");
    return;
  }
  for (auto it = _fsmStates.begin(); it != _fsmStates.end(); ++it) {
    if ((*it)->ID() == fsmState) {
      // _currentState is untouched and shares ownership, so a deleted current state keeps running
      // until a transition leaves it.
      _fsmStates.erase(it);
      return;
    }
  }
  DebugLog::LogError("FSM ERROR: The state passed was not on the list. Impossible to delete it");
}

bool FSMStateManager::PerformTransition(int transition) {
  if (transition == 0) {
    DebugLog::LogError("FSM ERROR: Null transition is not allowed");
    return false;
  }
  if (!_currentState) return false;
  const int target = _currentState->GetOutputState(transition);
  if (target == 0) {
    DebugLog::LogError("FSM ERROR: Current State (" + _currentState->ToString() +
                       ") does not have a target state for this transition " +
                       std::to_string(transition));
    return false;
  }
  for (const auto& s : _fsmStates) {
    if (s->ID() != target) continue;
    // Holds the old state while its ActOnEnd runs. During that call CurrentStateID() already gives
    // the target while CurrentState() still gives the old state; by ActOnInit both give the new
    // one.
    std::shared_ptr<FSMState> previous = _currentState;
    _currentStateID = target;
    previous->ActOnEnd();
    _currentState = s;
    s->ActOnInit();
    return true;
  }
  // The id and the state would part ways; leave both as they are.
  DebugLog::LogError("FSM ERROR: The state " + std::to_string(target) +
                     " reached by transition " + std::to_string(transition) + " is not on the list");
  return false;
}

void FSMStateManager::PerformTransitionListener(int transition) { PerformTransition(transition); }

engine::Routine FSMStateManager::ActOnInitFirstState() {
  // AddState has returned by the time ActOnInit runs, so its caller can add the other states
  // first.
  co_await engine::NextFrame{};
  if (_currentState) _currentState->ActOnInit();
}

}  // namespace Zelvo
