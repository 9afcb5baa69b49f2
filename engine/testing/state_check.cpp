#include "engine/testing/state_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/app/application.h"
#include "engine/objects/world.h"

namespace engine::testing {

namespace {

class StateCheck : public ::testing::EmptyTestEventListener {
 public:
  void Add(std::vector<StateProbe> probes) {
    for (StateProbe& probe : probes) probes_.push_back(std::move(probe));
  }

  // Each test runs in a world of its own, as it would in a process of its
  // own: its frames, clock, build list and scenes start from nothing.
  void OnTestStart(const ::testing::TestInfo&) override {
    before_ = Read();
    dataPath_ = Application::DataPath();
    assetPath_ = Application::AssetPath();
    world_ = std::make_unique<World>();
    current_.emplace(world_->MakeCurrent());
  }

  // Runs after the test's object is gone, before the result is printed, so
  // what it adds counts as the test's own failure. What the test left in its
  // world goes with the world, hooks and all, before the probes read.
  void OnTestEnd(const ::testing::TestInfo& test) override {
    current_.reset();
    world_.reset();
    // A test points the folders at its own temporary ones; the next finds
    // them where they were.
    Application::SetDataPath(dataPath_);
    Application::SetAssetPath(assetPath_);
    const std::vector<std::string> after = Read();
    for (std::size_t i = 0; i < after.size() && i < before_.size(); ++i) {
      if (after[i] == before_[i]) continue;
      const std::string left = std::string(test.test_suite_name()) + "." + test.name() + " left " +
                                probes_[i].name + " as " + after[i] + " (before it: " + before_[i] + ")";
      if (probes_[i].fails)
        ADD_FAILURE() << left;
      else
        std::fprintf(stderr, "[state] %s\n", left.c_str());
    }
  }

 private:
  std::vector<std::string> Read() const {
    std::vector<std::string> words;
    words.reserve(probes_.size());
    for (const StateProbe& probe : probes_) words.push_back(probe.read());
    return words;
  }

  std::vector<StateProbe> probes_;
  std::vector<std::string> before_;
  std::filesystem::path dataPath_, assetPath_;
  std::unique_ptr<World> world_;
  std::optional<World::Current> current_;
};

}  // namespace

bool AddStateProbes(std::vector<StateProbe> probes) {
  static StateCheck* check = [] {
    auto* made = new StateCheck();
    ::testing::UnitTest::GetInstance()->listeners().Append(made);  // GoogleTest owns it
    return made;
  }();
  check->Add(std::move(probes));
  return true;
}

}  // namespace engine::testing
