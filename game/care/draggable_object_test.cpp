// Dragging a care tool: the drag time that adds up across drags, a release
// too early, a finger off the surface, the cancel distance; and the dog's
// touch zones.

#include "game/care/draggable_object.h"

#include <gtest/gtest.h>

#include "engine/math/rotation.h"

#include "game/care/dog_activity.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/food_activity.h"
#include "game/care/testing/care_test_support.h"
#include "game/foundation/testing/dog_test_support.h"

namespace {

using CareTesting::Finger;

// An activity that only records what its tool tells it.
class RecordingActivity final : public DogActivity {
 public:
  int placed = 0, notPlaced = 0;
  void StartActivity() override {}
  void EndActivity() override {}
  void ActivityCompleted() override {}
  void DraggablePlaced() override { ++placed; }
  void DraggableNotPlaced() override { ++notPlaced; }
};

struct DragTest : DogTesting::DogTest {
  CareTesting::Yard home;
  Finger finger;

  void SetUp() override {
    DogTest::SetUp();
    home.Build();
  }

  // A loose tool (a sphere on the default layer) under a recording activity.
  DraggableObject* Tool(RecordingActivity** owner, float minDragTime) {
    engine::GameObject* activity = engine::GameObject::Create("Activity");
    *owner = activity->AddComponent<RecordingActivity>();
    engine::GameObject* tool = engine::GameObject::Create("Tool");
    tool->transform()->SetParent(activity->transform(), false);
    tool->transform()->SetPosition({-3, 0.3f, -4});
    tool->AddComponent<engine::SphereCollider>()->SetRadius(0.4f);
    auto* drag = tool->AddComponent<DraggableObject>();
    drag->minDragTime = minDragTime;
    drag->scaleFactorDragging = 1.5f;
    Frame();  // its start
    return drag;
  }

  // The food activity as the food button starts it: the activity, then the dog.
  FoodActivity* StartFood() {
    engine::GameObject* go = engine::GameObject::Create("Food Activity");
    go->SetActive(false);
    auto* food = go->AddComponent<FoodActivity>();
    food->Configure(home.yard.settings, home.yard.foodSpawn);
    food->StartActivity();
    food->SetDog(home.animator);
    Frame();
    return food;
  }

