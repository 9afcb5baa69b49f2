#pragma once
// A random element of an array, drawn with the engine's random source (not
// the game's RandomHelper).

#include <span>
#include <stdexcept>

#include "engine/math/random.h"

struct ExtensionMethods {
  // An empty array has no element to give: that is a caller error.
  template <class T>
  static const T& RandomItem(std::span<const T> array) {
    if (array.empty()) throw std::out_of_range("RandomItem of an empty array");
    return array[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(array.size())))];
  }
  template <class Container>
  static const auto& RandomItem(const Container& array) {
    return RandomItem(std::span<const typename Container::value_type>(array.data(), array.size()));
  }
};
