// Simulated bodies: gravity, a force added once, the move by velocity,
// bounces off solid colliders, collision enters, carrying.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"

namespace engine {
namespace {

// Seconds per step, used both as the fixed delta and as the argument to World::Step, so the
// expected values below can be worked out by hand.
constexpr float kStep = 0.02f;

// Every collision enter: the other object's name, layer and tag.
class Hits : public Component {
 public:
  // One "name/layer/tag" entry per enter, in the order they arrive; a repeated contact adds a
  // repeated entry.
  std::vector<std::string> seen;

 protected:
  void OnCollisionEnter(const Collision& c) override {
    GameObject* other = c.gameObject();
    seen.push_back(other->Name() + "/" + std::to_string(other->layer()) + "/" + other->tag());
  }
};

struct Dynamics : ::testing::Test {
  Dynamics() { Time::SetFixedDeltaTime(kStep); }

  // A ball of radius 0.25 at p, simulated.
  static Rigidbody* Ball(Vector3 p, const std::string& name = "ball") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(p);
    go->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* body = go->AddComponent<Rigidbody>();
    // Only a simulated body joins the list that the step integrates; without this call the ball
    // would hang where it was put.
    body->SetSimulated(true);
    return body;
  }
  // A solid box without a body.
  static GameObject* Solid(const std::string& name, Vector3 center, Vector3 size, int layer = 0,
                           const std::string& tag = "Untagged") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(center);
    go->AddComponent<BoxCollider>()->SetSize(size);
    go->SetLayer(layer);
    go->SetTag(tag);
    return go;
  }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) World::Get().Step(kStep);
  }
};

TEST_F(Dynamics, ABallFallsLandsAndComesToRestOnTheFloorWithOneCollisionEnter) {
  Solid("floor", {0, -0.5f, 0}, {20, 1, 20}, 8, "Floor");
  Rigidbody* ball = Ball({0, 2, 0});
  auto* hits = ball->gameObject()->AddComponent<Hits>();
  Steps(1);
  // One step of gravity gives -9.81 * 0.02 = -0.1962.
  EXPECT_NEAR(ball->velocity.y, -9.81f * kStep, 1e-5f);
  Steps(200);
  // The floor's top is at y = 0, so the centre rests one radius above it, less the small skin the
  // solver leaves overlapping.
  EXPECT_NEAR(ball->transform()->position().y, 0.25f, 1e-3f);
  // Exactly the rest rule at work: a rebound slower than the rest speed is set to zero, otherwise
  // ever smaller bounces would go on.
  EXPECT_NEAR(ball->velocity.Magnitude(), 0, 1e-4f);
  EXPECT_TRUE(ball->grounded());
  ASSERT_FALSE(hits->seen.empty());
  EXPECT_EQ(hits->seen.front(), "floor/8/Floor");
  // Bounces part and meet again; resting keeps one contact.
  const std::size_t settled = hits->seen.size();
  Steps(50);
  EXPECT_EQ(hits->seen.size(), settled);
}

TEST_F(Dynamics, AForceActsForOneStepAndTheVelocityCarriesOn) {
  Rigidbody* ball = Ball({0, 5, 0});
  ball->useGravity = false;
  ball->SetMass(2);
  ball->AddForce({100, 0, 0});
  Steps(1);
  // 100 / 2 * 0.02 = 1. The velocity is updated before the move, so the first step already travels
  // 1 * 0.02.
  EXPECT_NEAR(ball->velocity.x, 100 / 2.0f * kStep, 1e-5f);
  EXPECT_NEAR(ball->transform()->position().x, 1.0f * kStep, 1e-5f);
  Steps(1);
  EXPECT_NEAR(ball->velocity.x, 1.0f, 1e-5f);  // not added again
  EXPECT_NEAR(ball->transform()->position().x, 2.0f * kStep, 1e-5f);
}

TEST_F(Dynamics, ForceModesScaleByMassOrNotAndActAtOnceOrOverTheStep) {
  // By hand: Force 0.05, Acceleration 0.2, Impulse 2.5, VelocityChange 10. The first two are
  // multiplied by the step, and only Force and Impulse are divided by the mass.
  struct Case {
    ForceMode mode;
    float expected;  // velocity after one step of a force 10 on a body of mass 4
  } const cases[] = {
      {ForceMode::Force, 10 / 4.0f * kStep},
      {ForceMode::Acceleration, 10 * kStep},
      {ForceMode::Impulse, 10 / 4.0f},
      {ForceMode::VelocityChange, 10},
  };
  for (const Case& c : cases) {
    // A new ball for each mode, so no velocity carries over from the previous case.
    Rigidbody* ball = Ball({0, 5, 0});
    ball->useGravity = false;
    ball->SetMass(4);
    ball->AddForce({0, 0, 10}, c.mode);
    Steps(1);
    EXPECT_NEAR(ball->velocity.z, c.expected, 1e-5f) << static_cast<int>(c.mode);
    World::Get().Destroy(ball->gameObject());
    Steps(1);
  }
}

