/*
 * Checks the signal's contract from the listener's side: which handlers a raise reaches when the
 * list changes under it, how handlers are removed by connection or by identity, and what happens
 * once a listener is destroyed. The first tests use plain objects and lambdas; the later ones use
 * components in the current world, where immediate and deferred destruction end a listener's
 * hearing at different moments.
 */
#include "engine/objects/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

TEST(Signal, HandlersMayDisconnectAndConnectWhileRaising) {
  Signal<int> signal;
  std::vector<std::string> calls;
  // Holds the connections made during a raise; a dropped one would disconnect its handler at once.
  std::vector<Connection> late;
  Connection second;
  Connection first = signal.Connect([&](int v) {
    calls.push_back("a" + std::to_string(v));
    second.Disconnect();
    late.push_back(signal.Connect([&](int w) { calls.push_back("late" + std::to_string(w)); }));
  });
  second = signal.Connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  signal.Raise(1);  // works on a snapshot: b still runs, the new one does not
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  calls.clear();
  signal.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "late2"}));
  // The first handler and two late ones: each raise added one, and the one added by the second
  // raise has not run yet.
  EXPECT_EQ(signal.Count(), 3u);
}

TEST(Signal, IdentityHandlersRunOncePerAddAndRemoveTakesTheLastEqualOne) {
  struct Target {
    std::vector<std::string>* calls;
    void A() { calls->push_back("A"); }
    void B() { calls->push_back("B"); }
  };
  std::vector<std::string> calls;
  Target t{&calls};
  Signal<> signal;
  const auto a = Delegate<>::Bind<&Target::A>(&t);
  signal.Add(a);
  signal.Add(Delegate<>::Bind<&Target::B>(&t));
  signal.Add(a);
  EXPECT_TRUE(signal.Contains(Delegate<>::Bind<&Target::A>(&t)));
  signal.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "A"}));
  // A freshly bound delegate equals the stored one, as method and object match. Taking the last A
  // from A, B, A leaves A, B; taking the first would leave B, A.
  signal.Remove(Delegate<>::Bind<&Target::A>(&t));
  calls.clear();
  signal.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
  signal.Remove(a);
  signal.Remove(a);  // not there any more: nothing happens
  EXPECT_FALSE(signal.Contains(a));
  EXPECT_EQ(signal.Count(), 1u);
}

TEST(Signal, AConnectionDisconnectsWhenDroppedAndMayOutliveItsSignal) {
  int calls = 0;
  Connection kept;
  {
    Signal<> signal;
    {
      Connection c = signal.Connect([&] { ++calls; });
      EXPECT_TRUE(c.Connected());
      signal.Raise();
    }
    EXPECT_EQ(signal.Count(), 0u);
    signal.Raise();
    EXPECT_EQ(calls, 1);
    kept = signal.Connect([&] { ++calls; });
    Connection released = signal.Connect([&] { ++calls; });
    // Release gives up the handle but leaves the handler in the list, so the count stays at 2.
    released.Release();
    EXPECT_EQ(signal.Count(), 2u);
  }
  // The connection holds the signal's state weakly, and that state died with the signal, so the
  // removal finds nothing to change.
  kept.Disconnect();  // the signal is gone: nothing to do
  EXPECT_FALSE(kept.Connected());
}

TEST(Signal, ACopyStartsWithoutListeners) {
  Signal<> original;
  Connection c = original.Connect([] {});
  Signal<> copy(original);
  EXPECT_EQ(copy.Count(), 0u);
  EXPECT_EQ(original.Count(), 1u);
}

TEST(Signal, AddingAndRemovingFromSeveralThreadsLosesNothing) {
  struct Target {
    void Hear() {}
  };
  // Sized up front, so the addresses the threads bind stay fixed.
  std::vector<Target> targets(400);
  Signal<> signal;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread adds its own 100 targets (thread 1 takes 1, 5, 9...) and then removes every
      // second one (1, 9, 17...), so 4 * (100 - 50) = 200 remain. A lost update would change that
      // count.
      for (int i = t; i < 400; i += 4) signal.Add(Delegate<>::Bind<&Target::Hear>(&targets[i]));
      for (int i = t; i < 400; i += 8) signal.Remove(Delegate<>::Bind<&Target::Hear>(&targets[i]));
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(signal.Count(), 200u);
}

// ---- a destroyed listener is never called ----

