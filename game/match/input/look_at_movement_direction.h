#pragma once
// Turns its object toward the way it moves (or away from it, with inverse).
// Moves shorter than 0.01 accumulate until they reach it.

#include "engine/objects/component.h"
#include "engine/math/vector.h"

class LookAtMovementDirection : public engine::Component {
 public:
  float speedRotation = 2;
  bool inverse = false;
  engine::Vector3 prevPosition;
  engine::Vector3 movDirection;
  engine::Quaternion lookAt;

 protected:
  void Start() override;
  void Update() override;
};
