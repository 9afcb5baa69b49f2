/*
 * Steps a wandering agent over a small square of ground and watches its destinations, then checks
 * the fallback where there is no ground.
 */
#include "game/care/wander_nav_mesh_agent.h"

#include <gtest/gtest.h>

#include "engine/math/random.h"
#include "engine/objects/game_object.h"
#include "framework/services/testing/frame_test_support.h"

namespace {

struct WanderTest : Zelvo::Testing::FrameTest {};

TEST_F(WanderTest, ANewWalkableDestinationEveryWanderTimerWithinTheRadius) {
  // A fixed seed makes the drawn destinations the same on each run.
  engine::Random::InitState(7);
  engine::GameObject* ground = engine::GameObject::Create("Ground");
  ground->AddComponent<engine::NavMeshSurface>()->extents = {3, 3};
  engine::GameObject* dog = engine::GameObject::Create("Dog");
  auto* agent = dog->AddComponent<engine::NavMeshAgent>();
  agent->speed = 0;  // stands, so each destination is drawn around the same origin
  auto* wander = dog->AddComponent<WanderNavMeshAgent>();
  wander->wanderRadius = 2;
  wander->wanderTimer = 1;
  Frame();  // chosen on the first frame
  ASSERT_TRUE(agent->hasPath());
  engine::Vector3 last = agent->destination();
  int changes = 0;
  for (int i = 0; i < 90; ++i) {
    Frame();
    if (agent->destination() != last) {
      ++changes;
      last = agent->destination();
      // Radius 2 for the draw plus 2 for the move onto the ground bounds the distance at 4.
      EXPECT_LE(engine::Vector3::Distance(last, engine::Vector3::Zero()), 2 * 2 + 1e-4f);
      EXPECT_LE(std::abs(last.x), 3 + 1e-5f);
      EXPECT_EQ(last.y, 0);
    }
  }
  // A range, since rounding in the summed frame times can push the last timeout past the loop's
  // end.
  EXPECT_GE(changes, 2);
  EXPECT_LE(changes, 3);
}

TEST_F(WanderTest, NoGroundNearLeavesTheOrigin) {
  EXPECT_EQ(WanderNavMeshAgent::RandomNavSphere({100, 0, 0}, 1, -1), (engine::Vector3{100, 0, 0}));
}

}  // namespace
