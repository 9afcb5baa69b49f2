#pragma once
// A small state-machine kit: states hold their own transition tables, a
// manager component runs the current state every frame and switches along
// transitions on request or on the bus event "OnPerformTransition" (one
// int payload). States and transitions are integers chosen by the concrete
// machine; 0 means none.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"

namespace Zelvo {

enum class FSMStateID { None = 0 };
enum class FSMTransition { None = 0 };

class FSMState {
 public:
  virtual ~FSMState() = default;

  int ID() const { return _stateID; }
  void AddTransition(int transition, int id);
  void DeleteTransition(int trans);
  // The target state of a transition, 0 (with an error) when there is none.
  int GetOutputState(int trans) const;

  // Called when the state becomes current.
  virtual void ActOnInit() = 0;
  // Called every frame after Act; where a state decides on transitions.
  virtual void Reason() = 0;
  virtual void Act() = 0;
  // Called when the state stops being current.
  virtual void ActOnEnd() = 0;
  virtual void OnPausePushed() {}
  virtual void OnPauseOut() {}

  // The state's text form in messages; its class name unless overridden.
  virtual std::string ToString() const;

 protected:
  FSMState() = default;

  std::map<int, int> _map;
  int _stateID = 0;
};

class FSMStateManager : public engine::Component {
 public:
  // The registered manager; one live manager at a time.
  static inline engine::Ref<FSMStateManager> FSMmanager;

  // The first state added becomes current; its ActOnInit runs one frame later.
  void AddState(std::shared_ptr<FSMState> fsmState);
  void DeleteState(int fsmState);
  // Switches along a transition of the current state; false when the
  // current state has no such transition or its target is not in the list
  // (nothing changes then).
  bool PerformTransition(int transition);

  int CurrentStateID() const { return _currentStateID; }
  FSMState* CurrentState() const { return _currentState.get(); }

 protected:
  // A concrete manager that overrides one of these calls the base as well.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void PerformTransitionListener(int transition);
  engine::Routine ActOnInitFirstState();

  std::vector<std::shared_ptr<FSMState>> _fsmStates;
  int _currentStateID = 0;
  std::shared_ptr<FSMState> _currentState;
};

}  // namespace Zelvo
