/*
 * Drives routines through whole frames of World::Step and checks when they resume, what ends them
 * and whether the world still counts them. Component callbacks and routines append to the shared
 * g_trace, so one list shows the order of phases and resumes within a frame, while counters
 * reached by pointer or reference show how often a routine ran. Starting a routine runs its first
 * stretch at once, so the expected traces and counts either include that stretch or the trace is
 * cleared before the next frame.
 */
#include "engine/time/routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

std::vector<std::string> g_trace;

// Marks the phases of each frame so routine resumes can be placed among them.
class PhaseMarker : public Component {
 protected:
  void FixedUpdate() override { g_trace.push_back("fixed"); }
  void Update() override { g_trace.push_back("update"); }
  void LateUpdate() override { g_trace.push_back("late"); }
};

class Host : public Component {};

// The aliases RoutineWaits and RoutineStops give this one fixture two suite names. Each test gets
// a marker object that records the phases and a separate host that owns the routines, so
// deactivating or destroying the host's object leaves the phase marks running.
struct Fixture : ::testing::Test {
  Fixture() {
    GameObject* marker = GameObject::Create("marker");
    marker->AddComponent<PhaseMarker>();
    object = GameObject::Create("host");
    host = object->AddComponent<Host>();
    World::Get().Step(0);  // starts both
    // Drops whatever the starting step recorded, so a test sees only its own marks.
    g_trace.clear();
  }
  std::vector<std::string> Frame(float dt = 0.01f) {
    World::Get().Step(dt);
    // Hands over the trace and leaves an empty one, so two Frame calls in a row each report their
    // own frame.
    return std::exchange(g_trace, {});
  }
  GameObject* object;
  Host* host;
};

using Trace = std::vector<std::string>;

// The wait and the mark are taken by value because the coroutine frame keeps copies of its
// parameters; a reference to a temporary would dangle once the routine suspends. The counter
// behind resumed must outlive the wait.
template <class Wait>
Routine WaitThenMark(Wait wait, std::string mark, int* resumed = nullptr) {
  g_trace.push_back("begin");
  co_await std::move(wait);
  g_trace.push_back(mark);
  if (resumed) ++*resumed;
}

using RoutineWaits = Fixture;

TEST_F(RoutineWaits, RunsToItsFirstWaitInsideStartRoutine) {
  RoutineHandle h = host->StartRoutine(WaitThenMark(NextFrame{}, "resumed"));
  EXPECT_TRUE(h);
  EXPECT_EQ(g_trace, (Trace{"begin"}));
  g_trace.clear();
  EXPECT_EQ(World::Get().RoutineCount(), 1u);
  // A frame of 0.01 seconds has no physics step yet, hence no "fixed" mark; the resume falls
  // between Update and LateUpdate.
  EXPECT_EQ(Frame(), (Trace{"update", "resumed", "late"}));
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
}

TEST_F(RoutineWaits, ARoutineWithoutWaitsFinishesInsideTheCall) {
  auto once = []() -> Routine {
    g_trace.push_back("ran");
    co_return;
  };
  // The routine has already ended when StartRoutine returns, so the handle it gives back is the
  // empty one with id 0.
  EXPECT_FALSE(host->StartRoutine(once()));
  EXPECT_EQ(g_trace, (Trace{"ran"}));
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
}

TEST_F(RoutineWaits, EachPhaseWaitResumesInItsPlaceOfTheFrame) {
  struct Case {
    const char* name;
    std::function<Routine()> make;
    Trace frame;
  };
  const std::vector<Case> cases = {
      {"next frame", [] { return WaitThenMark(NextFrame{}, "R"); },
       {"fixed", "update", "R", "late"}},
      {"end of frame", [] { return WaitThenMark(WaitForEndOfFrame{}, "R"); },
       {"fixed", "update", "late", "R"}},
      {"physics step", [] { return WaitThenMark(WaitForFixedUpdate{}, "R"); },
       {"fixed", "R", "update", "late"}},
  };
  for (const Case& c : cases) {
    host->StartRoutine(c.make());
    g_trace.clear();
    // The step is 0.02 seconds so that every case's frame contains a physics step; without one the
    // third case would not resume.
    EXPECT_EQ(Frame(0.02f), c.frame) << c.name;
  }
}

// End-of-frame waits are not held back to a later frame, unlike NextFrame: Ready looks only at the
// phase. The routine begun in Update therefore finishes after LateUpdate of that same frame.
TEST_F(RoutineWaits, EndOfFrameStartedInUpdateResumesInTheSameFrame) {
  struct Starter : Component {
    bool started = false;
    void Update() override {
      if (started) return;
      started = true;
      StartRoutine(WaitThenMark(WaitForEndOfFrame{}, "eof"));
    }
  };
  object->AddComponent<Starter>();
  EXPECT_EQ(Frame(), (Trace{"update", "begin", "late", "eof"}));
}

