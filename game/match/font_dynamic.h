#pragma once
// A fountain of the arena. For now it holds what a drinking dog asks of it:
// whether its drinking area is open, and the height of its spout; the
// server-driven schedule comes with the match controller.

#include "engine/component.h"
#include "engine/math/vector.h"
#include "game/foundation/fountain_type.h"

class FontDynamic : public engine::Component {
 public:
  FountainType fountainType = FountainType::HIGH;

  bool IsFontActive() const { return _fontActive; }
  // Opens the drinking area (the first child) at its authored scale, or
  // shrinks it to nothing so no dog can enter it.
  void SwitchCollider(bool enabled);

 protected:
  void Awake() override;

 private:
  bool _fontActive = false;
  engine::Vector3 _triggerScale{1, 1, 1};
};