class Listener : public Component {
 public:
  int calls = 0;
  void Hear() { ++calls; }
};

// The ways a handler can be tied to its listener: a lambda with an owner whose connection the test
// holds, a method added by identity with no connection, and a lambda whose connection the listener
// itself keeps.
enum class Bound { OwnedLambda, Method, Kept };

struct DeadListenerCase {
  const char* name;
  Bound bound;
  bool duringRaise;  // destroyed by an earlier handler of the same raise
};

class SignalDeadListener : public ::testing::TestWithParam<DeadListenerCase> {};

// The killer is connected first, so it runs before the victim in the same raise. In the "during"
// cases the raise already holds a snapshot with the victim's handler in it, so removing it from
// the list is not enough: the call itself must be skipped.
TEST_P(SignalDeadListener, IsNotCalled) {
  const DeadListenerCase& c = GetParam();
  Signal<> signal;
  auto* victim = GameObject::Create("victim")->AddComponent<Listener>();
  auto* killer = GameObject::Create("killer")->AddComponent<Listener>();
  Ref<Listener> victimRef(victim);
  Connection killerConnection = signal.Connect(killer, [&, killer] {
    killer->Hear();
    // By the second raise the reference is empty, so nothing is destroyed twice.
    if (Listener* v = victimRef.Get(); v && c.duringRaise) DestroyImmediate(v->gameObject());
  });
  Connection victimConnection;
  switch (c.bound) {
    case Bound::OwnedLambda: victimConnection = signal.Connect(victim, [victim] { victim->Hear(); }); break;
    case Bound::Method: signal.Add(Delegate<>::Bind<&Listener::Hear>(victim)); break;
    case Bound::Kept: victim->Keep(signal.Connect(victim, [victim] { victim->Hear(); })); break;
  }
  if (!c.duringRaise) DestroyImmediate(victim->gameObject());
  signal.Raise();  // would read freed memory if the victim were called
  EXPECT_EQ(killer->calls, 1);
  EXPECT_FALSE(victimRef);
  signal.Raise();
  EXPECT_EQ(killer->calls, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalDeadListener,
    ::testing::Values(DeadListenerCase{"LambdaBefore", Bound::OwnedLambda, false},
                      DeadListenerCase{"LambdaDuring", Bound::OwnedLambda, true},
                      DeadListenerCase{"MethodBefore", Bound::Method, false},
                      DeadListenerCase{"MethodDuring", Bound::Method, true},
                      DeadListenerCase{"KeptBefore", Bound::Kept, false},
                      DeadListenerCase{"KeptDuring", Bound::Kept, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignalLifetime, AComponentsKeptConnectionsGoWhenItIsDestroyed) {
  Signal<int> signal;
  auto* now = GameObject::Create("now")->AddComponent<Listener>();
  auto* later = GameObject::Create("later")->AddComponent<Listener>();
  now->Keep(signal.Connect(now, [now](int) { now->Hear(); }));
  later->Keep(signal.Connect(later, [later](int) { later->Hear(); }));
  later->Keep(signal.Connect(later, [later](int) { later->Hear(); }));
  EXPECT_EQ(signal.Count(), 3u);
  DestroyImmediate(now);
  // Destroying the component drops its one kept connection; the two kept by the other listener
  // remain.
  EXPECT_EQ(signal.Count(), 2u);
  Destroy(later->gameObject());  // deferred: it still hears this frame
  signal.Raise(1);
  EXPECT_EQ(later->calls, 2);
  World::Get().Step(0.01f);
  // Step carries out the deferred destroy, and both kept connections go with the listener.
  EXPECT_EQ(signal.Count(), 0u);
}

TEST(SignalLifetime, AListenerDestroyedLaterInTheFrameStillHearsUntilThen) {
  Signal<> signal;
  auto* listener = GameObject::Create("l")->AddComponent<Listener>();
  listener->Keep(signal.Connect(listener, [listener] { listener->Hear(); }));
  Connection destroyer = signal.Connect([&] { Destroy(listener->gameObject()); });
  signal.Raise();
  // The listener is connected ahead of the destroyer, so it hears the first raise in either case.
  // This second raise is the one that shows a queued Destroy has not silenced it.
  signal.Raise();
  EXPECT_EQ(listener->calls, 2);  // Destroy waits for the end of the frame
}

}  // namespace
}  // namespace engine
