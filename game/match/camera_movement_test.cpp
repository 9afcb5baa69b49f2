#include "game/match/camera_movement.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace {

TEST(CameraMovementTest, YawIsTheHeadingInDegrees) {
  const struct {
    float yaw;
  } cases[] = {{0}, {30}, {90}, {-90}, {135}, {179}};
  for (const auto& c : cases)
    EXPECT_NEAR(CameraMovement::YawDegrees(engine::Quaternion::Euler(0, c.yaw, 0)), c.yaw, 1e-3f) << c.yaw;
  // Looking straight down has no heading.
  EXPECT_EQ(CameraMovement::YawDegrees(engine::Quaternion::Euler(90, 0, 0)), 0);
}

// The close-up of a skill turns the camera to the dog's heading, whatever
// the dog's rotation holds as quaternion components.
TEST(CameraMovementTest, TheSkillCloseUpFacesTheWayTheDogFaces) {
  engine::World world;
  auto current = world.MakeCurrent();
  engine::GameObject* dog = engine::GameObject::Create("Dog");
  dog->transform()->SetPosition({0, 0, 0});
  dog->transform()->SetRotation(engine::Quaternion::Euler(0, 120, 0));
  engine::GameObject* go = engine::GameObject::Create("Main Camera");
  go->transform()->SetPosition({0, 10, -10});
  go->AddComponent<engine::Camera>();
  auto* camera = go->AddComponent<CameraMovement>();
  camera->xMin = -50, camera->xMax = 50, camera->zMin = -50, camera->zMax = 50;
  world.Step(1 / 30.0f);
  camera->SetPlayer(dog->transform());
  camera->SkillActivated(0.5f, 20, 2, 100, 1);  // a zoom in one frame, then two seconds on the dog
  for (int i = 0; i < 5; ++i) world.Step(1 / 30.0f);
  EXPECT_NEAR(CameraMovement::YawDegrees(go->transform()->rotation()), 120, 0.5f);
}

}  // namespace
