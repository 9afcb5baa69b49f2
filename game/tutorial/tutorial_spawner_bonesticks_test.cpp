/*
 * Checks how a tutorial bonestick point regrows its stick and keeps its pickups from the relay.
 * Points are built by hand from a parent, an inactive child stick and the spawner component,
 * configured, then started with a zero-length step. A stick is put in place either by the
 * InstantiateBonestick event, at once, or by the point's own wait, measured in half-second frames.
 * Pickups go through GetBonestick, and the fixture's count of sent messages shows whether the
 * relay heard of them.
 */
#include "game/tutorial/tutorial_spawner_bonesticks.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/used_events.h"
#include "game/match/testing/match_test_support.h"
#include "wire/rt_ops.h"

namespace {

// A session with the relay ready, so a pickup that is reported reaches it.
struct TutorialSpawnerTest : MatchTesting::MatchFixture {
  void SetUp() override {
    MatchFixture::SetUp();
    FoundMatch(1);
  }
  // A point of that id with its stick (off, as authored) as first child.
  template <class Point>
  Point* Make(int id) {
    engine::GameObject* point = engine::GameObject::Create("Point " + std::to_string(id));
    engine::GameObject* stick = engine::GameObject::Create("Stick");
    stick->SetTag("BoneStick");
    stick->transform()->SetParent(point->transform(), false);
    stick->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
    stick->SetActive(false);
    auto* spawner = point->AddComponent<Point>();
    spawner->spawnerID = id;
    return spawner;
  }
  Tutorial_Spawner_Bonesticks* Tutorial(int id, bool respawns, float minTime, float maxTime) {
    auto* spawner = Make<Tutorial_Spawner_Bonesticks>(id);
    spawner->invokeInstantiation = respawns;
    spawner->minTime = minTime;
    spawner->maxTime = maxTime;
    return spawner;
  }
  // Half-second frames until the stick is there; how long that took (none after `limit`).
  static float SecondsUntilThere(const Spawner_Bonestick* spawner, float limit = 30) {
    // Steps first and looks afterwards, so the smallest answer is 0.5, even for a stick that was
    // already there. Multiples of 0.5 are exact in a float, so tests can use EXPECT_EQ: a 4 s wait
    // is met on the eighth frame and returns exactly 4.
    for (float t = 0.5f; t <= limit; t += 0.5f) {
      engine::World::Get().Step(0.5f);
      if (spawner->BonestickEnabled()) return t;
    }
    return -1;
  }
};

TEST_F(TutorialSpawnerTest, AReportedPointTellsTheRelayAndATutorialOneNever) {
  Spawner_Bonestick* match = Make<Spawner_Bonestick>(1);
  Tutorial_Spawner_Bonesticks* tutorial = Tutorial(2, true, 4, 4);
  engine::World::Get().Step(0);
  for (int id : {1, 2}) Zelvo::Notifications<int>::Invoke(UsedEvents::InstantiateBonestick, id);
  EXPECT_TRUE(match->GetBonestick(true, 0));
  EXPECT_EQ(SentCount(wire::op::kBonestickTaken), 1u) << "the rig hears a reported pickup";
  EXPECT_TRUE(tutorial->GetBonestick(true, 0));
  EXPECT_FALSE(tutorial->ReportsPickup());
  EXPECT_FALSE(tutorial->Bonestick()->activeSelf());
  EXPECT_EQ(SentCount(wire::op::kBonestickTaken), 1u);
}

TEST_F(TutorialSpawnerTest, TheStickGrowsBackAfterTheWaitOnlyWhenAskedTo) {
  struct Case {
    const char* what;
    bool respawns;
    float first, again;  // seconds until the stick is there, at start and after a pickup (-1 never)
  } cases[] = {
      {"a point that does not grow its stick back", false, -1, -1},
      {"a wait of exactly 4 s", true, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tutorial_Spawner_Bonesticks* spawner = Tutorial(3, c.respawns, 4, 4);
    engine::World::Get().Step(0);
    EXPECT_EQ(SecondsUntilThere(spawner), c.first);
    // A stick the game put there is taken as any other.
    if (!spawner->BonestickEnabled()) Zelvo::Notifications<int>::Invoke(UsedEvents::InstantiateBonestick, 3);
    EXPECT_TRUE(spawner->GetBonestick(false, 0));
    EXPECT_EQ(SecondsUntilThere(spawner), c.again);
    EXPECT_EQ(spawner->GetBonestick(true, 0), c.respawns) << "there is a stick to take only when it grew back";
    EXPECT_EQ(SecondsUntilThere(spawner), c.again) << "each pickup starts a new wait";
    EXPECT_EQ(SentCount(wire::op::kBonestickTaken), 0u);
    // The next case builds another point with id 3, so this one has to be gone at once or both
    // would hear the same event.
    engine::World::Get().DestroyImmediate(spawner->gameObject());
  }
}

TEST_F(TutorialSpawnerTest, TheWaitIsDrawnBetweenItsBounds) {
  Tutorial_Spawner_Bonesticks* spawner = Tutorial(4, true, 1, 3);
  engine::World::Get().Step(0);
  // The first wait measured runs from the point's start, the later ones from a pickup. A draw of
  // 2.7 s shows up at the 3.0 s frame.
  for (int pickup = 0; pickup < 8; ++pickup) {
    const float took = SecondsUntilThere(spawner);
    EXPECT_GE(took, 1);
    EXPECT_LE(took, 3.5f);  // the first half-second frame at or past the wait
    EXPECT_TRUE(spawner->GetBonestick(false, 0));
  }
}

// Touching an empty point (a second dog in the same step) starts no wait of its own.
TEST_F(TutorialSpawnerTest, OnlyATakenStickStartsAWait) {
  Tutorial_Spawner_Bonesticks* spawner = Tutorial(7, true, 4, 4);
  engine::World::Get().Step(0);
  ASSERT_EQ(SecondsUntilThere(spawner), 4);
  EXPECT_TRUE(spawner->GetBonestick(false, 0));
  for (int i = 0; i < 4; ++i) engine::World::Get().Step(0.5f);
  EXPECT_FALSE(spawner->GetBonestick(false, 1));
  // Four half-second steps used up 2 s of the 4 s wait, so 2 s remain if the empty touch left it
  // alone. A stray wait begun by that touch would end 2 s after this stick appears, which the last
  // check would catch.
  EXPECT_EQ(SecondsUntilThere(spawner), 2);
  EXPECT_TRUE(spawner->GetBonestick(false, 0));
  EXPECT_EQ(SecondsUntilThere(spawner), 4) << "no second wait ends 2 s in";
}

TEST_F(TutorialSpawnerTest, ABackwardsRangeIsLoggedAndItsLowerBoundUsed) {
  // Opened before the point exists, so a warning from its creation or its start is caught.
  engine::LogCapture log;
  Tutorial_Spawner_Bonesticks* spawner = Tutorial(5, true, 2, 1);
  engine::World::Get().Step(0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "is no range"));
  EXPECT_EQ(SecondsUntilThere(spawner), 2);
}

TEST_F(TutorialSpawnerTest, ADestroyedPointHearsNoMoreAndItsWaitEnds) {
  Tutorial_Spawner_Bonesticks* spawner = Tutorial(6, true, 4, 4);
  // Fetched now because the spawner pointer is dead after DestroyImmediate. That call destroys the
  // component, not its object, so the stick can still be inspected.
  engine::GameObject* stick = spawner->Bonestick();
  // Taken before the first step yet expected to drop by one, so the listener must already be
  // registered once the component is added.
  const std::size_t before = Zelvo::Notifications<int>::ListenerCount(UsedEvents::InstantiateBonestick);
  engine::World::Get().Step(0);
  engine::World::Get().DestroyImmediate(spawner);
  EXPECT_EQ(Zelvo::Notifications<int>::ListenerCount(UsedEvents::InstantiateBonestick), before - 1);
  Zelvo::Notifications<int>::Invoke(UsedEvents::InstantiateBonestick, 6);
  for (int i = 0; i < 20; ++i) engine::World::Get().Step(0.5f);
  EXPECT_FALSE(stick->activeSelf());
}

}  // namespace
