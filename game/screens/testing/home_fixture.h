#pragma once
// The home rig (home_rig.h) as a GoogleTest fixture: opened in SetUp at the
// rig's start time, one hour east of UTC, with the backend's clock fixed
// there too and the home scene loaded; closed in TearDown.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>

#include "game/screens/testing/home_rig.h"

class HomeSceneFixture : public ::testing::Test, protected HomeTesting::HomeRig {
 protected:
  void SetUp() override {
    HomeRig::serverClock = serverClock_;
    HomeRig::configure = [this](Net::GameServices::Options& options) { Configure(options); };
    HomeRig::servicesStarted = [this] { ServicesStarted(); };
    HomeRig::pastTheGift = pastTheGift_;
    Open(kStartMs, 60);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(HomeDemo::OpenHome(run_)) << out_.str();
  }
  void TearDown() override { Close(); }

  // What a derived fixture adds to the services' options, and once they run.
  virtual void Configure(Net::GameServices::Options&) {}
  virtual void ServicesStarted() {}

  // Set before SetUp: the account past the gift tutorial, its tabs open.
  bool pastTheGift_ = false;

  // The rig's parts under the names the fixture's tests use.
  engine::World& world_ = world;
  const std::filesystem::path& folder_ = folder;
  std::shared_ptr<engine::ManualClock>& clock_ = clock;
  std::shared_ptr<server::ManualClock> serverClock_ = std::make_shared<server::ManualClock>(kStartMs);
  std::ostringstream& out_ = out;
  HomeDemo::Run& run_ = run;
};
