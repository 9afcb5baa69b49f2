/*
 * Drives the state machine through a recording state class and a captured log. The state hooks
 * append lines to the shared g_trace, and the tests compare the order of those lines after a
 * direct call, a bus message or a world Step. Logged collects the messages, so refusals can be
 * checked by their text and by the number of errors.
 */
#include "framework/core/fsm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/world.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"

namespace Zelvo {
namespace {

// Shared by the tests in this file, so entries nobody takes carry over into the next test.
std::vector<std::string> g_trace;

class TraceState : public FSMState {
 public:
  TraceState(int id, std::string name) : name_(std::move(name)) { _stateID = id; }
  void ActOnInit() override { g_trace.push_back(name_ + ".Init"); }
  void Reason() override { g_trace.push_back(name_ + ".Reason"); }
  void Act() override { g_trace.push_back(name_ + ".Act"); }
  void ActOnEnd() override { g_trace.push_back(name_ + ".End"); }
  std::string ToString() const override { return name_; }

 private:
  std::string name_;
};

class TestMachine : public FSMStateManager {};

// The sink captures this, so a Logged must stay where it was built, and its destructor detaches
// the sink before lines goes away.
struct Logged {
  std::vector<std::pair<DebugLog::Kind, std::string>> lines;
  Logged() {
    DebugLog::SetSink([this](DebugLog::Kind k, std::string_view s) { lines.emplace_back(k, s); });
  }
  ~Logged() { DebugLog::SetSink(nullptr); }
  int Errors() const {
    int n = 0;
    for (auto& l : lines) n += l.first == DebugLog::Kind::Error;
    return n;
  }
  bool Has(const std::string& text) const {
    for (auto& l : lines)
      if (l.second == text) return true;
    return false;
  }
};

std::vector<std::string> Take() { return std::exchange(g_trace, {}); }

// Transition 10 leads from A to B and 20 back again. The states are not yet in the manager: a test
// adds those it needs.
struct Machine {
  TestMachine* fsm;
  std::shared_ptr<TraceState> a = std::make_shared<TraceState>(1, "A");
  std::shared_ptr<TraceState> b = std::make_shared<TraceState>(2, "B");

