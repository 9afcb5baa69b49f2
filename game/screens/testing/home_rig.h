#pragma once
// Test support for the home screen: a world of its own, a fresh data
// folder, the device clock fixed, and on the backend in this process a
// player who signed in by device and adopted the free first dog; then the
// home scene loaded through the scene loader as the game loads it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "framework/core/player_prefs.h"
#include "game/screens/demo/home_demo.h"

namespace HomeTesting {

class HomeRig {
 public:
  // The device's clock at utcMs, offsetMinutes east of UTC. A step that
  // fails is a fatal failure of the test.
  void Open(std::int64_t utcMs, int offsetMinutes) {
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("home_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    // The preference store takes the folder in use when first touched.
    engine::Application::SetDataPath(folder);
    Zelvo::PlayerPrefs::DeleteAll();
    clock = std::make_shared<engine::ManualClock>(utcMs, offsetMinutes);
    engine::Time::SetClock(clock);
    run.out = &out;
    run.clock = clock;
    ASSERT_TRUE(HomeDemo::StartServices(run)) << out.str();
    ASSERT_TRUE(HomeDemo::SignIn(run)) << out.str();
    ASSERT_TRUE(HomeDemo::EnsureAdoptedDog(run)) << out.str();
  }
  void Close() {
    HomeDemo::Finish(run);
    Zelvo::PlayerPrefs::DeleteAll();
    engine::Time::SetClock(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  HUD_MainMenu* OpenHome() {
    EXPECT_TRUE(HomeDemo::OpenHome(run)) << out.str();
    return run.home.screen;
  }

  engine::World world;
  engine::World::Current current = world.MakeCurrent();
  std::filesystem::path folder;
  std::shared_ptr<engine::ManualClock> clock;
  std::ostringstream out;
  HomeDemo::Run run;
};

}  // namespace HomeTesting
