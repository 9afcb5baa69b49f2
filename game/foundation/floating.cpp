#include "game/foundation/floating.h"

#include <cmath>

#include "engine/time/time.h"
#include "engine/objects/game_object.h"

// Start runs once, when the component first runs enabled.
void Floating::Start() { _originalPosition = transform()->position(); }

void Floating::Update() {
  const auto t = static_cast<float>(engine::Time::GameTime());
  transform()->SetPosition(_originalPosition +
                           engine::Vector3::Up() * (amplitudeMovement * std::sin(frequencyMovement * t)));
}
