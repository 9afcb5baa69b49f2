#pragma once
// Test support for the frame-driven services: a manual clock that moves
// with every stepped frame, a clean input device and a bare root object.

#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/services/demo/demo_root.h"

namespace Zelvo::Testing {

struct FrameTest : ::testing::Test {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();

  void SetUp() override {
    engine::Time::SetClock(clock);
    engine::InputDevice::Reset();
    Demo::EnsureRoot();
  }
  void TearDown() override { engine::Time::SetClock(nullptr); }

  // One frame of dt seconds; real time moves with it.
  void Frame(float dt = 1.0f / 30) {
    clock->AdvanceSeconds(dt);
    engine::World::Get().Step(dt);
  }
  void Frames(int n, float dt = 1.0f / 30) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
};

}  // namespace Zelvo::Testing
