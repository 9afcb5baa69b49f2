// The home dog on the bus: to a bowl and home again, a route to the bowl
// that an obstacle blocks, and a ball fetched along the yard grid's path.

#include "game/care/ai_dog_activities.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/care/testing/care_test_support.h"
#include "game/foundation/testing/dog_test_support.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"

namespace {

using CareTesting::Heard;

struct HomeDogTest : DogTesting::DogTest {
  CareTesting::Yard home;
  std::vector<std::string> states;  // the base layer's states, as they changed

  void SetUp() override {
    DogTest::SetUp();
    home.Build();
    Frame();  // the dog's start: its home spot
  }
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds * 30 + 0.5f);
    for (int i = 0; i < frames; ++i) {
      Frame();
      const std::string state(home.animator->animator()->CurrentStateName(0));
      if (states.empty() || states.back() != state) states.push_back(state);
    }
  }
  bool Played(std::string_view state) const { return std::find(states.begin(), states.end(), state) != states.end(); }
};

TEST_F(HomeDogTest, WalksToTheBowlEatsOrDrinksThenGoesHome) {
  struct Case {
    const char* move;
    const char* start;
    const char* finish;
  };
  for (const Case c : {Case{"AI_MoveToEat", "Bowl_StartEating", "ActivityFinished_Food"},
                       Case{"AI_MoveToDrink", "Bowl_StartDrinking", "ActivityFinished_Water"}}) {
    SCOPED_TRACE(c.move);
    Heard started(c.start), finished(c.finish), asked("IA_AskFontPath");
    const engine::Vector3 home_spot = home.ai->HomePosition();
    const engine::Vector3 bowl{3, 0.05f, -1};
    Zelvo::Notifications<engine::Vector3>::Invoke(c.move, bowl);
    ASSERT_TRUE(home.ai->TargetPosition());
    // The goal: 1.3 short of the bowl, on the dog's side.
    EXPECT_NEAR(engine::Vector3::Distance(*home.ai->TargetPosition(), bowl), AI_DogActivities::kBowlStandOff, 1e-4f);
    Run(8);
    EXPECT_EQ(started.count, 1);
    EXPECT_TRUE(Played("Walk") || Played("Run"));
    Run(4.5f);
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(home.ai->TargetPosition());  // heading home
    Run(8);
    EXPECT_LT(engine::Vector3::Distance(home.dog->transform()->position(), home_spot), 0.25f);
    EXPECT_EQ(asked.count, 0);  // walks to bowls and home go straight
    states.clear();
  }
}

TEST_F(HomeDogTest, ABlockedRouteToTheBowlIsStillWalkedStraight) {
  // The kennel stands between the dog and a bowl behind it.
  const engine::Vector3 bowl{-7, 0.05f, 3.2f};
  EXPECT_FALSE(home.ai->CheckFreeRouteToTarget(bowl));
  EXPECT_TRUE(home.ai->CheckFreeRouteToTarget({3, 0, 2}));
  Heard asked("IA_AskFontPath"), started("Bowl_StartEating");
  Zelvo::Notifications<engine::Vector3>::Invoke("AI_MoveToEat", bowl);
  Run(12);
  EXPECT_EQ(asked.count, 0);
  EXPECT_FALSE(home.ai->IsFollowingPath());
  EXPECT_EQ(started.count, 1);
}

TEST_F(HomeDogTest, AChaseBehindTheKennelFollowsTheYardGridsPath) {
  ASSERT_TRUE(home.yard.grid);
  engine::GameObject* ball = engine::GameObject::Create("Ball");
  ball->transform()->SetPosition({-7, 0.1f, 3.5f});
  ball->AddComponent<engine::Rigidbody>();
  std::vector<std::size_t> paths;
  auto answers = Zelvo::Notifications<int, AStar::GridPath>::Connect(
      UsedEvents::IA_ReceivePath,
      Zelvo::Callback<int, AStar::GridPath>([&](int player, const AStar::GridPath& p) {
        if (player == 0) paths.push_back(p.size());
      }));
  std::vector<int> arrived;
  auto back = Zelvo::Notifications<int>::Connect(UsedEvents::Exercise_DogArrivedWithBall,
                                                 Zelvo::Callback<int>([&](int n) { arrived.push_back(n); }));
  Zelvo::Notifications<engine::Transform*>::Invoke(UsedEvents::AI_FollowBall, ball->transform());
  Run(1.2f);
  ASSERT_FALSE(paths.empty());  // blocked at once: the grid answered on the bus
  EXPECT_GT(paths.front(), 0u);
  EXPECT_TRUE(home.ai->IsFollowingPath());
  Run(14);
  // Caught (or put in the mouth after maxTimeFollowing), carried home.
  EXPECT_EQ(ball->transform()->parent(), home.ai->mouthSpot.Get());
  Run(10);
  EXPECT_EQ(arrived, std::vector<int>{0});
}

}  // namespace