  // Holds the finger for n frames, then lifts it.
  void DragFrames(int n) {
    for (int i = 0; i < n; ++i) {
      finger.Hold();
      Frame();
    }
    finger.Lift();
  }
};

TEST_F(DragTest, DragTimeAddsUpAcrossTwoDragsAndTheSecondReleasePlaces) {
  RecordingActivity* owner = nullptr;
  DraggableObject* tool = Tool(&owner, 0.5f);
  ASSERT_TRUE(finger.Press(tool->transform()->position()));
  finger.MoveTo({-1, 0, -3});
  DragFrames(9);  // 0.3 s
  EXPECT_EQ(owner->notPlaced, 1);
  EXPECT_EQ(owner->placed, 0);
  EXPECT_FALSE(tool->Placed());
  EXPECT_FALSE(tool->BeingDragged());
  EXPECT_NEAR(tool->DraggingTime(), 0.3f, 1e-4f);
  // The tool stood where the finger left it, at the floor's top, scaled.
  EXPECT_NEAR(tool->transform()->position().x, -1, 0.05f);
  EXPECT_NEAR(tool->transform()->localScale().x, 1.5f, 1e-5f);

  ASSERT_TRUE(finger.Press(tool->transform()->position()));
  finger.MoveTo({1, 0, -2});
  DragFrames(6);  // 0.2 s more: 0.5 s in all
  EXPECT_EQ(owner->placed, 1);
  EXPECT_TRUE(tool->Placed());

  // A placed tool ignores touches: nothing moves, nothing is called.
  const engine::Vector3 at = tool->transform()->position();
  finger.Press(at);
  finger.MoveTo({3, 0, 0});
  DragFrames(10);
  EXPECT_EQ(tool->transform()->position(), at);
  EXPECT_EQ(owner->placed, 1);
  EXPECT_EQ(owner->notPlaced, 1);
}

TEST_F(DragTest, AFingerOffTheSurfaceMovesNothingYetTheDragTimeGrows) {
  RecordingActivity* owner = nullptr;
  DraggableObject* tool = Tool(&owner, 10);
  const engine::Vector3 at = tool->transform()->position();
  ASSERT_TRUE(finger.Press(at));
  finger.MoveToScreen({-5000, 9000});  // far off the yard
  for (int i = 0; i < 6; ++i) {
    finger.Hold();
    Frame();
    EXPECT_FALSE(tool->BeingDragged());
  }
  EXPECT_EQ(tool->transform()->position(), at);
  EXPECT_NEAR(tool->DraggingTime(), 0.2f, 1e-4f);
  finger.Lift();
  EXPECT_EQ(owner->notPlaced, 1);
}

TEST_F(DragTest, AFoodBowlReleasedTooEarlyIsReplacedAtTheSpawnPoint) {
  FoodActivity* food = StartFood();
  engine::Ref<engine::GameObject> first(food->CurrentBowl());
  ASSERT_TRUE(first.Get());
  EXPECT_TRUE(finger.Press(first.Get()->transform()->position()));
  finger.MoveTo({-2, 0, -3});
  DragFrames(3);  // 0.1 s, below minDragTime
  Frame();
  engine::GameObject* second = food->CurrentBowl();
  ASSERT_TRUE(second);
  EXPECT_FALSE(first.Get());  // destroyed
  const engine::Vector3 spawn = home.yard.foodSpawn->position();
  EXPECT_NEAR(engine::Vector3::Distance(second->transform()->position(), spawn), 0, 1e-4f);
  EXPECT_LT(engine::Angle(second->transform()->rotation(), engine::Quaternion::Euler(0, 80, 0)), 0.01f);
  EXPECT_EQ(food->CurrentDraggable()->DraggingTime(), 0);
}

TEST_F(DragTest, ABowlHeldOutsideTheDogIsReleasedAtTheCancelDistanceAndSendsTheDog) {
  FoodActivity* food = StartFood();
  std::vector<engine::Vector3> sent;
  auto heard = Zelvo::Notifications<engine::Vector3>::Connect(
      "AI_MoveToEat", Zelvo::Callback<engine::Vector3>([&](engine::Vector3 p) { sent.push_back(p); }));
  DraggableObject* drag = food->CurrentDraggable();
  ASSERT_TRUE(finger.Press(food->CurrentBowl()->transform()->position()));
  // Drag long enough, then toward the dog's centre: the bowl stops on the circle.
  const engine::Vector3 dog = home.dog->transform()->position();
  finger.MoveTo({dog.x, 0, dog.z - 2});
  for (int i = 0; i < 15; ++i) {
    finger.Hold();
    Frame();
  }
  ASSERT_TRUE(drag->BeingDragged());
  const float circle = food->DogRadius() + home.yard.settings.foodRadius;
  finger.MoveTo({dog.x, 0, dog.z - 0.1f});
  finger.Hold();
  Frame();
  // The finger is 0.1 from the dog's centre, the bowl on the circle: the gap
  // is above the cancel distance, so the drag ended and the bowl was placed.
  EXPECT_TRUE(drag->Placed());
  ASSERT_EQ(sent.size(), 1u);
  const engine::Vector3 bowl = food->CurrentBowl()->transform()->position();
  EXPECT_NEAR(engine::Vector3::Distance({bowl.x, 0, bowl.z}, food->DogCenter()), circle, 1e-3f);
  EXPECT_NEAR(bowl.y, home.yard.settings.verticalPosition, 1e-5f);
  EXPECT_EQ(sent[0], bowl);
  finger.Lift();
}

TEST_F(DragTest, TouchZonesOfTheHomeScreen) {
  auto* zones = home.dog->GetComponent<DogTouchableZones>();
  ASSERT_TRUE(zones);
  ASSERT_FALSE(zones->mainMenuIdleBreakerZones.empty());
  engine::Collider* head = zones->postMatchHead.Get();
  ASSERT_TRUE(head);
  // A zone authored as NONE is passed over for a later one of the same object.
  zones->mainMenuIdleBreakerZones.insert(zones->mainMenuIdleBreakerZones.begin(), TouchableZone{TouchZone::NONE, {head}});
  EXPECT_EQ(zones->GetTouchZoneMainMenu(head), TouchZone::HEAD);
  EXPECT_EQ(zones->GetTouchZoneMainMenu(home.yard.floor->GetComponent<engine::Collider>()), TouchZone::NONE);
  EXPECT_EQ(static_cast<int>(zones->GetTouchZoneMainMenu(nullptr)), 99999);

  // The state in which the home screen shows a dog: wash zones off, play
  // zones on, the other sets as they were.
  engine::Collider* wash = zones->touchableZones.at(0).colliders.at(0).Get();
  ASSERT_TRUE(wash);
  zones->SetActiveWashColliders(true);
  zones->SetActiveExerciseColliders(false);
  zones->SetActiveWashColliders(false);
  zones->SetActiveExerciseColliders(true);
  EXPECT_FALSE(wash->enabled());
  for (const auto& c : zones->exerciseColliders) EXPECT_TRUE(c.Get()->enabled());
  zones->SetActivePostMatchPetColliders(false);
  EXPECT_FALSE(head->enabled());
  EXPECT_FALSE(wash->enabled());
}

}  // namespace
