/*
 * Steps the world in 0.1 s frames and checks what an EventScheduler has run after a given number
 * of them. The cases cover order and timing, an empty list, and restarts from outside and from
 * inside a run. The actions write into a local vector, which shows both order and repeats.
 */
#include "game/screens/event_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace {

void Frames(int n) {
  for (int i = 0; i < n; ++i) engine::World::Get().Step(0.1f);
}

TEST(EventSchedulerTest, ActionsRunInOrderAfterTheirTimers) {
  auto* s = engine::GameObject::Create("Shop")->AddComponent<EventScheduler>();
  std::vector<std::string> ran;
  s->actions = {{"first", 0.25f, {[&] { ran.push_back("a"); }}},
                {"same frame", 0, {[&] { ran.push_back("b"); }}},
                {"later", 0.15f, {[&] { ran.push_back("c"); }, [&] { ran.push_back("d"); }}}};
  s->StartSchedule();
  EXPECT_TRUE(s->IsRunning());
  Frames(3);  // the first frame is the wait; 0.2 s summed after two more
  EXPECT_TRUE(ran.empty());
  // The sum reaches about 0.3 s, past 0.25; the zero timer then waits for no frame, so b follows a
  // at once.
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  Frames(1);
  EXPECT_EQ(ran.size(), 2u);
  // The wait for c began on the frame that ran a and b: 0.1 s is short of 0.15, 0.2 s is past it.
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(s->IsRunning());
}

TEST(EventSchedulerTest, AnEmptyScheduleRunsForOneFrame) {
  auto* s = engine::GameObject::Create("Shelter")->AddComponent<EventScheduler>();
  s->StartSchedule();
  EXPECT_TRUE(s->IsRunning());
  Frames(1);
  EXPECT_FALSE(s->IsRunning());
}

TEST(EventSchedulerTest, StartingAgainLogsAndStartsOver) {
  auto* s = engine::GameObject::Create("Shop")->AddComponent<EventScheduler>();
  std::vector<int> ran;
  s->actions = {{"", 0.1f, {[&] { ran.push_back(1); }}}, {"", 1.0f, {[&] { ran.push_back(2); }}}};
  s->StartSchedule();
  Frames(2);
  ASSERT_EQ(ran, std::vector<int>{1});
  engine::LogCapture log;
  s->StartSchedule();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ERROR: EventScheduler already running"));
  Frames(2);
  EXPECT_EQ(ran, (std::vector<int>{1, 1}));
  // About 1.2 s passes, enough for the second action's 1.0 s. Had the first run survived, 2 would
  // appear twice.
  Frames(12);
  EXPECT_EQ(ran, (std::vector<int>{1, 1, 2}));
}

TEST(EventSchedulerTest, ARestartFromAnActionStopsTheEarlierRun) {
  auto* s = engine::GameObject::Create("Shop")->AddComponent<EventScheduler>();
  std::vector<int> ran;
  int restarts = 0;
  s->actions = {{"", 0, {[&] {
                            ran.push_back(1);
                            // Only the first pass restarts; without the counter each new run would
                            // start another.
                            if (restarts++ == 0) s->StartSchedule();
                          }}},
                {"", 0, {[&] { ran.push_back(2); }}}};
  s->StartSchedule();
  Frames(3);
  EXPECT_EQ(ran, (std::vector<int>{1, 1, 2}));
}

}  // namespace
