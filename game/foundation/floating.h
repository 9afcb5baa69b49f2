#pragma once
// Bobs its object up and down about where it was when it first ran (or
// when it was first switched on, for one switched off before that): start +
// up x amplitude x sin(frequency x game time). The dropped bonesticks and
// the fake bone switch it off in flight and on again where they land.

#include "engine/objects/component.h"
#include "engine/math/vector.h"

class Floating : public engine::Cloneable<Floating> {
 public:
  float amplitudeMovement = 0.25f;
  float frequencyMovement = 2;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Vector3 _originalPosition;
};
