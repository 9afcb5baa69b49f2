/*
 * Samples a keyframed curve by a binary search over keys sorted by time and a blend of the two
 * neighbours. The constructor sorts the keys, and AddKey and RemoveKey keep that order, so
 * Evaluate can rely on it without checking. Linear, EaseInOut and Constant only choose keys and
 * tangents for the same evaluation.
 */
#include "engine/animation/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // Stable, so keys of equal time keep their given order and the later one wins when the curve is
  // read at exactly that time.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero in the slope, so one key remains and v1 is dropped.
  if (t0 == t1) return AnimationCurve({Keyframe(t0, v0)});
  const float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({Keyframe(t0, v0, 0, slope), Keyframe(t1, v1, slope, 0)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return AnimationCurve({Keyframe(t0, v0)});
  return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return EaseInOut(t0, value, t1, value);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  // Past both clamps the time lies strictly between two keys, so hi - 1 and hi both exist.
  if (time >= keys_.back().time) return keys_.back().value;
  // First key strictly after time; the segment is [hi - 1, hi].
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(hi - 1);
  const Keyframe& b = *hi;
  const float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  // Must come before the blend, where infinity times a zero weight would give NaN.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  const float s = (time - a.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

int AnimationCurve::AddKey(Keyframe key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time) return -1;
  it = keys_.insert(it, key);
  return static_cast<int>(it - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
  if (index >= 0 && index < length()) keys_.erase(keys_.begin() + index);
}

}  // namespace engine
