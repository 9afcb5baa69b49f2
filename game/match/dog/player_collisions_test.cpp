#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "engine/testing/log_capture.h"
#include "game/match/testing/grid_test_support.h"
#include "game/match/testing/match_dog_test_support.h"

namespace {

using MatchDogTesting::MatchDogTest;
using MatchDogTesting::Pos;
using engine::Vector3;

constexpr float kFrame = 1.0f / 30;

struct PlayerCollisionsTest : MatchDogTest {
  static Vector3 MainCentre(const MatchDog::Parts& dog) {
    return PlayerMovement::Centre(*dog.movement->_charSphereCollider.Get());
  }
  static float Movement(const MatchDog::Parts& dog) {
    return dog.movement->dogAnimator->animator()->GetFloat(DogAnimator::MOVEMENT);
  }
};

TEST_F(PlayerCollisionsTest, RunningStraightIntoAWallTheDogStaysWhereItWas) {
  Wall({0, 1, 5}, {10, 2, 1});  // its face at z = 4.5
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 2}, 0, 0, true);
  StartMatch();
  Steering(dog)->Steer({0, 0, 1});
  Frames(10, kFrame);
  const Vector3 stopped = Pos(dog);
  EXPECT_LT(MainCentre(dog).z, 4.5f - 1.0f);
  Frames(10, kFrame);
  EXPECT_EQ(Pos(dog), stopped);
  EXPECT_FLOAT_EQ(Movement(dog), 0.3f);
  EXPECT_TRUE(dog.movement->IsPositionValidObstacles(Pos(dog)));
}

TEST_F(PlayerCollisionsTest, AtAnAngleTheDogGlidesAlongTheWallNeverPastItsContactPosition) {
  struct Case {
    float degreesFromTheWall;  // between the move and the way into the wall
    float speed;               // the glide's speed
    float animation;
  };
  for (const Case c : {Case{35, 3, 0.3f}, Case{65, 6, 0.6f}}) {
    engine::GameObject* wall = Wall({0, 1, 5}, {40, 2, 1});
    MatchDog::Parts dog = Dog(Breed(6, 3), {0, 0, 3.0f}, 0, 0, true);
    StartMatch();
    const float a = c.degreesFromTheWall * 3.14159265f / 180;
    Steering(dog)->Steer({std::sin(a), 0, std::cos(a)});
    Frames(15, kFrame);  // against the wall by now, and turned toward the way it goes
    std::set<float> animations;
    for (int i = 0; i < 10; ++i) {
      const Vector3 before = Pos(dog);
      Frame(kFrame);
      const Vector3 step = Pos(dog) - before;
      EXPECT_NEAR(step.Magnitude(), c.speed * kFrame, 0.02f * c.speed * kFrame) << c.degreesFromTheWall;
      EXPECT_GT(step.x, 0);
      // Never into the wall.
      EXPECT_LE(MainCentre(dog).z, 4.5f - 1.0f);
      EXPECT_LE(step.x, 6 * std::sin(a) * kFrame + 1e-4f);
      animations.insert(Movement(dog));
    }
    // The steeper glide leaves the wall every other frame and meets it again.
    EXPECT_TRUE(animations.contains(c.animation)) << c.degreesFromTheWall;
    EXPECT_FALSE(c.animation > 0.5f && animations.contains(0.3f));
    engine::DestroyImmediate(dog.object);
    engine::DestroyImmediate(wall);
  }
}

TEST_F(PlayerCollisionsTest, IntoACornerTheDogComesToRestWithoutPassingEitherWall) {
  Wall({5.5f, 1, 0}, {1, 2, 20});  // face x = 5
  Wall({0, 1, 5.5f}, {20, 2, 1});  // face z = 5
  MatchDog::Parts dog = Dog(Breed(), {1, 0, 1}, 45);
  StartMatch();
  Steering(dog)->Steer(Vector3{1, 0, 1}.Normalized());
  Frames(90, kFrame);
  EXPECT_GT(Pos(dog).x, 2.5f);
  EXPECT_GT(Pos(dog).z, 2.5f);
  // The wall solved last decides, so the dog may lean into the other one,
  // but never through it.
  EXPECT_LT(MainCentre(dog).x, 5 - 0.5f);
  EXPECT_LT(MainCentre(dog).z, 5 - 0.5f);
  const Vector3 settled = Pos(dog);
  Frames(10, kFrame);
  EXPECT_NEAR(Vector3::Distance(Pos(dog), settled), 0, 1e-3f);
}

