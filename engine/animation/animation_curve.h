#pragma once
// Keyframed curves: keys ordered by time, each with a value and in and out
// tangents, evaluated by cubic Hermite interpolation between neighbouring
// keys. Before the first key the curve holds the first value, after the
// last key the last value. An infinite tangent makes a step. A curve with
// no keys reads 0 everywhere.

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;

  constexpr Keyframe() = default;
  constexpr Keyframe(float t, float v) : time(t), value(v) {}
  constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
  constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line between two keys (tangents equal to its slope).
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Flat tangents at both ends.
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

  float Evaluate(float time) const;

  // Inserts keeping time order; returns its index, or -1 when a key of
  // that time exists already.
  int AddKey(Keyframe key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  void RemoveKey(int index);

  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  // Time of the last key; 0 without keys.
  float Span() const { return keys_.empty() ? 0.0f : keys_.back().time; }

  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine
