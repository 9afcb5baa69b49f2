#pragma once
// Named variables for the current run of the app: a volatile table emptied
// every frame and a persistent one kept until the process ends. Keys are
// case-insensitive; values are kept as text. Every change is announced on
// the bus.

#include <any>
#include <charconv>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/core/bus_event.h"

namespace Zelvo {

class Blackboard {
 public:
  // The announcements: the key in lower case, and for a set the value.
  static constexpr BusEvent<"blackboard_setvariable", std::string, std::any> kSetVariableEvent{};
  static constexpr BusEvent<"blackboard_removevariable", std::string> kRemoveVariableEvent{};

  Blackboard() = default;

  template <class T>
  void SetVariable(std::string_view key, const T& value, bool persistent) {
    Store(key, TextOf(value), std::any(value), persistent);
  }
  void SetVariable(std::string_view key, const char* value, bool persistent) {
    SetVariable(key, std::string(value), persistent);
  }

  // The stored text converted to T; the default of T for a missing key.
  // A text that does not convert throws std::invalid_argument.
  template <class T>
  T GetVariable(std::string_view key, bool persistent) const {
    const std::string* text = Find(key, persistent);
    if (!text) return T{};
    return Convert<T>(*text);
  }

  bool RemoveVariable(std::string_view key, bool persistent);
  // "name = v" sets volatile, "name := v" sets persistent, "name op v"
  // compares the volatile text with v (==, !=, >, <, >=, <=).
  bool Evaluate(std::string_view expression);
  void BlackboardLateUpdate() { volatileVariables.clear(); }
  void Print(std::string& stringBuilder) const;

 private:
  template <class T>
  static std::string TextOf(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      return value ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<T>) {
      // The shortest text that reads back to the same value ("0.5"), as
      // every other number text of the system.
      char buf[64];
      const auto r = std::to_chars(buf, buf + sizeof buf, value);
      return std::string(buf, r.ptr);
    } else if constexpr (std::is_arithmetic_v<T>) {
      return std::to_string(value);
    } else {
      return std::string(value);
    }
  }

  template <class T>
  static T Convert(const std::string& text) {
    if constexpr (std::is_same_v<T, bool>) {
      return ParseBool(text);
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(ParseInteger(text, std::is_signed_v<T>, sizeof(T)));
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(ParseDouble(text));
    } else {
      return T(text);
    }
  }

  static bool ParseBool(const std::string& text);
  static long long ParseInteger(const std::string& text, bool isSigned, std::size_t size);
  static double ParseDouble(const std::string& text);

  void Store(std::string_view key, std::string text, const std::any& value, bool persistent);
  const std::string* Find(std::string_view key, bool persistent) const;

  std::string _auxKey;
  std::map<std::string, std::string, std::less<>> volatileVariables;
  std::map<std::string, std::string, std::less<>> persistentVariables;
};

}  // namespace Zelvo
