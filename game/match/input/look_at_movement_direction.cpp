/*
 * Compares the object's position with the last one it kept and, once the move is long enough,
 * turns the object part of the way toward that direction.
 */
#include "game/match/input/look_at_movement_direction.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"

namespace {

// Linear interpolation of rotations along the shorter way, normalised.
engine::Quaternion Lerp(engine::Quaternion a, engine::Quaternion b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // A quaternion and its negative are the same rotation, so b is flipped when the two point apart;
  // otherwise the blend would take the long way round.
  const float sign = engine::Dot(a, b) < 0 ? -1.0f : 1.0f;
  return engine::Normalize({a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t,
                            a.z + (sign * b.z - a.z) * t, a.w + (sign * b.w - a.w) * t});
}

}  // namespace

void LookAtMovementDirection::Start() { prevPosition = transform()->position(); }

void LookAtMovementDirection::Update() {
  engine::Transform* t = transform();
  const engine::Vector3 position = t->position();
  movDirection = inverse ? prevPosition - position : position - prevPosition;
  if (movDirection.Magnitude() < 0.01f) return;
  lookAt = engine::LookRotation(movDirection, engine::Vector3::Up());
  // At speed 2, a frame of 0.1 seconds covers a fifth of the way.
  t->SetRotation(Lerp(t->rotation(), lookAt, engine::Time::DeltaTime() * speedRotation));
  prevPosition = position;
}