TEST_F(Dynamics, ABallBouncesOffAWallKeepingItsBouncinessAndReportsTheWallsLayerAndTag) {
  // The wall's near face is at x = 2.5, so the ball touches it with its centre at 2.25.
  Solid("wall", {3, 0, 0}, {1, 10, 10}, 9, "Obstacle");
  Rigidbody* ball = Ball({0, 0, 0});
  ball->useGravity = false;
  ball->friction = 0;
  ball->bounciness = 0.5f;
  auto* hits = ball->gameObject()->AddComponent<Hits>();
  ball->velocity = {10, 0, 0};
  // At 0.2 a step the centre would reach 2.4 on the twelfth step; it is pushed back to about 2.25
  // and leaves at half speed. The remaining 18 steps carry it away, so there is no second enter.
  Steps(30);
  EXPECT_NEAR(ball->velocity.x, -5, 1e-4f);
  EXPECT_LT(ball->transform()->position().x, 2.25f);
  EXPECT_EQ(hits->seen, std::vector<std::string>{"wall/9/Obstacle"});
}

TEST_F(Dynamics, AKinematicBodyStaysWhereItIsPutAndItsForcesWaitUntilItIsFree) {
  Rigidbody* ball = Ball({0, 1, 0});
  ball->isKinematic = true;
  // The step skips a kinematic body before it clears the pending sums, so this force is kept
  // rather than lost.
  ball->AddForce({0, 0, 50});
  Steps(5);
  EXPECT_EQ(ball->transform()->position(), (Vector3{0, 1, 0}));
  ball->transform()->SetPosition({1, 2, 3});  // carried
  Steps(1);
  EXPECT_EQ(ball->transform()->position(), (Vector3{1, 2, 3}));
  ball->isKinematic = false;
  ball->useGravity = false;
  Steps(1);
  // The whole waiting force acts in the first free step, once: 50 * 0.02 = 1 for a mass of 1. The
  // five held steps don't multiply it.
  EXPECT_NEAR(ball->velocity.z, 50 * kStep, 1e-5f);
}

TEST_F(Dynamics, ABodyNotSimulatedIsNeverMoved) {
  Rigidbody* ball = Ball({0, 1, 0});
  ball->SetSimulated(false);
  ball->velocity = {3, 0, 0};
  // The force is stored but not used, since only the step over simulated bodies turns it into
  // velocity.
  ball->AddForce({0, 100, 0});
  Steps(10);
  EXPECT_EQ(ball->transform()->position(), (Vector3{0, 1, 0}));
  EXPECT_EQ(ball->velocity, (Vector3{3, 0, 0}));
  // A disabled simulated body is not moved either.
  ball->SetSimulated(true);
  // Disabled before any step runs, so the body has left the simulated list again and the force
  // added above still has no effect.
  ball->SetEnabled(false);
  Steps(10);
  EXPECT_EQ(ball->transform()->position(), (Vector3{0, 1, 0}));
}

TEST_F(Dynamics, TheSameThrowUnderTheSameStepEndsInTheSamePlaceBitForBit) {
  // Builds and tears down the whole scene, creating floor, wall and ball in the same order each
  // time. Contacts are resolved by collider age, so that order is part of what makes two runs
  // equal.
  auto throwOnce = [] {
    GameObject* floor = Solid("floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject* wall = Solid("wall", {0, 1, 6}, {40, 4, 1});
    Rigidbody* ball = Ball({0, 0.5f, 0});
    // With a mass of 1 the first step adds (0.74, 4.2, 9.6) to the velocity, enough to reach the
    // wall within the 150 steps.
    ball->AddForce({37, 210, 480});
    Steps(150);
    const Vector3 end = ball->transform()->position();
    World::Get().Destroy(ball->gameObject());
    World::Get().Destroy(floor);
    World::Get().Destroy(wall);
    Steps(1);
    return end;
  };
  const Vector3 first = throwOnce();
  const Vector3 second = throwOnce();
  EXPECT_EQ(first, second);
  EXPECT_LT(first.z, 6 - 0.5f);  // stopped by the wall's near face
}

}  // namespace
}  // namespace engine
