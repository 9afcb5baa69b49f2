/*
 * Reads typed values out of parsed JSON, checking each before it is converted. The free functions
 * judge a single value and hand back a result or none; Reader builds on them to look up a key, log
 * a warning under its own name and return the caller's fallback. A bad or missing field thus costs
 * only its own value, and reading goes on.
 */
#include "game/foundation/json_fields.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/app/log.h"

namespace JsonFields {

// Converting 1e20 to an int or a float is undefined: a number is taken only
// when it fits its type.
Read<double> Number(const Json& v) {
  if (!v.is_number()) return {std::nullopt, "is not a number"};
  const double d = v.get<double>();
  if (!std::isfinite(d)) return {std::nullopt, "is not a finite number"};
  return {d, {}};
}

Read<float> Float(const Json& v) {
  const Read<double> d = Number(v);
  if (!d) return {std::nullopt, d.problem};
  if (std::fabs(*d.value) > std::numeric_limits<float>::max())
    return {std::nullopt, std::to_string(*d.value) + " is past the range of a float"};
  return {static_cast<float>(*d.value), {}};
}

Read<int> Int(const Json& v) {
  const Read<double> d = Number(v);
  if (!d) return {std::nullopt, d.problem};
  const bool whole = v.is_number_integer() || std::trunc(*d.value) == *d.value;
  // Both limits of an int are exact as doubles, so the comparison is too. 3.0 gives 3, while 3.5
  // and 2147483648 are refused.
  if (!whole || *d.value < std::numeric_limits<int>::min() || *d.value > std::numeric_limits<int>::max())
    return {std::nullopt, v.dump() + " is not a whole number in the range of an int"};
  // Unsigned is asked first because is_number_integer is true for it as well.
  if (v.is_number_unsigned()) return {static_cast<int>(v.get<std::uint64_t>()), {}};
  if (v.is_number_integer()) return {static_cast<int>(v.get<std::int64_t>()), {}};
  return {static_cast<int>(*d.value), {}};
}

std::optional<engine::Vector3> Vector3(const Json& v) {
  if (!v.is_array() || v.size() != 3) return std::nullopt;
  float xyz[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const Read<float> f = Float(v[i]);
    if (!f) return std::nullopt;
    xyz[i] = *f.value;
  }
  return engine::Vector3{xyz[0], xyz[1], xyz[2]};
}

const Json& ObjectAt(const Json& j, std::string_view key) {
  // Static, so the returned reference stays valid after the call; a found object instead lives
  // only as long as j.
  static const Json empty = Json::object();
  if (!j.is_object()) return empty;
  const auto it = j.find(key);
  return it != j.end() && it->is_object() ? *it : empty;
}

void Reader::Warn(std::string_view key, std::string_view problem, std::string_view used) const {
  engine::Log::Warning(who_ + ": '" + std::string(key) + "' " + std::string(problem) + "; " + std::string(used));
}

float Reader::Number(const Json& j, std::string_view key, float fallback) const {
  const auto it = j.find(key);
  // find gives end() when j is no object, so that case, a missing key and a value of the wrong
  // type all end in the fallback.
  const Read<float> f = it != j.end() ? Float(*it) : Read<float>{};
  if (!f) {
    Warn(key, "is not a number", std::to_string(fallback) + " is used");
    return fallback;
  }
  return *f.value;
}

bool Reader::Flag(const Json& j, std::string_view key, bool fallback) const {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_boolean()) {
    Warn(key, "is not true or false", "the default is used");
    return fallback;
  }
  return it->get<bool>();
}

engine::Vector3 Reader::Vec(const Json& j, std::string_view key, engine::Vector3 fallback) const {
  const auto it = j.find(key);
  const std::optional<engine::Vector3> v = it != j.end() ? Vector3(*it) : std::nullopt;
  if (!v) {
    Warn(key, "is not three numbers", "the default is used");
    return fallback;
  }
  return *v;
}

const Json& Reader::Object(const Json& j, std::string_view key) const {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_object()) {
    Warn(key, "is missing", "its defaults are used");
    // ObjectAt fails the same test and returns its shared empty object, so reads from it fall back
    // field by field.
    return ObjectAt(j, key);
  }
  return *it;
}

}  // namespace JsonFields