// The first 0.01 seconds bring no physics step and the wait simply stays pending. The second frame
// completes one, and the routine resumes right after FixedUpdate, ahead of Update.
TEST_F(RoutineWaits, WaitForFixedUpdateSkipsFramesWithoutAPhysicsStep) {
  host->StartRoutine(WaitThenMark(WaitForFixedUpdate{}, "R"));
  g_trace.clear();
  EXPECT_EQ(Frame(0.01f), (Trace{"update", "late"}));
  EXPECT_EQ(Frame(0.01f), (Trace{"fixed", "R", "update", "late"}));
}

// Resume on the first frame where the elapsed game time reaches the wait.
TEST_F(RoutineWaits, WaitForSecondsResumesOnTheFirstFrameAtOrPastTheDelay) {
  struct Case {
    float dt;
    float seconds;
    int frame;
  };
  // The rows mix exact hits with overshoots: steps of 0.3 against a wait of 0.5 resume at 0.6, on
  // frame 2, and a zero wait still takes one frame. Added as doubles, three steps of 0.1f come to
  // about 0.3000000045, just under 0.3f at 0.3000000119, which is the kind of gap the tolerance in
  // Ready covers.
  const Case cases[] = {
      {0.1f, 0.3f, 3},  {0.02f, 0.1f, 5},  {1 / 30.0f, 1.0f, 30}, {0.25f, 0.5f, 2},
      {0.3f, 0.5f, 2},  {0.1f, 0.0f, 1},   {0.1f, 0.05f, 1},      {1 / 60.0f, 2.0f, 120},
      {0.1f, 1.0f, 10}, {0.2f, 0.6f, 3},
  };
  for (const Case& c : cases) {
    int resumed = 0;
    host->StartRoutine(WaitThenMark(WaitForSeconds{c.seconds}, "R", &resumed));
    int frame = 0;
    // The bound of 1000 frames turns a wait that never ends into a failed comparison instead of a
    // hang.
    while (resumed == 0 && frame < 1000) {
      World::Get().Step(c.dt);
      ++frame;
    }
    EXPECT_EQ(frame, c.frame) << "dt " << c.dt << " wait " << c.seconds;
  }
}

// At half speed each 0.05 step adds 0.025 of game time, so three steps reach 0.075 and the fourth
// reaches the 0.1 that was asked for. At scale 0 game time stands still and the second routine
// stays waiting.
TEST_F(RoutineWaits, WaitForSecondsFollowsTheTimeScale) {
  int resumed = 0;
  Time::SetTimeScale(0.5f);
  host->StartRoutine(WaitThenMark(WaitForSeconds{0.1f}, "R", &resumed));
  for (int i = 0; i < 3; ++i) World::Get().Step(0.05f);
  EXPECT_EQ(resumed, 0);
  World::Get().Step(0.05f);
  EXPECT_EQ(resumed, 1);
  Time::SetTimeScale(0);
  host->StartRoutine(WaitThenMark(WaitForSeconds{0.1f}, "R", &resumed));
  for (int i = 0; i < 10; ++i) World::Get().Step(0.05f);
  EXPECT_EQ(resumed, 1);
  Time::SetTimeScale(1);
}

// The manual clock moves apart from Step, and the scale of 0 stops game time, so only the clock's
// 0.3 and then 0.5 seconds can end the wait. The scale and the clock are global and are put back
// at the end.
TEST_F(RoutineWaits, RealtimeWaitIgnoresTheTimeScaleAndReadsTheDeviceClock) {
  auto clock = std::make_shared<ManualClock>();
  Time::SetClock(clock);
  Time::SetTimeScale(0);
  int resumed = 0;
  host->StartRoutine(WaitThenMark(WaitForSecondsRealtime{0.5f}, "R", &resumed));
  clock->AdvanceSeconds(0.3);
  World::Get().Step(0.3f);
  EXPECT_EQ(resumed, 0);
  clock->AdvanceSeconds(0.2);
  World::Get().Step(0.2f);
  EXPECT_EQ(resumed, 1);
  Time::SetTimeScale(1);
  Time::SetClock(nullptr);
}

// The flag is true when the first wait begins but false by the next frame, so a predicate tested
// inside StartRoutine would show up as an early resume. WaitWhile stores the negated predicate,
// which is why both routines resume on the frame where the flag turns true.
TEST_F(RoutineWaits, PredicateWaitsAreCheckedOnceAFrameFromTheNextFrame) {
  bool flag = true;
  int resumed = 0, whileResumed = 0;
  host->StartRoutine(WaitThenMark(WaitUntil{[&] { return flag; }}, "until", &resumed));
  host->StartRoutine(WaitThenMark(WaitWhile{[&] { return !flag; }}, "while", &whileResumed));
  EXPECT_EQ(resumed, 0);  // never inside the start call
  flag = false;
  World::Get().Step(0.01f);
  World::Get().Step(0.01f);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(whileResumed, 0);
  flag = true;
  World::Get().Step(0.01f);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(whileResumed, 1);
}

