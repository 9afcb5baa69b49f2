#pragma once
// A match dog's glorp tank and pee mark. For now it holds what the arena
// grid reads of it: whether the dog is peeing and the radius of its mark.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"

class PlayerGlorp : public engine::Component {
 public:
  // The pee mark; twice the painting radius is its x scale.
  engine::Ref<engine::Transform> peeTransform;

  // The dog wants to pee and its tank is not empty.
  bool IsPeeing() const { return _isPeeing && _peeAvailable; }
  float PeeRadius() const { return peeTransform ? peeTransform->localScale().x * 0.5f : 0.0f; }
  // Sets the wish to pee and sends nothing.
  void PeeingState(bool isPeeing) { _isPeeing = isPeeing; }

 protected:
  bool _isPeeing = false;
  // Follows the tank; the tank itself comes with the dog's movement.
  bool _peeAvailable = true;
};
