/*
 * Drives TimerManager through whole world steps at 30 per second and checks when timers fire,
 * leave the list and are freed. The first step after a registration only moves the timer into the
 * list, so counting begins with the second; the frame numbers in the tests include that extra
 * step. Where a run-out may shift by a frame through float rounding, the checks leave some room.
 */
#include "framework/core/timer_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"

namespace Zelvo::Timer {
namespace {

// ManagerUpdate is protected, so the service lives on a game object and is ticked by the world.
// Initialize is called by hand.
struct TimerFixture : ::testing::Test {
  TimerManager* timers = nullptr;
  void SetUp() override {
    timers = engine::GameObject::Create("Timers")->AddComponent<TimerManager>();
    timers->Initialize({});
  }
  // Steps whole frames at 30 per second; returns the frame count run.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::World::Get().Step(1.0f / 30.0f);
  }
};

TEST_F(TimerFixture, OneShotFiresOnceAfterOneSecondThenLeaves) {
  std::vector<std::string> order;
  const engine::Connection heard =
      Notifications<>::Connect("OnTimerTimeOut", Callback<>([&] { order.push_back("event"); }));
  int fired = 0;
  TimerPtr t = timers->CreateOneTimer(1.0f, Callback<>([&] {
                                      order.push_back("callback");
                                      ++fired;
                                    }),
                                    true, true, false);
  Frames(1);  // registered at the end of this pass
  EXPECT_EQ(timers->Timers().size(), 1u);
  int frames = 0;
  while (fired == 0 && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(fired, 1);
  // Thirty float steps of 1/30 may add up to slightly less or more than one second.
  EXPECT_NEAR(frames, 30, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"event", "callback"}));
  // Running out does not remove the timer in the same pass; it only brings RepeatCount to 0.
  EXPECT_EQ(timers->Timers().size(), 1u);
  Frames(1);  // found done with auto-remove in the next pass
  EXPECT_TRUE(timers->Timers().empty());
  EXPECT_EQ(t->RepeatCount, 0);
}

TEST_F(TimerFixture, RepeatingTimerWithDelayFiresThreeTimes) {
  std::vector<double> firedAt;
  // Read by the callback at the moment it fires, so frame number / 30 gives the time in seconds.
  int counted = -1;
  // Time 2 after delay 1, three runs. The delay is served again before each run, so one cycle
  // lasts 3 seconds and the run-outs fall near 3, 6 and 9. Each cycle can lose a frame or so to
  // dropped overshoot, hence the growing tolerances.
  timers->CreateOneTimer(2.0f, 1.0f, 3, Callback<>([&] { firedAt.push_back(counted / 30.0); }), true, true, false);
  Frames(1);
  for (counted = 1; counted <= 400 && firedAt.size() < 3; ++counted) Frames(1);
  ASSERT_EQ(firedAt.size(), 3u);
  EXPECT_NEAR(firedAt[0], 3.0, 0.1);
  EXPECT_NEAR(firedAt[1], 6.0, 0.15);
  EXPECT_NEAR(firedAt[2], 9.0, 0.2);
}

TEST_F(TimerFixture, EventTimerRaisesItsOwnName) {
  int heard = 0;
  engine::Connection bell = Notifications<>::Connect("Bell", Callback<>([&] { ++heard; }));
  timers->AddTimer(0.1f, 1, std::string("Bell"), true, true);
  timers->AddTimer(0.1f, 1, std::nullopt, true, true);  // no name: raises nothing
  // One frame registers and about three count 0.1 seconds; the rest show that the bell does not
  // ring again.
  Frames(10);
  EXPECT_EQ(heard, 1);
}

// With repeat 0 there is nothing to count, so the enabled timer goes straight to the auto-remove
// branch without firing. The other differs only in being disabled, which is tested first.
TEST_F(TimerFixture, RepeatZeroAndDisabledTimers) {
  int fired = 0;
  TimerPtr zero = timers->CreateOneTimer(0.1f, 0, Callback<>([&] { ++fired; }), true, true, false);
  TimerPtr off = timers->CreateOneTimer(0.1f, 0, Callback<>([&] { ++fired; }), false, true, false);
  Frames(1);
  EXPECT_EQ(timers->Timers().size(), 2u);
  Frames(1);
  EXPECT_EQ(timers->Timers(), (std::vector<TimerPtr>{off}));  // disabled: never removed automatically
  EXPECT_EQ(fired, 0);
  (void)zero;
}

