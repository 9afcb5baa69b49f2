#pragma once
// Turns a breed id and a colour slot into a match dog. For now it holds the
// colour slot, which is the team a dog paints for.

#include <algorithm>

#include "engine/component.h"

class DogSelector : public engine::Component {
 public:
  int ColorID() const { return _colorID; }
  // The slot is clamped to the four teams.
  void SetColor(int colorID) { _colorID = std::clamp(colorID, 0, 3); }

 protected:
  int _colorID = 0;
};