  Machine() {
    fsm = engine::GameObject::Create("fsm")->AddComponent<TestMachine>();
    a->AddTransition(10, 2);
    a->AddTransition(11, 3);  // a state that is never added
    b->AddTransition(20, 1);
  }
};

TEST(FSMState, TransitionTable) {
  Logged log;
  TraceState s(1, "S");
  s.AddTransition(5, 2);
  s.AddTransition(5, 3);
  EXPECT_EQ(s.GetOutputState(5), 2);  // the first target stays
  EXPECT_TRUE(log.Has("FSMState ERROR: transition is already inside the map"));
  EXPECT_TRUE(log.Has("Added : 5 with ID : 2"));
  s.AddTransition(0, 2);
  s.AddTransition(6, 0);
  EXPECT_TRUE(log.Has("FSMState : Null transition not allowed"));
  // The refused pair left no entry, so the lookup fails and returns 0.
  EXPECT_EQ(s.GetOutputState(6), 0);
  EXPECT_TRUE(log.Has("FSMState ERROR: 6 FSMTransition passed to the State was not on the list"));
  s.DeleteTransition(5);
  EXPECT_EQ(s.GetOutputState(5), 0);
  s.DeleteTransition(5);
  EXPECT_TRUE(log.Has("FSMState ERROR: FSMTransition passed was not on this State\xC2\xB4s List"));
  s.DeleteTransition(0);
  EXPECT_TRUE(log.Has("FSMState ERROR: NullFSMTransition is not allowed"));
}

TEST(FSMStateManager, FirstStateInitsOneFrameLaterAndRunsEveryFrame) {
  Logged log;
  Machine m;
  m.fsm->AddState(m.a);
  EXPECT_TRUE(log.Has("Primer estado en current  A"));
  EXPECT_EQ(m.fsm->CurrentStateID(), 1);
  EXPECT_EQ(m.fsm->CurrentState(), m.a.get());
  engine::World::Get().Step();
  // Act and Reason run in the frame of AddState, before ActOnInit.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Act", "A.Reason", "A.Init"}));
  // The delayed ActOnInit runs once; this second frame holds just Act and Reason.
  engine::World::Get().Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Act", "A.Reason"}));
}

TEST(FSMStateManager, TransitionsEndTheOldStateBeforeStartingTheNew) {
  Machine m;
  m.fsm->AddState(m.a);
  m.fsm->AddState(m.b);
  // Lets the delayed ActOnInit happen and Start subscribe to the bus, without which the Invoke
  // below would not reach this machine. Take then drops the trace of this frame.
  engine::World::Get().Step();
  Take();
  EXPECT_TRUE(m.fsm->PerformTransition(10));
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.End", "B.Init"}));
  EXPECT_EQ(m.fsm->CurrentStateID(), 2);
  EXPECT_EQ(m.fsm->CurrentState(), m.b.get());
  // The bus drives the machine too.
  Notifications<int>::Invoke("OnPerformTransition", 20);
  EXPECT_EQ(Take(), (std::vector<std::string>{"B.End", "A.Init"}));
  EXPECT_EQ(m.fsm->CurrentStateID(), 1);
}

TEST(FSMStateManager, FailedTransitionsChangeNothing) {
  Logged log;
  Machine m;
  EXPECT_FALSE(m.fsm->PerformTransition(10));  // no state yet
  // No Step runs in this test, so even the first ActOnInit stays pending, and a trace entry could
  // come only from a refused transition.
  m.fsm->AddState(m.a);
  m.fsm->AddState(m.b);
  EXPECT_FALSE(m.fsm->PerformTransition(0));
  EXPECT_TRUE(log.Has("FSM ERROR: Null transition is not allowed"));
  int before = log.Errors();
  EXPECT_FALSE(m.fsm->PerformTransition(99));
  EXPECT_EQ(log.Errors() - before, 2);  // the state's and the manager's
  EXPECT_TRUE(log.Has("FSM ERROR: Current State (A) does not have a target state for this transition 99"));
  // A target id with no state in the list: refused, id and state stay paired.
  EXPECT_FALSE(m.fsm->PerformTransition(11));
  EXPECT_EQ(m.fsm->CurrentStateID(), 1);
  EXPECT_EQ(m.fsm->CurrentState(), m.a.get());
  EXPECT_TRUE(Take().empty());
}

TEST(FSMStateManager, AddAndDeleteStates) {
  Logged log;
  Machine m;
  m.fsm->AddState(m.a);
  m.fsm->AddState(std::make_shared<TraceState>(1, "A2"));
  EXPECT_TRUE(log.Has("FSM ERROR: Trying to add a state that was already inside the list"));
  m.fsm->DeleteState(0);
  EXPECT_TRUE(log.Has("FSM ERROR: bull id is not allowed"));
  m.fsm->DeleteState(7);
  EXPECT_TRUE(log.Has("FSM ERROR: The state passed was not on the list. Impossible to delete it"));
  // Deleting the current state leaves it current.
  m.fsm->DeleteState(1);
  EXPECT_EQ(m.fsm->CurrentState(), m.a.get());
  // The first ActOnInit was still pending when the state was deleted; it runs because the manager
  // still holds the state.
  engine::World::Get().Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Act", "A.Reason", "A.Init"}));
}

TEST(FSMStateManager, OneLiveManagerAtATime) {
  auto* first = engine::GameObject::Create("one")->AddComponent<TestMachine>();
  // Awake has run by the time AddComponent returns, so the registration shows without a Step.
  EXPECT_EQ(FSMStateManager::FSMmanager.Get(), first);
  auto* secondObject = engine::GameObject::Create("two");
  // A Ref rather than a raw pointer: it compares equal to null once the component is destroyed.
  engine::Ref<TestMachine> second = secondObject->AddComponent<TestMachine>();
  engine::World::Get().Step();
  EXPECT_EQ(second, nullptr);
  // The duplicate removes just its component, not the object carrying it.
  EXPECT_TRUE(engine::Object::IsAlive(secondObject));
  EXPECT_EQ(FSMStateManager::FSMmanager.Get(), first);
  engine::Destroy(first);
  engine::World::Get().Step();
  auto* third = engine::GameObject::Create("three")->AddComponent<TestMachine>();
  EXPECT_EQ(FSMStateManager::FSMmanager.Get(), third);
  // Runs the third manager's Start, so the one listener counted below is its own.
  engine::World::Get().Step();
  EXPECT_TRUE(engine::Object::IsAlive(third->Id()));
  // The destroyed managers left the bus.
  EXPECT_EQ(Notifications<int>::ListenerCount("OnPerformTransition"), 1u);
}

}  // namespace
}  // namespace Zelvo