// The pass applies removals before additions, so the request finds nothing in the list and is then
// cleared.
TEST_F(TimerFixture, RegisteredAndRemovedInTheSameFrameStaysRegistered) {
  TimerPtr t = timers->CreateOneTimer(5.0f, Callback<>([] {}), true, false, false);
  timers->RemoveTimer(t);
  Frames(1);
  EXPECT_EQ(timers->Timers(), (std::vector<TimerPtr>{t}));
}

TEST_F(TimerFixture, StopThenStartResumesWithTheRemainingTime) {
  int fired = 0;
  TimerPtr t = timers->CreateOneTimer(1.0f, Callback<>([&] { ++fired; }), true, false, false);
  // The first of these frames registers the timer and 15 count, leaving about 0.5 seconds.
  Frames(16);  // about half a second counted
  EXPECT_TRUE(timers->StopTimer(t));
  float left = t->TimeTrigger;
  Frames(60);
  EXPECT_EQ(t->TimeTrigger, left);
  EXPECT_TRUE(timers->StartTimer(t));
  // Makes 29 counted frames, about 0.967 seconds: just short of the run-out. The three frames
  // after it pass 30 with room for rounding.
  Frames(14);
  EXPECT_EQ(fired, 0);
  Frames(3);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timers->StartTimer(nullptr));
  EXPECT_FALSE(timers->StopTimer(nullptr));
  EXPECT_FALSE(timers->RestartTimer(nullptr));
}

TEST_F(TimerFixture, RestartKeepsTheUnscaledFlagItWasMadeWith) {
  int fired = 0;
  TimerPtr t = timers->CreateOneTimer(0.5f, Callback<>([&] { ++fired; }), true, false, true);
  engine::Time::SetTimeScale(0);
  // One frame to register and about 15 to count 0.5 seconds. Without auto-remove the timer stays
  // listed, so the restart below needs no new registration.
  Frames(20);
  EXPECT_EQ(fired, 1);  // counts in real time while the game is paused
  EXPECT_TRUE(timers->RestartTimer(t));
  EXPECT_TRUE(t->UnscaledTimer);
  Frames(20);
  EXPECT_EQ(fired, 2);
  // The time scale is shared by the whole process, so it is set back for later tests.
  engine::Time::SetTimeScale(1);
}

TEST_F(TimerFixture, TimersTakenOutAreFreedAtTheEndOfThePass) {
  // Weak pointers watch the timers without keeping them alive; the service holds the only owning
  // references.
  std::vector<std::weak_ptr<Timer>> made;
  for (int i = 0; i < 1000; ++i) made.push_back(timers->CreateOneTimer(0.01f, Callback<>([] {}), true, true, false));
  std::weak_ptr<Timer> removed = timers->CreateOneTimer(60.0f, Callback<>([] {}), true, false, false);
  Frames(1);
  // The locked pointer is a temporary that dies with this statement, leaving only the service's
  // references.
  timers->RemoveTimer(removed.lock());
  Frames(1);  // all run out; the removed one leaves
  EXPECT_TRUE(removed.expired());
  Frames(1);  // the done ones are found and leave
  EXPECT_TRUE(timers->Timers().empty());
  for (const auto& w : made) EXPECT_TRUE(w.expired());
  // A timer its caller still holds lives on, and can be registered again.
  TimerPtr kept = timers->CreateOneTimer(0.01f, Callback<>([] {}), true, true, false);
  Frames(3);
  EXPECT_TRUE(timers->Timers().empty());
  EXPECT_EQ(kept->RepeatCount, 0);
  // Needed before registering again: with RepeatCount still at 0 the next counting pass would drop
  // the timer at once.
  EXPECT_TRUE(timers->RestartTimer(kept));
  timers->AddTimer(kept);
  Frames(1);
  EXPECT_EQ(timers->Timers(), std::vector<TimerPtr>{kept});
}

TEST_F(TimerFixture, DeinitialisedServiceStandsStill) {
  int fired = 0;
  // The timer is registered before the service stops, so it would otherwise run out well within
  // the 30 frames.
  timers->CreateOneTimer(0.1f, Callback<>([&] { ++fired; }), true, true, false);
  Frames(1);
  timers->DeInitialize();
  Frames(30);
  EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace Zelvo::Timer
