#pragma once
// Test support for the care activities: the home yard with a home dog on
// its spot, a finger that drags on the screen through the engine's pointer
// router (as the input service feeds it), and frames to step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/pointer_router.h"
#include "engine/objects/game_object.h"
#include "engine/render/camera.h"
#include "framework/core/notifications.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/home_yard.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_model.h"

namespace CareTesting {

// A finger on the screen over the yard, routed as the input service routes touches.
struct Finger {
  engine::PointerRouter router;
  engine::Vector2 at;
  bool down = false;

  static engine::Vector2 ScreenOf(engine::Vector3 world) {
    const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // True when a collider took the touch.
  bool Press(engine::Vector3 world) {
    at = ScreenOf(world);
    down = true;
    return router.Down(0, at);
  }
  void MoveTo(engine::Vector3 world) { at = ScreenOf(world); }
  void MoveToScreen(engine::Vector2 screen) { at = screen; }
  // What the input service does each frame while the touch is held.
  void Hold() {
    if (down) router.Held(0, at);
  }
  void Lift() {
    down = false;
    router.Up(0, at);
  }
};

// The yard, the home dog (a Labrador) on its spot, and what the bus carried.
struct Yard {
  HomeYard yard;
  engine::GameObject* dog = nullptr;
  AI_DogActivities* ai = nullptr;
  DogAnimator* animator = nullptr;

  void Build() {
    yard = BuildHomeYard(nullptr);
    // On its spot, facing as the spot does: a fetch ends facing so.
    dog = DogModel::Create("Dogs/Models/Labrador_MainMenu", yard.dogSpot);
    ASSERT_TRUE(dog);
    ai = SetUpHomeDog(dog, "Labrador", yard.settings);
    animator = dog->GetComponent<DogAnimator>();
    ASSERT_TRUE(ai);
    ASSERT_TRUE(animator);
  }
};

// Counts the raises of a channel without payload for as long as it lives.
struct Heard {
  int count = 0;
  engine::Connection connection;
  explicit Heard(std::string_view event)
      : connection(Zelvo::Notifications<>::Connect(event, Zelvo::Callback<>([this] { ++count; }))) {}
  Heard(const Heard&) = delete;
  Heard& operator=(const Heard&) = delete;
};

}  // namespace CareTesting
