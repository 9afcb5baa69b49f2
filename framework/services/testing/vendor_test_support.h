#pragma once
// Test support for the vendor-backed services: a fresh application-data
// folder, a manual clock and a bare root object to add services to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "platform/ad_network.h"
#include "platform/analytics_service.h"
#include "platform/store.h"

namespace Zelvo::Testing {

class BareGame : public Game {
 protected:
  void Initialize() override {}
  void DeInitialize() override {}
};

struct VendorServiceTest : ::testing::Test {
  std::filesystem::path dataDir;
  std::shared_ptr<engine::ManualClock> clock;

  void SetUp() override {
    // One folder a process, emptied for each test.
    dataDir = std::filesystem::temp_directory_path() /
              ("glorp-vendor-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::Application::SetDataPath(dataDir);
    // 2024-03-01 10:00:00 UTC, one hour east of UTC.
    clock = std::make_shared<engine::ManualClock>(1709287200000, 60);
    engine::Time::SetClock(clock);
    // The vendors' stand-ins as a new process finds them.
    platform::AdNetwork::Get().Reset();
    platform::AnalyticsService::Get().Reset();
    platform::Store::Get().Restart();
    engine::GameObject::Create("Root")->AddComponent<BareGame>();
  }
  void TearDown() override {
    platform::AdNetwork::Get().Reset();
    platform::AnalyticsService::Get().Reset();
    engine::Time::SetClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    platform::Store::Get().Restart();  // no purchase of this test's folder for the next one
  }

  // One frame with exactly one physics step.
  static void Frame() { engine::World::Get().Step(0.02f); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

}  // namespace Zelvo::Testing