TEST_F(PlayerCollisionsTest, ADogThatDidNotMoveButTouchesAnObstacleStaysPut) {
  Wall({0, 1, 4}, {10, 2, 1});                           // face at z = 3.5
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 2.2f}, 30);  // its main sphere reaches into the wall
  StartMatch();
  Frames(5, kFrame);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 2.2f));
}

TEST_F(PlayerCollisionsTest, EqualWeightsPushEachOtherOnTheClientThatDrivesThem) {
  MatchDog::Parts a = Dog(Breed(), {0, 0, 0}, 0, 0);
  MatchDog::Parts b = Dog(Breed(), {0, 0, 2.6f}, 180, 1);
  StartMatch();
  Steering(a)->Steer({0, 0, 1});
  Frame(kFrame);
  Frame(kFrame);
  // a's front sphere meets b's: b is carried along by a's step.
  const Vector3 bBefore = Pos(b), aBefore = Pos(a);
  Frame(kFrame);
  EXPECT_NEAR(Pos(b).z - bBefore.z, 6 * kFrame, 1e-4f);
  EXPECT_NEAR(Pos(a).z - aBefore.z, 6 * kFrame, 1e-4f);
  // And the other way round.
  Steering(a)->Steer({});
  Steering(b)->Steer({0, 0, -1});
  const Vector3 aAgain = Pos(a);
  Frame(kFrame);
  EXPECT_NEAR(Pos(a).z - aAgain.z, -6 * kFrame, 1e-4f);
}

TEST_F(PlayerCollisionsTest, ADogThatCannotBeShovedPutsThePusherBack) {
  enum class Why { Drinking, Stunned, Wall, ThirdDog };
  for (const Why why : {Why::Drinking, Why::Stunned, Why::Wall, Why::ThirdDog}) {
    std::vector<engine::GameObject*> made;
    MatchDog::Parts pusher = Dog(Breed(6, 3, 30), {0, 0, 0}, 0, 0);
    MatchDog::Parts target = Dog(Breed(6, 3, 10), {0, 0, 2.6f}, 0, 1);
    made = {pusher.object, target.object};
    if (why == Why::Wall) made.push_back(Wall({0, 1, 4.4f}, {10, 2, 1}));  // face 3.9: touches target's front
    if (why == Why::ThirdDog) made.push_back(Dog(Breed(), {0, 0, 4.2f}, 0, 2).object);
    StartMatch();
    if (why == Why::Drinking) target.glorp->SetIsDrinking(true);
    if (why == Why::Stunned) target.movement->MovementAffectedBySkill(true);
    Steering(pusher)->Steer({0, 0, 1});
    const Vector3 targetAt = Pos(target);
    Frames(10, kFrame);
    EXPECT_NEAR(Pos(target).z, targetAt.z, 1e-4f) << static_cast<int>(why);
    const Vector3 held = Pos(pusher);
    Frame(kFrame);
    EXPECT_EQ(Pos(pusher), held) << static_cast<int>(why);
    for (engine::GameObject* go : made) engine::DestroyImmediate(go);
  }
}

TEST_F(PlayerCollisionsTest, ALighterDogIsStoppedWhileItGrazesAHeavierOneAndSlidesOnceItIsDeeper) {
  MatchDog::Parts heavy = Dog(Breed(6, 3, 70), {0, 0, 3}, 0, 1);
  MatchDog::Parts light = Dog(Breed(6, 3, 10), {0, 0, -0.2f}, 0, 0);
  StartMatch();
  // Its move would bring its main sphere 1.8 from the heavy dog's back
  // sphere: touching, but not at 0.8 of its radius.
  Steering(light)->Steer({0, 0, 1});
  Frames(5, kFrame);
  EXPECT_EQ(Pos(light), Vector3(0, 0, -0.2f));
  EXPECT_EQ(Pos(heavy), Vector3(0, 0, 3));

  // Deeper, it slides around the heavy dog instead of stopping or pushing.
  light.object->transform()->SetPosition({0.3f, 0, 0});
  Frame(kFrame);
  EXPECT_FALSE(Pos(light) == Vector3(0.3f, 0, 0));
  EXPECT_NE(Pos(light), Vector3(0.3f, 0, 6 * kFrame));
  EXPECT_EQ(Pos(heavy), Vector3(0, 0, 3));
  for (int i = 0; i < 10; ++i) {
    Frame(kFrame);
    EXPECT_GT(Vector3::Distance(MainCentre(light), Vector3(0, 0, 2.4f)), 1.55f);
  }
}

