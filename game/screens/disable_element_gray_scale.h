#pragma once
// Greys out a whole element tree by giving its graphics a grey-scale
// material, and gives them their own materials back.

#include <vector>

#include "engine/component.h"
#include "engine/material.h"
#include "engine/object.h"
#include "engine/ui/graphic.h"

class DisableElementGrayScale : public engine::Component {
 public:
  engine::MaterialPtr grayScaleMaterial;
  std::vector<engine::Ref<engine::Graphic>> elementsToIgnore;
  std::vector<engine::Ref<engine::Graphic>> elements;

  void SetAsDisabled();
  void SetAsEnabled();

 private:
  void Gather();
  bool Ignored(const engine::Graphic* g) const;
};