TEST_F(RoutineWaits, AsyncOperationWaitEndsWhenItIsDone) {
  struct Op : AsyncOperation {
    bool done = false;
    bool IsDone() const override { return done; }
  };
  // WaitFor keeps only a raw pointer, so this local has to hold the operation until the wait is
  // over.
  auto op = std::make_shared<Op>();
  int resumed = 0;
  host->StartRoutine(WaitThenMark(WaitFor{op}, "R", &resumed));
  World::Get().Step(0.01f);
  EXPECT_EQ(resumed, 0);
  op->done = true;
  World::Get().Step(0.01f);
  EXPECT_EQ(resumed, 1);
  // No operation at all counts as done.
  std::shared_ptr<Op> none;
  host->StartRoutine(WaitThenMark(WaitFor{none}, "R", &resumed));
  World::Get().Step(0.01f);
  EXPECT_EQ(resumed, 2);
}

TEST_F(RoutineWaits, ALoopingRoutineResumesOncePerFrame) {
  int ticks = 0;
  // The closure must stay alive in a local: a coroutine lambda reaches its captures through the
  // closure object, not through copies in its frame.
  auto loop = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  };
  host->StartRoutine(loop());
  for (int i = 0; i < 5; ++i) World::Get().Step(0.01f);
  // One tick comes from the start call and five from the frames.
  EXPECT_EQ(ticks, 6);
}

TEST_F(RoutineWaits, ARoutineMayStartAnotherThatRunsToItsWaitAtOnce) {
  auto inner = []() -> Routine {
    g_trace.push_back("inner-begin");
    co_await NextFrame{};
    g_trace.push_back("inner-end");
  };
  // The inner routine is added while the scheduler is walking its list. It runs to its wait inside
  // the nested call, before outer goes on, and its NextFrame counts from the current frame, so it
  // ends one frame later.
  auto outer = [&]() -> Routine {
    co_await NextFrame{};
    host->StartRoutine(inner());
    g_trace.push_back("outer-after-start");
  };
  host->StartRoutine(outer());
  EXPECT_EQ(Frame(), (Trace{"update", "inner-begin", "outer-after-start", "late"}));
  EXPECT_EQ(Frame(), (Trace{"fixed", "update", "inner-end", "late"}));
}

// ---- stopping ----

using RoutineStops = Fixture;

Routine Forever(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame{};
  }
}

// Each counter is 1 after the start and 2 after the first frame. Stopping the first routine leaves
// it at 2 while the other goes on to 3.
TEST_F(RoutineStops, StopRoutineAndStopAllRoutines) {
  int a = 0, b = 0;
  RoutineHandle ha = host->StartRoutine(Forever(&a));
  host->StartRoutine(Forever(&b));
  World::Get().Step(0.01f);
  host->StopRoutine(ha);
  World::Get().Step(0.01f);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  host->StopRoutine(ha);  // stale handle: nothing happens
  host->StopAllRoutines();
  World::Get().Step(0.01f);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
}

// A routine that is executing can't have its frame destroyed, so the stop is only noted and takes
// effect at the next suspension. The first increment therefore happens and the second does not.
TEST_F(RoutineStops, ARoutineMayStopItself) {
  int after = 0;
  auto self = [&]() -> Routine {
    co_await NextFrame{};
    host->StopAllRoutines();
    ++after;  // runs on to its next wait, then ends
    co_await NextFrame{};
    ++after;
  };
  host->StartRoutine(self());
  World::Get().Step(0.01f);
  World::Get().Step(0.01f);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
}

// Disabling the component leaves the routine running, which gives the second tick. The object is
// switched off and on again before the next frame, so an unchanged count shows the routine was
// ended, not paused.
TEST_F(RoutineStops, EndWhenTheObjectIsDeactivatedButNotWhenTheComponentIsDisabled) {
  int ticks = 0;
  host->StartRoutine(Forever(&ticks));
  host->SetEnabled(false);
  World::Get().Step(0.01f);
  EXPECT_EQ(ticks, 2);
  host->SetEnabled(true);
  object->SetActive(false);
  object->SetActive(true);
  World::Get().Step(0.01f);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
}

// Only the start call's tick is counted: the host's own object is never switched off itself, yet
// losing its active parent ends the routine, and reactivating the parent doesn't bring it back.
TEST_F(RoutineStops, EndWhenAParentIsDeactivated) {
  GameObject* parent = GameObject::Create("parent");
  object->transform()->SetParent(parent->transform());
  int ticks = 0;
  host->StartRoutine(Forever(&ticks));
  parent->SetActive(false);
  parent->SetActive(true);
  World::Get().Step(0.01f);
  EXPECT_EQ(ticks, 1);
}

