#pragma once
// Takes off the bus, at the end of a test, every listener of the channels
// the test names, whoever added them: for tests of the bus itself, whose
// listeners hold the test's locals and are not all removed by the test's
// own steps (a handler that throws, one added during a raise).
//
//   Zelvo::Testing::BusSweep sweep;
//   sweep.Off<int>("Score").Off<>("Ping");

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/notifications.h"

namespace Zelvo::Testing {

class BusSweep {
 public:
  BusSweep() = default;
  BusSweep(const BusSweep&) = delete;
  BusSweep& operator=(const BusSweep&) = delete;
  ~BusSweep() {
    for (const std::function<void()>& step : steps_) step();
  }

  template <class... Args>
  BusSweep& Off(std::string name) {
    steps_.push_back([name = std::move(name)] { Notifications<Args...>::RemoveAllListeners(name); });
    return *this;
  }

 private:
  std::vector<std::function<void()>> steps_;
};

}  // namespace Zelvo::Testing
