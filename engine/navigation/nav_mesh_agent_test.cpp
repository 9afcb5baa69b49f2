/*
 * Checks nearest-point queries on rectangular grounds and an agent's walk towards a goal. The
 * tests build ground through the fixture, then either ask NavMesh directly or step the current
 * world in 0.1 s frames and read back the agent and its object's transform.
 */
#include "engine/navigation/nav_mesh_agent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

struct GroundTest : ::testing::Test {
  NavMeshSurface* Ground(Vector3 center, Vector2 extents, int area = 0) {
    GameObject* go = GameObject::Create("Ground");
    go->transform()->SetPosition(center);
    auto* s = go->AddComponent<NavMeshSurface>();
    // Half sizes: {5, 5} around the origin puts the edge at x = 5, which the expected points below
    // rely on.
    s->extents = extents;
    s->area = area;
    return s;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Step(0.1f);
  }
};

TEST_F(GroundTest, TheNearestWalkablePointIsOnTheClosestGroundWithinReach) {
  Ground({0, 0, 0}, {5, 5});
  Ground({20, 1, 0}, {2, 2}, 3);
  struct Case {
    Vector3 source;
    float reach;
    int mask;
    std::optional<Vector3> expected;
  };
  // From x = 8 the edge is 3 away, so a reach of 4 finds it and 2 does not. In the last case the
  // mask admits area 0 only, so the area 3 ground under the point is passed over.
  const Case cases[] = {
      {{1, 4, 2}, 10, NavMesh::kAllAreas, Vector3{1, 0, 2}},   // above the ground: straight down
      {{8, 0, 0}, 4, NavMesh::kAllAreas, Vector3{5, 0, 0}},    // beside it: its edge
      {{8, 0, 0}, 2, NavMesh::kAllAreas, std::nullopt},        // out of reach
      {{19, 1, 0}, 1, NavMesh::kAllAreas, Vector3{19, 1, 0}},  // on the second ground
      {{19, 1, 0}, 30, 1 << 0, Vector3{5, 0, 0}},              // its area left out
  };
  for (const Case& c : cases) {
    const std::optional<NavMeshHit> hit = NavMesh::SamplePosition(c.source, c.reach, c.mask);
    ASSERT_EQ(hit.has_value(), c.expected.has_value());
    if (hit) {
      EXPECT_LT(Vector3::Distance(hit->position, *c.expected), 1e-5f);
    }
  }
  // A source that is not a number gives no hit, however large the reach.
  EXPECT_FALSE(NavMesh::SamplePosition({NAN, 0, 0}, 100));
}

TEST_F(GroundTest, AnAgentWalksAtItsSpeedAndStopsShortByItsStoppingDistance) {
  Ground({0, 0, 0}, {5, 5});
  GameObject* dog = GameObject::Create("Dog");
  auto* agent = dog->AddComponent<NavMeshAgent>();
  agent->speed = 2;
  agent->stoppingDistance = 0.5f;
  // Beyond the ground's edge: the nearest walkable point is the goal.
  ASSERT_TRUE(agent->SetDestination({9, 0, 0}));
  EXPECT_EQ(agent->destination(), (Vector3{5, 0, 0}));
  Frames(10);  // 1 s at 2 units a second
  EXPECT_NEAR(dog->transform()->position().x, 2, 1e-4f);
  // Three more seconds would cover 6 units, but the walk ends at 5 - 0.5 = 4.5 and the path is
  // dropped there.
  Frames(30);
  EXPECT_NEAR(dog->transform()->position().x, 4.5f, 1e-4f);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), 0.5f, 1e-4f);
}

TEST_F(GroundTest, NoGroundNearKeepsTheDestination) {
  GameObject* dog = GameObject::Create("Dog");
  auto* agent = dog->AddComponent<NavMeshAgent>();
  EXPECT_FALSE(agent->SetDestination({3, 0, 3}));
  EXPECT_FALSE(agent->hasPath());
  Frames(3);
  EXPECT_EQ(dog->transform()->position(), Vector3::Zero());
}

}  // namespace
}  // namespace engine
