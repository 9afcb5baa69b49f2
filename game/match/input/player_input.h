#pragma once
// A match dog's source of a movement direction: a world direction in the
// horizontal plane that the dog's movement reads every frame. The touch
// controls, the keyboard and the computer dogs' controller derive from it.

#include "engine/objects/component.h"
#include "engine/objects/execution_order.h"
#include "engine/math/vector.h"

class PlayerInput : public engine::Component {
 public:
  // Controls decide the direction before the dog moves by it.
  static constexpr int kExecutionOrder = engine::ExecutionOrder::Input;

  PlayerInput();

  // The direction while input is enabled, else zero.
  engine::Vector3 MovementDirection() const {
    return _movementEnabled ? _movementDirection : engine::Vector3::Zero();
  }
  void EnableInput(bool enable) { _movementEnabled = enable; }
  bool InputEnabled() const { return _movementEnabled; }
  // A direction is asked for, whether or not input is enabled.
  bool IsPlayerTryingToMove() const { return !IsZero(_movementDirection); }

  // Vector equality with the engine's tolerance: a squared length below
  // 1e-10 is zero.
  static bool IsZero(engine::Vector3 v) { return v.SqrMagnitude() < 1e-10f; }

 protected:
  bool _movementEnabled = true;
  // y is 0 for the touch controls; length 1 for the joysticks, at most 1
  // for the others.
  engine::Vector3 _movementDirection;
};