TEST_F(PlayerCollisionsTest, EachOwnSphereKeepsTheCloserPairingWithAnotherDog) {
  MatchDog::Parts a = Dog(Breed(), {0, 0, 0}, 0, 0);
  MatchDog::Parts b = Dog(Breed(), {1.2f, 0, 1.2f}, 0, 1);
  StartMatch();
  Frame(kFrame);
  const auto& contacts = a.movement->_listCollisions;
  auto spheres = [](const MatchDog::Parts& d) { return d.object->GetComponents<engine::SphereCollider>(); };
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].first(), spheres(a)[0]);
  EXPECT_EQ(contacts[0].second(), spheres(b)[1]);  // b's back sphere is the nearer one
  EXPECT_TRUE(a.movement->IsFrontCollider(spheres(a)[0]));
  EXPECT_FALSE(a.movement->IsFrontCollider(spheres(a)[1]));
}

TEST_F(PlayerCollisionsTest, AfterAChargeHitTheDogSettlesOnTheNearestFreeGridNode) {
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(12, 12));
  Wall({4, 1, -4}, {1.2f, 2, 1.2f});  // the dog's node and the two beside it are taken
  MatchDog::Parts dog = Dog(Breed(), {4, 0, -4}, 0);
  StartMatch();
  dog.movement->HitTurboChargeStart(nullptr, 1.5f, 0.15f);
  dog.movement->HitTurboChargeEnd(grid);
  std::vector<Vector3> visited{Pos(dog)};
  for (int i = 0; i < 12 && !dog.movement->IsPositionValidObstacles(Pos(dog)); ++i) {
    Frame(kFrame);
    visited.push_back(Pos(dog));
  }
  EXPECT_TRUE(dog.movement->IsPositionValidObstacles(Pos(dog)));
  // Each try is another node, nearest first.
  std::set<std::pair<float, float>> distinct;
  for (const Vector3& v : visited) distinct.insert({v.x, v.z});
  EXPECT_EQ(distinct.size(), visited.size());
  const Vector3 settled = Pos(dog);
  Frames(10, kFrame);
  EXPECT_EQ(Pos(dog), settled);
}

// A charge lets its line go in a crowd: the charger and the other captives
// stand around the dog, wider than the ring of nodes next to it.
TEST_F(PlayerCollisionsTest, ADogLetGoInACrowdSettlesOnAFreeNodeBeyondIt) {
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(12, 12));
  MatchDog::Parts dog = Dog(Breed(), {5, 0, -5}, 0, 0);
  int player = 0;
  for (const Vector3& at : {Vector3{3.4f, 0, -5}, Vector3{6.6f, 0, -5}, Vector3{5, 0, -6.6f}, Vector3{5, 0, -3.4f}})
    Dog(Breed(), at, 0, ++player);
  StartMatch();
  dog.movement->HitTurboChargeStart(nullptr, 1.5f, 0.15f);
  engine::LogCapture log;
  dog.movement->HitTurboChargeEnd(grid);
  Frames(PlayerMovement::kSettleCandidates + 2, kFrame);
  EXPECT_TRUE(dog.movement->IsPositionValidObstacles(Pos(dog)));
  EXPECT_GT(Vector3::Distance(Pos(dog), {5, 0, -5}), 1.5f) << "beyond the ring of nodes next to it";
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(PlayerCollisionsTest, TheSettlingRoutineGivesUpInsteadOfSnappingForEver) {
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(12, 12));
  Wall({5, 1, -5}, {12, 2, 12});  // nothing free near the dog
  MatchDog::Parts dog = Dog(Breed(), {5, 0, -5}, 0);
  StartMatch();
  dog.movement->HitTurboChargeStart(nullptr, 1.5f, 0.15f);
  const std::size_t routines = engine::World::Get().RoutineCount();
  dog.movement->HitTurboChargeEnd(grid);
  EXPECT_EQ(engine::World::Get().RoutineCount(), routines + 1);
  Frames(PlayerMovement::kSettleCandidates + 2, kFrame);
  EXPECT_EQ(engine::World::Get().RoutineCount(), routines);
  const Vector3 last = Pos(dog);
  Frames(5, kFrame);
  EXPECT_EQ(Pos(dog), last);
}

}  // namespace