// The start call gives the first tick. A deferred destroy still allows one resume in the following
// frame, making 2, while an immediate one allows none, leaving 1.
TEST_F(RoutineStops, EndWhenTheComponentOrObjectIsDestroyed) {
  struct Case {
    const char* name;
    std::function<void(GameObject*, Host*)> destroy;
    int ticksAfterTwoFrames;
  };
  const std::vector<Case> cases = {
      // A deferred destroy lets the frame it was asked in run on.
      {"destroy object", [](GameObject* go, Host*) { Destroy(go); }, 2},
      {"destroy component", [](GameObject*, Host* h) { Destroy(h); }, 2},
      {"destroy immediately", [](GameObject* go, Host*) { DestroyImmediate(go); }, 1},
      {"destroy component immediately", [](GameObject*, Host* h) { DestroyImmediate(h); }, 1},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("victim");
    Host* h = go->AddComponent<Host>();
    int ticks = 0;
    h->StartRoutine(Forever(&ticks));
    c.destroy(go, h);
    World::Get().Step(0.01f);
    World::Get().Step(0.01f);
    EXPECT_EQ(ticks, c.ticksAfterTwoFrames) << c.name;
  }
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
}

// Here the routine is running when its object goes inactive, so it carries on to its next wait.
// The object is active again before the second frame, which shows that the routine was not merely
// held back.
TEST_F(RoutineStops, ARoutineMayDeactivateItsOwnObject) {
  int after = 0;
  auto r = [&]() -> Routine {
    co_await NextFrame{};
    object->SetActive(false);
    ++after;
    co_await NextFrame{};
    ++after;
  };
  host->StartRoutine(r());
  World::Get().Step(0.01f);
  object->SetActive(true);
  World::Get().Step(0.01f);
  EXPECT_EQ(after, 1);
}

// A routine begins suspended, so a refused start leaves its body unrun and the tick count at 0.
// The error line names the object.
TEST_F(RoutineStops, StartingOnAnInactiveObjectFailsWithAnError) {
  object->SetActive(false);
  LogCapture log;
  int ticks = 0;
  EXPECT_FALSE(host->StartRoutine(Forever(&ticks)));
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "host"));
}

// The exception is kept in the promise, and the scheduler rethrows it to report it, so it doesn't
// escape from Step. The last step checks that the next frame still runs.
TEST_F(RoutineStops, AnExceptionEndsTheRoutineWithAnErrorLine) {
  auto bad = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
  };
  host->StartRoutine(bad());
  LogCapture log;
  World::Get().Step(0.01f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "routine broke"));
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
  World::Get().Step(0.01f);
}

// The throw comes from the readiness check, not from the routine's body. Stepping twice with
// exactly one error logged shows that the predicate is not polled again.
TEST_F(RoutineStops, AThrowingPredicateEndsTheRoutine) {
  int resumed = 0;
  host->StartRoutine(
      WaitThenMark(WaitUntil{[]() -> bool { throw std::runtime_error("bad wait"); }}, "R", &resumed));
  LogCapture log;
  World::Get().Step(0.01f);
  World::Get().Step(0.01f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "bad wait"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(World::Get().RoutineCount(), 0u);
}

// Forever returns before its body starts, and the Routine's destructor frees the suspended frame.
TEST_F(RoutineStops, ARoutineNeverStartedIsFreedWithoutRunning) {
  int ticks = 0;
  { Routine r = Forever(&ticks); }
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

Routine DestroyNextFrame(Object* victim) {
  co_await NextFrame{};
  DestroyImmediate(victim);
}

Routine CountFrames(int* frames) {
  for (;;) {
    co_await NextFrame{};
    ++*frames;
  }
}

// The killer's routine is started first and so resumes first. In the "during" case the victim is
// destroyed earlier in the same pass that would have reached its routine. CountFrames waits before
// it counts, so 0 means it was never resumed after its start.
TEST(RoutineLifetime, ARoutineWhoseOwnerIsDestroyedBeforeOrDuringTheResumeIsNotResumed) {
  for (bool during : {false, true}) {
    auto* killer = GameObject::Create("killer")->AddComponent<Host>();
    auto* victim = GameObject::Create("victim")->AddComponent<Host>();
    int frames = 0;
    if (during) killer->StartRoutine(DestroyNextFrame(victim->gameObject()));
    victim->StartRoutine(CountFrames(&frames));
    if (!during) DestroyImmediate(victim->gameObject());
    World::Get().Step(0.01f);
    World::Get().Step(0.01f);
    EXPECT_EQ(frames, 0) << (during ? "during" : "before");
    EXPECT_EQ(World::Get().RoutineCount(), 0u);
  }
}

}  // namespace
}  // namespace engine
