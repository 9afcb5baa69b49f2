#pragma once
// Reading the authored scene files: a value of the kind a field wants, or why
// it is not one, and a reader that logs each bad field with the file it
// belongs to and the key, then gives the field's default.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/math/vector.h"

namespace JsonFields {

using Json = nlohmann::json;

// A value read, or what is wrong with it ("is not a number", ...).
template <class T>
struct Read {
  std::optional<T> value;
  std::string problem;
  explicit operator bool() const { return value.has_value(); }
};

// A finite number.
Read<double> Number(const Json& v);
// A finite number within a float's range.
Read<float> Float(const Json& v);
// A whole number within an int's range.
Read<int> Int(const Json& v);
// An array of three numbers.
std::optional<engine::Vector3> Vector3(const Json& v);
// The object under key; an empty one when there is none or the key holds another kind.
const Json& ObjectAt(const Json& j, std::string_view key);

// Logs a warning "<who>: '<key>' <problem>; <what is used>" for every field
// that is missing or of the wrong kind, and gives the field's default.
class Reader {
 public:
  explicit Reader(std::string who) : who_(std::move(who)) {}

  float Number(const Json& j, std::string_view key, float fallback) const;
  bool Flag(const Json& j, std::string_view key, bool fallback) const;
  engine::Vector3 Vec(const Json& j, std::string_view key, engine::Vector3 fallback) const;
  const Json& Object(const Json& j, std::string_view key) const;

 private:
  void Warn(std::string_view key, std::string_view problem, std::string_view used) const;
  std::string who_;
};

}  // namespace JsonFields
