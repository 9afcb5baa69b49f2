#pragma once
// What the tools' tests share: a frame test that destroys the objects it
// made at its end.

#include <vector>

#include "engine/input/input.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/objects/world.h"
#include "framework/services/testing/frame_test_support.h"

namespace ToolsTesting {

struct ToolsTest : Zelvo::Testing::FrameTest {
  void TearDown() override {
    engine::InputDevice::Reset();
    for (const auto& go : made)
      if (engine::GameObject* alive = go.Get()) engine::DestroyImmediate(alive);
    FrameTest::TearDown();
  }
  engine::GameObject* Make(const char* name) {
    made.emplace_back(engine::GameObject::Create(name));
    return made.back().Get();
  }
  std::vector<engine::Ref<engine::GameObject>> made;
};

}  // namespace ToolsTesting
