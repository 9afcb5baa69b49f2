#include "engine/testing/state_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/objects/game_object.h"
#include "engine/objects/world.h"

namespace engine::testing {

namespace {

class StateCheck : public ::testing::EmptyTestEventListener {
 public:
  void Add(std::vector<StateProbe> probes) {
    for (StateProbe& probe : probes) probes_.push_back(std::move(probe));
  }

  void OnTestStart(const ::testing::TestInfo&) override {
    before_ = Read();
    objectsBefore_.clear();
    for (GameObject* object : World::Get().AllObjects()) objectsBefore_.emplace_back(object);
  }

  // Runs after the test's object is gone, before the result is printed, so
  // what it adds counts as the test's own failure.
  void OnTestEnd(const ::testing::TestInfo& test) override {
    DestroyNewObjects();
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

  // What the test made in the current world goes with it, hooks and all; a
  // parent takes its children along.
  void DestroyNewObjects() {
    std::vector<Ref<GameObject>> made;
    for (GameObject* object : World::Get().AllObjects()) {
      const bool old = std::any_of(objectsBefore_.begin(), objectsBefore_.end(),
                                   [object](const Ref<GameObject>& before) { return before == object; });
      if (!old) made.emplace_back(object);
    }
    for (const Ref<GameObject>& object : made)
      if (GameObject* alive = object.Get()) World::Get().DestroyImmediate(alive);
  }

  std::vector<StateProbe> probes_;
  std::vector<std::string> before_;
  std::vector<Ref<GameObject>> objectsBefore_;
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
